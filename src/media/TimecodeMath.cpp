/*
 * Checks a timecode in two steps: first its layout by a pattern, then each captured field against
 * an exclusive limit.
 */
#include "media/TimecodeMath.h"

#include <QRegularExpression>

#include <algorithm>

namespace TimecodeMath {

bool isInRange(const QString& timecode, qint64 fps)
{
    static const QRegularExpression shape(QStringLiteral(R"(^(\d{2}):(\d{2}):(\d{2})[:;](\d{2,3})$)"));
    const QRegularExpressionMatch match = shape.match(timecode);
    if (!match.hasMatch())
        return false;
    // At fps 25 the frame field may reach 24; an fps of 0 or less still admits frame 00.
    const qint64 limits[] = {24, 60, 60, std::max<qint64>(fps, 1)};
    for (int field = 0; field < 4; ++field) {
        if (match.capturedView(field + 1).toLongLong() >= limits[field])
            return false;
    }
    return true;
}

} // namespace TimecodeMath
