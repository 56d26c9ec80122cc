/*
 * Presents a notice label as an alert, reading its name from the label on each query, so no copy
 * can go stale.
 */
#include "ui/AccessibleNotice.h"

#include <QLabel>

AccessibleNotice::AccessibleNotice(QLabel* notice)
    : QAccessibleWidget(notice, QAccessible::AlertMessage)
{
}

void AccessibleNotice::install()
{
    // The static is initialised on the first call only, so repeated calls do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&AccessibleNotice::create);
        return true;
    }();
    Q_UNUSED(installed);
}

QAccessibleInterface* AccessibleNotice::create(const QString& className, QObject* object)
{
    if (className == QLatin1String("NoticeBanner"))
        return new AccessibleNotice(static_cast<QLabel*>(object));
    return nullptr;
}

QString AccessibleNotice::text(QAccessible::Text text) const
{
    if (text == QAccessible::Name)
        return static_cast<const QLabel*>(widget())->text();
    return QAccessibleWidget::text(text);
}
