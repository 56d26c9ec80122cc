#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class LinearProgressBar;

// What assistive technology learns of a LinearProgressBar: a progress bar
// whose value runs from 0 to 100 per cent.
class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleProgressBar(LinearProgressBar* bar);

    // The factory QAccessible asks for the interface of a widget.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text text) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    const LinearProgressBar* bar() const;
};
