/*
 * Draws a rounded track with a tinted fill over it and tells assistive technology when the value
 * moves. The setters return early on an unchanged value, so repeated reports cause no repaint.
 */
#include "ui/LinearProgressBar.h"

#include "ui/AccessibleProgressBar.h"

#include <QAccessible>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const int barHeight = 6;

} // namespace

LinearProgressBar::LinearProgressBar(QWidget* parent)
    : QWidget(parent)
{
    // Assistive technology reads the bar's value as it reads a QProgressBar's.
    static const bool accessible = [] {
        // The static initialiser runs once per process, so the factory is installed once however
        // many bars are made.
        QAccessible::installFactory(&AccessibleProgressBar::create);
        return true;
    }();
    Q_UNUSED(accessible);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgressBar::setValue(double value)
{
    // NaN and both infinities become 0; std::clamp alone would let NaN through.
    const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
    if (QAccessible::isActive()) {
        // Reported as a percentage: 0.42 is announced as 42.
        QAccessibleValueChangeEvent event(this, m_value * 100);
        QAccessible::updateAccessibility(&event);
    }
}

void LinearProgressBar::setTint(ColorRole tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

QSize LinearProgressBar::sizeHint() const
{
    return QSize(120, barHeight);
}

QSize LinearProgressBar::minimumSizeHint() const
{
    return QSize(barHeight, barHeight);
}

void LinearProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, (height() - barHeight) / 2.0, width(), barHeight);
    const qreal radius = barHeight / 2.0;

    QColor trackColor = palette().color(QPalette::WindowText);
    trackColor.setAlphaF(0.12f);
    painter.setBrush(trackColor);
    painter.drawRoundedRect(track, radius, radius);

    if (m_value <= 0.0)
        return;
    QRectF fill = track;
    // The fill is never narrower than the bar is high, which keeps its ends round: 1% of a 200
    // wide track would be 2 and is drawn as 6.
    fill.setWidth(std::max(track.height(), track.width() * m_value));
    painter.setBrush(ColorRoles::color(m_tint, palette()));
    painter.drawRoundedRect(fill, radius, radius);
}
