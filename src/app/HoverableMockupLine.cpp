/*
 * Draws one line of text that swaps to its explanation while pointed at or focused. The enter,
 * leave and focus events all end in showExplanation(), which merges the two causes into
 * m_isHovering. text(), sizeHint() and paintEvent() read that one flag, so wording, size and
 * background change together.
 */
#include "app/HoverableMockupLine.h"

#include "ui/TextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

HoverableMockupLine::HoverableMockupLine(const MockupLine& line, QWidget* parent)
    : QWidget(parent)
    , m_display(line.display)
    , m_explanation(line.explanation)
    , m_size(line.size)
    , m_weight(line.weight)
{
    // The layout gives the line exactly its sizeHint(), so every change of text or font size must
    // call updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches each line, so the explanations need no mouse.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_display);
    setAccessibleDescription(m_explanation);
}

void HoverableMockupLine::setSize(qreal size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

QString HoverableMockupLine::text() const
{
    return m_isHovering ? m_explanation : m_display;
}

QSize HoverableMockupLine::sizeHint() const
{
    const QFontMetricsF metrics(lineFont(), this);
    // Padding counts on both sides: at size 20 it adds 10 to the width and 4 to the height.
    const qreal width = metrics.horizontalAdvance(text()) + 2 * horizontalPadding();
    const qreal height = metrics.height() + 2 * verticalPadding();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void HoverableMockupLine::enterEvent(QEnterEvent*)
{
    m_pointerOver = true;
    showExplanation();
}

void HoverableMockupLine::leaveEvent(QEvent*)
{
    m_pointerOver = false;
    showExplanation();
}

void HoverableMockupLine::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    showExplanation();
}

void HoverableMockupLine::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    showExplanation();
}

void HoverableMockupLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_isHovering) {
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.85f);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(background, accent);
    }
    painter.setFont(lineFont());
    painter.setPen(Qt::white);
    const QFontMetricsF metrics(lineFont(), this);
    // Drawing at a point places the baseline there, so the ascent is added to the top padding.
    painter.drawText(QPointF(horizontalPadding(), verticalPadding() + metrics.ascent()), text());
}

void HoverableMockupLine::showExplanation()
{
    const bool hovering = m_pointerOver || hasFocus();
    // Nothing changes while the other cause still holds: when the pointer leaves a focused line,
    // no signal goes out.
    if (hovering == m_isHovering)
        return;
    // Set before the calls below, because the new size and the signal's receivers depend on it.
    m_isHovering = hovering;
    updateGeometry();
    update();
    emit hoveringChanged(hovering);
}

QFont HoverableMockupLine::lineFont() const
{
    return TextStyle::monospacedFont(m_size, m_weight);
}
