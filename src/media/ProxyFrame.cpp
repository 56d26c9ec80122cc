#include "media/ProxyFrame.h"

#include <algorithm>

namespace ProxyFrame {

int width(int sourceWidth, int presetWidth)
{
    if (sourceWidth <= 0 || sourceWidth >= presetWidth)
        return presetWidth;
    return std::max(2, sourceWidth / 2 * 2);
}

QSize size(const QSize& source, int presetWidth)
{
    const QSize known = source.isEmpty() ? QSize(16, 9) : source;
    const qint64 w = width(source.width(), presetWidth);
    // Half the height, rounded to nearest with halves away from zero, doubled.
    const qint64 halfHeight = (w * known.height() + known.width()) / (2 * qint64(known.width()));
    return QSize(int(w), int(std::max<qint64>(2, 2 * halfHeight)));
}

} // namespace ProxyFrame
