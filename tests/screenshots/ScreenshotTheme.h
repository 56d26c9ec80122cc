#pragma once

#include <QString>

// The look the README's screenshots are taken in: "light", the Fusion style
// with Qt's own palette, or "dark", Fusion with the colours of a common dark
// desktop theme (near-black windows, a dark blue selection colour).
// False for an unknown name.
bool applyScreenshotTheme(const QString& name);
