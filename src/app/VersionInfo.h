#pragma once

#include <QString>

// The program's version text, "short (build)", as the About window and the
// diagnostics report show it.
namespace VersionInfo {

// Each part falls back on its own when empty: "1.0" for the short version,
// "1" for the build.
QString versionString(const QString& shortVersion, const QString& buildVersion);

// The short version and build this program was built with.
QString shortVersion();
QString buildVersion();

} // namespace VersionInfo
