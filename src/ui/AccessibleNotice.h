#pragma once

#include <QAccessibleWidget>

class QLabel;

// What assistive technology sees of a notice: an alert named by its message,
// so a screen reader speaks it when it appears or its message changes.
class AccessibleNotice : public QAccessibleWidget {
public:
    explicit AccessibleNotice(QLabel* notice);

    // Makes QAccessible ask this class for the interface of every NoticeBanner.
    static void install();

    QString text(QAccessible::Text text) const override;

private:
    static QAccessibleInterface* create(const QString& className, QObject* object);
};
