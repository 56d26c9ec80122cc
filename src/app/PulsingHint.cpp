/*
 * Paints a two-line hint whose opacity pulses while its hue circles. The first showEvent() starts
 * two endless animations, which write the "opacity" and "hue" properties by name. Each new value
 * asks for a repaint, and paintEvent() works out the colour afresh through legibleColour(), then
 * applies the current opacity. Only a change of font size alters the geometry.
 */
#include "app/PulsingHint.h"

#include "ui/ColorRoles.h"
#include "ui/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal faintOpacity = 0.3;
constexpr qreal strongOpacity = 0.9;

const QString firstLine = QStringLiteral("mouseover any line");
const QString secondLine = QStringLiteral("to see what it means");

// The system's red, before any hue rotation.
const QColor baseRed(255, 59, 48);

QPropertyAnimation* opacityStep(PulsingHint* hint, qreal from, qreal to)
{
    // Created without a parent: the group it is added to takes ownership.
    auto* step = new QPropertyAnimation(hint, "opacity");
    step->setStartValue(from);
    step->setEndValue(to);
    step->setDuration(1800);
    step->setEasingCurve(QEasingCurve::InOutQuad);
    return step;
}

// The colour seen when front is painted over back: at opacity 0.9, white over a grey of 0.35 gives
// 0.9 + 0.035 = 0.935 per channel.
QColor blended(const QColor& front, const QColor& back, qreal opacity)
{
    return QColor::fromRgbF(float(front.redF() * opacity + back.redF() * (1 - opacity)),
                            float(front.greenF() * opacity + back.greenF() * (1 - opacity)),
                            float(front.blueF() * opacity + back.blueF() * (1 - opacity)));
}

QColor towardsWhite(const QColor& colour, qreal amount)
{
    return blended(Qt::white, colour, amount);
}

} // namespace

QColor PulsingHint::lightestBackground()
{
    return QColor::fromRgbF(0.35f, 0.35f, 0.35f);
}

qreal PulsingHint::strongestOpacity()
{
    return strongOpacity;
}

// Turns the base red by hue degrees, then lightens it until it has enough contrast with the
// background at the strongest opacity of the pulse.
QColor PulsingHint::legibleColour(qreal hue)
{
    QColor turned = baseRed.toHsv();
    // Qt's hue runs from 0 to 1, so degrees are divided by 360, and fmod wraps sums past 1 back to
    // the start of the circle.
    turned.setHsvF(std::fmod(turned.hsvHueF() + hue / 360.0, 1.0), turned.hsvSaturationF(), turned.valueF());
    const QColor back = lightestBackground();
    QColor colour = turned.toRgb();
    for (int step = 1; step <= 20; ++step) {
        // Tested before any lightening, so a hue that is already legible stays as it is.
        if (ColorRoles::contrast(blended(colour, back, strongOpacity), back) >= ColorRoles::minimumTextContrast)
            break;
        // Mixed from the unlightened colour each time, so the shares do not add up: step 5 is 25%
        // white, and step 20 ends at pure white.
        colour = towardsWhite(turned.toRgb(), step / 20.0);
    }
    return colour;
}

PulsingHint::PulsingHint(qreal size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_opacity(faintOpacity)
{
    // The pointer reaches whatever lies beneath, so the hint never blocks hovering there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PulsingHint::setSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

void PulsingHint::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void PulsingHint::setHue(qreal hue)
{
    m_hue = hue;
    update();
}

QSize PulsingHint::sizeHint() const
{
    const QFontMetricsF metrics(hintFont(), this);
    const qreal width = std::max(metrics.horizontalAdvance(firstLine), metrics.horizontalAdvance(secondLine));
    const qreal height = 2 * metrics.height() + lineGap();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void PulsingHint::showEvent(QShowEvent*)
{
    // A widget can be shown many times; the flag prevents a second set of animations from
    // competing for the same properties.
    if (!m_animationsStarted)
        startAnimations();
}

void PulsingHint::paintEvent(QPaintEvent*)
{
    QColor colour = legibleColour(m_hue);
    // Applied last, since legibleColour() returns an opaque colour.
    colour.setAlphaF(float(m_opacity));

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(hintFont());
    painter.setPen(colour);
    const QFontMetricsF metrics(hintFont(), this);
    const QRectF top(0, 0, width(), metrics.height());
    // Starts one line height plus the gap down, matching the height sizeHint() asks for.
    const QRectF bottom(0, metrics.height() + lineGap(), width(), metrics.height());
    painter.drawText(top, Qt::AlignHCenter | Qt::AlignTop, firstLine);
    painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignTop, secondLine);
}

void PulsingHint::startAnimations()
{
    // 0.3 to 0.9 in 1.8 s and back, without end.
    m_animationsStarted = true;
    auto* pulse = new QSequentialAnimationGroup(this);
    pulse->addAnimation(opacityStep(this, faintOpacity, strongOpacity));
    // Begins where the first step ended, so the pulse has no jump, within a cycle or between
    // cycles.
    pulse->addAnimation(opacityStep(this, strongOpacity, faintOpacity));
    pulse->setLoopCount(-1);
    pulse->start();

    // Once round the colour circle every 5 s; 360 and 0 degrees look the same,
    // so the restart does not show.
    auto* colourCycle = new QPropertyAnimation(this, "hue", this);
    colourCycle->setStartValue(0.0);
    colourCycle->setEndValue(360.0);
    colourCycle->setDuration(5000);
    colourCycle->setLoopCount(-1);
    colourCycle->start();
}

QFont PulsingHint::hintFont() const
{
    return TextStyle::monospacedFont(m_size, QFont::Medium);
}
