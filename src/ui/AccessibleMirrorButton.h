#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

// Assistive technology's view of a button that shows a value owned elsewhere
// (MirrorCheckBox, the segments of a SegmentedControl): a check box or radio
// button whose toggle or press action clicks it, so its owner changes the
// value, instead of flipping the shown state behind the owner's back.
class AccessibleMirrorButton : public QAccessibleWidget {
public:
    AccessibleMirrorButton(QAbstractButton* button, QAccessible::Role role);

    // The factory QAccessible asks for the interface of a widget.
    static QAccessibleInterface* create(const QString& className, QObject* object);
    // Installs the factory once.
    static void install();

    // Its accessible name, or else its title.
    QString text(QAccessible::Text text) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QAbstractButton* button() const;
};
