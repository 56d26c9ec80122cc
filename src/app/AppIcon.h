#pragma once

#include <QIcon>

// The program's icon, drawn from the same scalable picture the desktop entry
// installs, so it shows without any icon theme.
namespace AppIcon {

QIcon icon();

} // namespace AppIcon
