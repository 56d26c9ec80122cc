#include "media/DecimalText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace DecimalText {

QString shortest(double value)
{
    // Room for any double in fixed notation, the smallest denormal included.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc())
        return QString();
    QString text = QString::fromLatin1(buffer.data(), end - buffer.data());
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace DecimalText
