/*
 * Tests a link label's look, its handling of the pointer and its click, by sending widgets made in
 * each test the events a user would cause. The application's override cursor stack and the https
 * URL handler are shared by the whole program, so the tests that change them put them back at
 * their end.
 */
#include "TestEnvironment.h"
#include "UrlRecorder.h"

#include "ui/PlainLinkText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QTest>


class PlainLinkTextTest : public QObject {
    Q_OBJECT

private slots:
    void looksLikeTheTextAroundIt();
    void pointerIsNeverLeftAHand();
    void clickOpensTheAddress();
};

void PlainLinkTextTest::looksLikeTheTextAroundIt()
{
    QWidget row;
    QFont small = row.font();
    small.setPointSizeF(8.25);
    row.setFont(small);
    QPalette grey = row.palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    row.setPalette(grey);
    auto* link = new PlainLinkText("example.com", QUrl("https://example.com"), &row);

    QCOMPARE(link->text(), QString("example.com"));
    QCOMPARE(link->textFormat(), Qt::PlainText);
    QCOMPARE(link->font(), small);
    QVERIFY(!link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(128, 128, 128));
}

// Entering and leaving are checked on the window's credit link; here, the
// ways a pointer could be left behind.
void PlainLinkTextTest::pointerIsNeverLeftAHand()
{
    auto* link = new PlainLinkText("example.com", QUrl("https://example.com"));
    link->show();
    // An I-beam lies under whatever the link pushes. A link that pops too little leaves its own
    // cursor on top; one that pops too much takes the I-beam, and overrideCursor() is then null.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);

    // A second enter without a leave pushes nothing more.
    QCoreApplication::sendEvent(link, &enter);
    QCoreApplication::sendEvent(link, &enter);
    QCoreApplication::sendEvent(link, &leave);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);

    // Hidden, or gone, while the pointer is over it.
    QCoreApplication::sendEvent(link, &enter);
    link->hide();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);
    link->show();
    QCoreApplication::sendEvent(link, &enter);
    delete link;
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::IBeamCursor);

    QGuiApplication::restoreOverrideCursor();
    // With the test's own I-beam popped, a null pointer proves that the stack is empty.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void PlainLinkTextTest::clickOpensTheAddress()
{
    UrlRecorder recorder;
    // Qt calls the recorder's open slot by name for https addresses, so no browser starts and the
    // click can be read back.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    PlainLinkText link("example.com", QUrl("https://example.com/about"));
    link.resize(link.sizeHint());
    link.show();

    QTest::mouseClick(&link, Qt::RightButton);
    QVERIFY(recorder.opened.isEmpty());
    QTest::mouseClick(&link, Qt::LeftButton);
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl("https://example.com/about")});
    // The recorder ends with this function, so Qt must drop its pointer first.
    QDesktopServices::unsetUrlHandler("https");
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    PlainLinkTextTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_plainlinktext.moc"
