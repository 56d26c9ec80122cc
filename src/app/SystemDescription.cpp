/*
 * Composes the machine's lines from what Qt reports at run time and an architecture macro fixed at
 * compile time.
 */
#include "app/SystemDescription.h"

#include <QSysInfo>

namespace SystemDescription {

QString versionText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", kernel ") + QSysInfo::kernelVersion();
}

QString architectureLine()
{
    return QStringLiteral("Architecture: " FRAMELOOM_ARCHITECTURE);
}

} // namespace SystemDescription
