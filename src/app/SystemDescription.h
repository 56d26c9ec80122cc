#pragma once

#include <QString>

// What the diagnostics report says about the machine.
namespace SystemDescription {

// The distribution's name and the kernel release, such as
// "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64".
QString versionText();

// "Architecture: " and the machine name of the processor the program was built
// for, as uname -m prints it ("x86_64", "aarch64"): fixed at build time, so a
// build running under emulation still reports what it was built for.
QString architectureLine();

} // namespace SystemDescription
