#pragma once

#include <QString>
#include <QUrl>

// The web sites the windows link to. Each link shows its site's host name.
namespace WebLinks {

// The maker's site, set at build time (FRAMELOOM_MAKER_URL).
QUrl makerSite();
QUrl ffmpegSite();

QString title(const QUrl& site);

} // namespace WebLinks
