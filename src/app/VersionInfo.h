#pragma once

#include <QString>

// The program's version text, as the About window, the diagnostics report
// and --version show it: the version alone, no build number.
namespace VersionInfo {

// shortVersion, or "1.0" when it is empty.
QString versionString(const QString& shortVersion);

// The version this program was built with.
QString shortVersion();

} // namespace VersionInfo
