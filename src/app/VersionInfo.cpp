#include "app/VersionInfo.h"

namespace VersionInfo {

QString versionString(const QString& shortVersion, const QString& buildVersion)
{
    const QString shortText = shortVersion.isEmpty() ? QStringLiteral("1.0") : shortVersion;
    const QString buildText = buildVersion.isEmpty() ? QStringLiteral("1") : buildVersion;
    return shortText + QStringLiteral(" (") + buildText + QLatin1Char(')');
}

QString shortVersion()
{
    return QStringLiteral(FRAMELOOM_SHORT_VERSION);
}

QString buildVersion()
{
    return QStringLiteral(FRAMELOOM_BUILD_VERSION);
}

} // namespace VersionInfo
