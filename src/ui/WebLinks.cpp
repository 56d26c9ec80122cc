/*
 * Builds the sites' URLs and takes a link's text from the URL itself.
 */
#include "ui/WebLinks.h"

namespace WebLinks {

QUrl makerSite()
{
    return QUrl(QStringLiteral(FRAMELOOM_MAKER_URL));
}

QUrl ffmpegSite()
{
    return QUrl(QStringLiteral("https://ffmpeg.org"));
}

QString title(const QUrl& site)
{
    return site.host();
}

} // namespace WebLinks
