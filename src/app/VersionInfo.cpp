/*
 * Supplies the version text compiled into the program, with a fallback for an empty one.
 */
#include "app/VersionInfo.h"

namespace VersionInfo {

QString versionString(const QString& shortVersion)
{
    return shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion;
}

QString shortVersion()
{
    return QStringLiteral(FRAMELOOM_SHORT_VERSION);
}

} // namespace VersionInfo
