/*
 * Builds the outlines of the symbols as vector paths and fills them with one colour in a box of
 * any size. The outlines share a unit square from 0 to 1, with y growing downwards. Lines are
 * turned into areas by stroked(), so shapes can be joined or cut out of each other and paint()
 * needs a single fill. paint() fits the painter to the box first, then fills the path that
 * unitPath() keeps.
 */
#include "ui/Symbols.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRectF>

#include <array>

namespace {

// Symbols are drawn in a unit square, scaled to the box.
void enterUnitSquare(QPainter& painter, const QRectF& box)
{
    // The shorter side decides, and the square is centred: a box of 30 by 20 at the origin gives a
    // side of 20 starting at (5, 0).
    const qreal side = qMin(box.width(), box.height());
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side, side);
}

// Returns the outline of the drawn line as an area, with the width in units of the square.
QPainterPath stroked(const QPainterPath& path, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

QPainterPath questionMark()
{
    QPainterPath hook;
    hook.moveTo(0.37, 0.40);
    // The arc starts at the left end of its circle and runs clockwise over the top to the right
    // end, from where the curve leads back to the middle and into the stem.
    hook.arcTo(QRectF(0.37, 0.26, 0.26, 0.26), 180, -180);
    hook.cubicTo(0.63, 0.47, 0.50, 0.49, 0.50, 0.57);
    hook.lineTo(0.50, 0.60);
    QPainterPath mark = stroked(hook, 0.085);
    // The stem's round end reaches to about 0.64 and the dot begins at about 0.67, so a gap stays
    // between them.
    mark.addEllipse(QPointF(0.50, 0.72), 0.048, 0.048);
    return mark;
}

QPainterPath questionMarkCircle()
{
    QPainterPath ring;
    ring.addEllipse(QPointF(0.5, 0.5), 0.46, 0.46);
    // Half the stroke lies outside the radius, so the ring reaches 0.495 from the centre and stays
    // within the square.
    return stroked(ring, 0.07).united(questionMark());
}

QPainterPath videoWaveform()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(0.04, 0.24, 0.64, 0.52), 0.10, 0.10);
    QPainterPath lens;
    lens.moveTo(0.72, 0.42);
    lens.lineTo(0.96, 0.28);
    lens.lineTo(0.96, 0.72);
    lens.lineTo(0.72, 0.58);
    lens.closeSubpath();

    // The waveform is cut out of the camera's body.
    const qreal heights[] = {0.10, 0.22, 0.32, 0.18, 0.26, 0.12};
    QPainterPath wave;
    qreal x = 0.155;
    // The six bars stand 0.084 apart, from 0.155 to 0.575, inside the body that spans 0.04 to
    // 0.68.
    for (qreal height : heights) {
        wave.moveTo(x, 0.5 - height / 2);
        wave.lineTo(x, 0.5 + height / 2);
        x += 0.084;
    }
    return body.subtracted(stroked(wave, 0.045)).united(lens);
}

QPainterPath chevron(bool pointsUp)
{
    // As y grows downwards, the upward tip has the smaller value.
    const qreal tipY = pointsUp ? 0.32 : 0.68;
    const qreal endY = pointsUp ? 0.66 : 0.34;
    QPainterPath line;
    line.moveTo(0.18, endY);
    line.lineTo(0.50, tipY);
    line.lineTo(0.82, endY);
    return stroked(line, 0.13);
}

QPainterPath xmarkCircleFill()
{
    QPainterPath disc;
    disc.addEllipse(QPointF(0.5, 0.5), 0.48, 0.48);
    QPainterPath cross;
    cross.moveTo(0.34, 0.34);
    cross.lineTo(0.66, 0.66);
    cross.moveTo(0.66, 0.34);
    cross.lineTo(0.34, 0.66);
    // The cross is see-through, as in a punched-out disc.
    return disc.subtracted(stroked(cross, 0.10));
}

QPainterPath makeUnitPath(Symbol symbol)
{
    switch (symbol) {
    case Symbol::questionMarkCircle:
        return questionMarkCircle();
    case Symbol::videoWaveform:
        return videoWaveform();
    case Symbol::chevronUp:
        return chevron(true);
    case Symbol::chevronDown:
        return chevron(false);
    case Symbol::xmarkCircleFill:
        return xmarkCircleFill();
    }
    // A value that matches no case gives an empty path, which paints nothing.
    return QPainterPath();
}

// Each symbol's outline in the unit square, built once: a list repaints its
// remove buttons often.
const QPainterPath& unitPath(Symbol symbol)
{
    // The symbol's numeric value is the index below, so the entries must stand in the order of the
    // enumerators, and a new symbol needs its own entry and a larger array.
    static const std::array<QPainterPath, 5> paths{
        makeUnitPath(Symbol::questionMarkCircle), makeUnitPath(Symbol::videoWaveform),
        makeUnitPath(Symbol::chevronUp),          makeUnitPath(Symbol::chevronDown),
        makeUnitPath(Symbol::xmarkCircleFill),
    };
    return paths[static_cast<size_t>(symbol)];
}

} // namespace

namespace Symbols {

void paint(QPainter& painter, Symbol symbol, const QRectF& box, const QColor& color)
{
    // Saving and restoring keeps the scaling and the render hint from leaking into the caller's
    // later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    enterUnitSquare(painter, box);
    painter.fillPath(unitPath(symbol), color);
    painter.restore();
}

} // namespace Symbols
