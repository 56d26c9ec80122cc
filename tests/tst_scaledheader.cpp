// The window at twice the scale, as on a small high-density screen: the
// header gives the list room.
#include "TestEnvironment.h"
#include "WindowFixture.h"

#include "ui/JobListView.h"
#include "ui/JobRowWidget.h"

#include <QApplication>
#include <QTest>

namespace {

// The rows wholly in view.
int rowsInView(const JobListView* list)
{
    int rows = 0;
    for (const JobRowWidget* row : list->rowWidgets()) {
        if (list->viewport()->rect().contains(QRect(row->mapTo(list->viewport(), QPoint()), row->size())))
            ++rows;
    }
    return rows;
}

} // namespace

class ScaledHeaderTest : public QObject {
    Q_OBJECT

private slots:
    void moreRowsShowAtTwiceTheScale_data();
    void moreRowsShowAtTwiceTheScale();
};

void ScaledHeaderTest::moreRowsShowAtTwiceTheScale_data()
{
    // What the rows are, and how many of them the window shows at its
    // first size with the whole header.
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("rowsWithWholeHeader");
    QTest::newRow("waiting") << false << 4;
    QTest::newRow("done") << true << 4;
}

void ScaledHeaderTest::moreRowsShowAtTwiceTheScale()
{
    QFETCH(bool, done);
    QFETCH(int, rowsWithWholeHeader);
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    WindowFixture window;
    // The main window's first size.
    window.view().resize(window.view().sizeHint());
    QStringList names;
    for (int i = 1; i <= 20; ++i)
        names << QString("A%1.MOV").arg(i, 3, 10, QChar('0'));
    const QList<QUuid> ids = window.enqueue(names);
    if (done) {
        for (const QUuid& id : ids)
            window.setStatus(id, JobStatus::done(), 1.0);
    }
    WindowFixture::settle();
    QVERIFY2(rowsInView(window.listView()) > rowsWithWholeHeader, qPrintable(QString::number(rowsInView(window.listView()))));
    // The name, the credit and the quality choice stay; the tag line goes.
    for (const char* part : {"appTitle", "creditRow", "qualityPicker", "presetDescription", "helpButton"})
        QVERIFY2(window.isShown(part), part);
    QVERIFY(!window.isShown("tagLine"));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ScaledHeaderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaledheader.moc"
