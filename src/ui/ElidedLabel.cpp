#include "ui/ElidedLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

ElidedLabel::ElidedLabel(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void ElidedLabel::setColorRole(ColorRole role)
{
    if (role == m_role)
        return;
    m_role = role;
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

QString ElidedLabel::displayedText() const
{
    return fontMetrics().elidedText(m_text, m_elideMode, width());
}

// Small fonts put the underscore below their nominal descent; the extra
// pixels keep it from being cut off.
int ElidedLabel::lineHeight() const
{
    return fontMetrics().height() + 2;
}

QSize ElidedLabel::sizeHint() const
{
    // Rounded up: at the rounded-down advance the text would be shortened.
    return QSize(qCeil(QFontMetricsF(font()).horizontalAdvance(m_text)), lineHeight());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, lineHeight());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(ColorRoles::textColor(m_role, palette()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
    // Where it takes the keyboard focus, it shows it has it.
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
