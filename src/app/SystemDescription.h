#pragma once

#include <QString>

// What the diagnostics report says about the machine.
namespace SystemDescription {

// The distribution's name and the kernel release, such as
// "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64".
QString versionText();

// One fixed text per processor target, chosen when the program is built, so
// a build running under emulation still reports what it was built for.
QString architectureLine();

} // namespace SystemDescription
