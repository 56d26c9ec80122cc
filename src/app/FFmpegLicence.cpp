/*
 * Picks a one-line licence notice by searching the text ffmpeg printed for fixed phrases.
 */
#include "app/FFmpegLicence.h"

namespace FFmpegLicence {

QString noticeText(const QString& licenceText)
{
    // The text wraps anywhere; read it as one line.
    const QString text = licenceText.simplified();
    // Tested first, so this notice wins even when the text also names a GNU licence.
    if (text.contains(QLatin1String("nonfree parts")))
        return QStringLiteral("Uses FFmpeg, built with non-free parts (not redistributable).");
    // Matches only because line breaks are now single spaces: "either\nversion 3" would be missed
    // in the raw text.
    const bool version3 = text.contains(QLatin1String("either version 3"));
    if (text.contains(QLatin1String("GNU Lesser General Public License")))
        return version3 ? QStringLiteral("Uses FFmpeg, licensed under LGPL 3+.")
                        : QStringLiteral("Uses FFmpeg, licensed under LGPL 2.1+.");
    if (text.contains(QLatin1String("GNU General Public License")))
        return version3 ? QStringLiteral("Uses FFmpeg, licensed under GPL 3+.")
                        : QStringLiteral("Uses FFmpeg, licensed under GPL 2+.");
    return QStringLiteral("Uses FFmpeg (not found, so its licence is unknown).");
}

} // namespace FFmpegLicence
