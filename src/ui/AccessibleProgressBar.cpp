/*
 * Reports a bar's fraction as a percentage, as words through text() and as numbers through the
 * value interface. Both read the bar at the moment of the query, so no copy has to be kept up to
 * date.
 */
#include "ui/AccessibleProgressBar.h"

#include "ui/LinearProgressBar.h"

#include <cmath>

AccessibleProgressBar::AccessibleProgressBar(LinearProgressBar* bar)
    : QAccessibleWidget(bar, QAccessible::ProgressBar)
{
}

QAccessibleInterface* AccessibleProgressBar::create(const QString& className, QObject* object)
{
    if (className != QLatin1String("LinearProgressBar"))
        return nullptr;
    return new AccessibleProgressBar(static_cast<LinearProgressBar*>(object));
}

void* AccessibleProgressBar::interface_cast(QAccessible::InterfaceType type)
{
    // With two base classes the value part has its own address, so the cast to that type must come
    // before the conversion to void*.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleProgressBar::text(QAccessible::Text text) const
{
    // Rounded for reading out: 0.426 becomes "43%", while currentValue() gives 42.6.
    if (text == QAccessible::Value)
        return QStringLiteral("%1%").arg(std::lround(bar()->value() * 100));
    return QAccessibleWidget::text(text);
}

QVariant AccessibleProgressBar::currentValue() const
{
    return bar()->value() * 100;
}

// Shows progress; nobody sets it.
void AccessibleProgressBar::setCurrentValue(const QVariant&)
{
}

QVariant AccessibleProgressBar::maximumValue() const
{
    return 100.0;
}

QVariant AccessibleProgressBar::minimumValue() const
{
    return 0.0;
}

QVariant AccessibleProgressBar::minimumStepSize() const
{
    return 0.0;
}

const LinearProgressBar* AccessibleProgressBar::bar() const
{
    return static_cast<const LinearProgressBar*>(widget());
}
