#pragma once

#include <QFont>

// The main window's text styles. Sizes are in 1/96 inch, the unit the window's
// own sizes are in, so an 11 point caption stays smaller than body text.
namespace Fonts {

// The application font at this size and weight.
QFont system(qreal size, QFont::Weight weight = QFont::Normal);

// Short explanatory text, a step below body text.
QFont subheadline();

} // namespace Fonts
