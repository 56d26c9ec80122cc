/*
 * Derives the illustration's height, gaps and font sizes from its width alone, keeping no state.
 */
#include "app/MockupLayout.h"

#include <algorithm>

namespace MockupLayout {

qreal height(qreal width)
{
    // A 16:9 picture: width 320 gives height 180.
    return width * 9.0 / 16.0;
}

qreal lineSpacing(qreal width)
{
    // Width 320 gives 2; width 120 would give 0.75 and is raised to 1.
    return std::max(width / 160.0, 1.0);
}

qreal lineInset(qreal width)
{
    return width / 40.0;
}

qreal hintSize(qreal width)
{
    return width / 26.0;
}

qreal hintBottomSpace(qreal width)
{
    return width / 20.0;
}

QList<MockupLine> lines(qreal width)
{
    // At width 320 the file name has size 20 and the date line about 9.4.
    return {
        {QStringLiteral("CAM001.MXF"), QStringLiteral("filename"), width / 16.0, QFont::Bold},
        {QStringLiteral("SOURCE TC  01:12:04:18"), QStringLiteral("internal camera timecode"), width / 22.0,
         QFont::DemiBold},
        {QStringLiteral("CLIP ELAPSED  00:00:14.083"), QStringLiteral("time elapsed in this clip"), width / 22.0,
         QFont::DemiBold},
        {QStringLiteral("FILE DATE  2026-03-11 09:41:02"), QStringLiteral("time/date file was created"),
         width / 34.0, QFont::Normal},
    };
}

} // namespace MockupLayout
