#pragma once

#include <QString>

namespace DecimalText {

// The shortest decimal text that reads back as the same double, in fixed
// notation and always with a fractional part when finite: 0.0, 90.0, 37.52.
// Used for chunk offsets and lengths on the encoder's command line and for
// durations in the manifest.
QString shortest(double value);

} // namespace DecimalText
