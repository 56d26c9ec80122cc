/*
 * Gives a window the Return key and carries out pending deletions, both from inside a test
 * function.
 */
#include "AuxWindowTesting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

void pressReturnIn(QWidget* window)
{
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window);
    // focusWidget() is the window's own record of its focused child, so it can name a target even
    // when the wait for activation timed out.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, Qt::Key_Return);
}

void deleteClosedWindows()
{
    // Processing events in a test function leaves deleteLater() requests queued, so they are asked
    // for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
