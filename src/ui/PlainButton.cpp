/*
 * Paints a label made of text and an optional symbol, and sizes the widget to fit it. The setters
 * store a value, then ask for a new layout when it affects the size and for a repaint when it
 * affects only the look. labelSize() is the shared measure: sizeHint() adds the padding to it, and
 * paintEvent() takes the padding off again and aligns the same size in what remains, so measuring
 * and drawing must stay in step.
 */
#include "ui/PlainButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

PlainButton::PlainButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PlainButton::setSymbol(std::optional<Symbol> symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    updateGeometry();
    update();
}

void PlainButton::setSymbolSize(int size)
{
    m_symbolSize = size;
    updateGeometry();
}

void PlainButton::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
}

void PlainButton::setPadding(const QMargins& padding)
{
    m_padding = padding;
    updateGeometry();
}

void PlainButton::setColorRole(ColorRole role)
{
    m_role = role;
    update();
}

void PlainButton::setContentAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

int PlainButton::symbolSide() const
{
    if (!m_symbol)
        return 0;
    // A symbol size of 0 means "follow the font": the side is then the font's ascent.
    return m_symbolSize > 0 ? m_symbolSize : fontMetrics().ascent();
}

QSize PlainButton::labelSize() const
{
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    // The gap counts only between a text and a symbol: 40 of text, 4 of spacing and a symbol of 10
    // make 54, while the text alone stays at 40.
    const int gap = text().isEmpty() || !m_symbol ? 0 : m_spacing;
    const int textHeight = text().isEmpty() ? 0 : metrics.height();
    return QSize(textWidth + gap + symbolSide(), qMax(textHeight, symbolSide()));
}

QSize PlainButton::sizeHint() const
{
    return labelSize().grownBy(m_padding);
}

QSize PlainButton::minimumSizeHint() const
{
    return sizeHint();
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = ColorRoles::textColor(m_role, palette());
    if (isDown())
        painter.setOpacity(0.5);
    else if (!isEnabled())
        painter.setOpacity(0.4);

    const QRect area = rect().marginsRemoved(m_padding);
    const QSize label = labelSize();
    // alignedRect() swaps left and right alignment in a right-to-left layout.
    const QRect labelRect = QStyle::alignedRect(layoutDirection(), m_alignment, label, area);

    int x = labelRect.left();
    if (!text().isEmpty()) {
        const int textWidth = fontMetrics().horizontalAdvance(text());
        painter.setPen(color);
        painter.drawText(QRect(x, labelRect.top(), textWidth, labelRect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
        x += textWidth + (m_symbol ? m_spacing : 0);
    }
    if (m_symbol) {
        const int side = symbolSide();
        const QRectF box(x, labelRect.top() + (labelRect.height() - side) / 2.0, side, side);
        Symbols::paint(painter, *m_symbol, box, color);
    }

    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        // The ring stays at full strength even when the label was dimmed above.
        painter.setOpacity(1.0);
        painter.setPen(QPen(ColorRoles::textColor(ColorRole::accent, palette()), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the pen's width of 1.5, so the widget's edge does not clip the stroke.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
}
