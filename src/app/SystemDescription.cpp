#include "app/SystemDescription.h"

#include <QSysInfo>

namespace SystemDescription {

QString versionText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", kernel ") + QSysInfo::kernelVersion();
}

QString architectureLine()
{
#if defined(__aarch64__)
    return QStringLiteral("Architecture: Apple Silicon (arm64)");
#elif defined(__x86_64__)
    return QStringLiteral("Architecture: Intel (x86_64)");
#else
    return QStringLiteral("Architecture: ") + QSysInfo::buildCpuArchitecture();
#endif
}

} // namespace SystemDescription
