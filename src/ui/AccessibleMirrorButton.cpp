/*
 * Presents two kinds of buttons to assistive technology with a checked state and an action that
 * goes through a real click. install() registers create(), which picks the role by class name and
 * turns down other objects with null. The checked state is read from the button on each query, and
 * doAction() does not set it: it calls click(), and what follows is up to the button's owner.
 */
#include "ui/AccessibleMirrorButton.h"

#include <QAbstractButton>

AccessibleMirrorButton::AccessibleMirrorButton(QAbstractButton* button, QAccessible::Role role)
    : QAccessibleWidget(button, role)
{
}

QAccessibleInterface* AccessibleMirrorButton::create(const QString& className, QObject* object)
{
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button)
        return nullptr;
    if (className == QLatin1String("MirrorCheckBox"))
        return new AccessibleMirrorButton(button, QAccessible::CheckBox);
    if (className == QLatin1String("SegmentButton"))
        return new AccessibleMirrorButton(button, QAccessible::RadioButton);
    return nullptr;
}

void AccessibleMirrorButton::install()
{
    // A static local is initialised once, so later calls of install() do not register the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&AccessibleMirrorButton::create);
        return true;
    }();
    Q_UNUSED(installed);
}

QString AccessibleMirrorButton::text(QAccessible::Text text) const
{
    const QString own = QAccessibleWidget::text(text);
    if (text == QAccessible::Name && own.isEmpty())
        return button()->text();
    return own;
}

QAccessible::State AccessibleMirrorButton::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button()->isChecked();
    return state;
}

QStringList AccessibleMirrorButton::actionNames() const
{
    const QString own = role() == QAccessible::CheckBox ? toggleAction() : pressAction();
    return QStringList{own} + QAccessibleWidget::actionNames();
}

void AccessibleMirrorButton::doAction(const QString& actionName)
{
    // Either name is accepted whatever the role; a disabled button's request goes to the base
    // class.
    if ((actionName == toggleAction() || actionName == pressAction()) && button()->isEnabled())
        button()->click();
    else
        QAccessibleWidget::doAction(actionName);
}

QAbstractButton* AccessibleMirrorButton::button() const
{
    return static_cast<QAbstractButton*>(widget());
}
