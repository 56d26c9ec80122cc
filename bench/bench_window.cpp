// Cost of the main window following its queue, offscreen, with 10 and with
// 5,000 jobs in it: 1,000 progress reports for one job, each followed by the
// redraw it causes, for a job on screen and for one off screen; the time to
// show 5,000 newly added jobs, taken from one dropped folder and dropped as
// 5,000 single items; and how long the window leaves its events waiting
// while a dropped folder tree is searched: a made tree of 30,000 folders and,
// when named (bench_window /usr), a folder of this machine. Targets: the cost
// per report with 5,000 jobs at most twice that with 10; the longest wait
// during a search a small fraction of the search, not all of it.

#include "engine/BurnInEngine.h"
#include "engine/RunController.h"
#include "ui/ContentView.h"
#include "ui/HelpState.h"
#include "ui/NoticeBanner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int reportCount = 1000;
constexpr int rounds = 3;

// A folder of count empty clips.
QString makeFolder(const QTemporaryDir& scratch, const QString& name, int count)
{
    const QString folder = scratch.filePath(name);
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(folder).filePath(QString("C%1.MOV").arg(i, 5, 10, QChar('0'))));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("Cannot make the clips in %s", qPrintable(folder));
    }
    return folder;
}

// A camera card of the given number of folders, each holding 300 empty
// sub-folders and one clip: it has nothing of its own, so a drop of it is
// searched through.
QString makeTree(const QTemporaryDir& scratch, const QString& name, int folders)
{
    const QString card = scratch.filePath(name);
    for (int folder = 0; folder < folders; ++folder) {
        const QString path = QDir(card).filePath(QString("F%1").arg(folder, 3, 10, QChar('0')));
        for (int sub = 0; sub < 300; ++sub)
            QDir().mkpath(QDir(path).filePath(QString("S%1").arg(sub, 3, 10, QChar('0'))));
        QFile clip(QDir(path).filePath("C0001.MOV"));
        if (!clip.open(QIODevice::WriteOnly))
            qFatal("Cannot make the tree %s", qPrintable(card));
    }
    return card;
}

// Lets queued calls and the redraws they cause happen.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

struct Window {
    HelpState helpState;
    BurnInEngine engine;
    RunController runner{&engine};
    std::unique_ptr<ContentView> view = std::make_unique<ContentView>(&engine, &runner, &helpState);

    Window()
    {
        view->show();
        settle();
    }
};

// Microseconds per report for the job at index, redraw included.
double microsecondsPerReport(Window& window, qsizetype index)
{
    const QUuid id = window.engine.jobs().at(index).id;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < reportCount; ++i) {
        window.engine.reportProgress(id, (i + 1) / double(reportCount), 2.0 * (reportCount - i));
        settle();
    }
    return timer.nsecsElapsed() / 1e3 / reportCount;
}

struct ReportCosts {
    double onScreen = 1e300;
    double offScreen = 1e300;
};

// Until the rows of count jobs are shown.
double millisecondsToShow(const QList<QUrl>& items, qsizetype count)
{
    Window window;
    QElapsedTimer timer;
    timer.start();
    window.view->addItems(items);
    while (window.engine.jobs().size() < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();
    window.view->repaint();
    return timer.nsecsElapsed() / 1e6;
}

struct Turnaround {
    double searchMilliseconds = 0.0;
    double longestWaitMilliseconds = 0.0;
    int turns = 0;
};

// A timer of 5 ms ticking from the drop of folder until the window says what
// the drop held: the longest time between two of its ticks is the longest
// the window left a click or a redraw waiting.
Turnaround whileSearching(const QString& folder)
{
    Window window;
    Turnaround measured;
    QElapsedTimer sinceTurn;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        measured.longestWaitMilliseconds = std::max(measured.longestWaitMilliseconds, sinceTurn.nsecsElapsed() / 1e6);
        sinceTurn.restart();
        ++measured.turns;
    });
    const auto hasAnswered = [&window] {
        return window.view->notice()->isVisible()
            || window.view->findChild<QMessageBox*>(QStringLiteral("nestedVideosOffer"));
    };
    QElapsedTimer search;
    search.start();
    sinceTurn.start();
    ticker.start();
    window.view->addItems({QUrl::fromLocalFile(folder)});
    while (!hasAnswered())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    measured.longestWaitMilliseconds = std::max(measured.longestWaitMilliseconds, sinceTurn.nsecsElapsed() / 1e6);
    measured.searchMilliseconds = search.nsecsElapsed() / 1e6;
    return measured;
}

void printTurnaround(const char* what, const Turnaround& measured)
{
    std::printf("  %s: searched in %.1f ms, longest wait %.1f ms, %d timer turns\n", what,
                measured.searchMilliseconds, measured.longestWaitMilliseconds, measured.turns);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine reads the remembered preset; the user's settings stay untouched.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);

    QTemporaryDir scratch;
    const QString small = makeFolder(scratch, "small", 10);
    const QString large = makeFolder(scratch, "large", 5000);

    Window smallWindow;
    smallWindow.engine.enqueue({QUrl::fromLocalFile(small)});
    Window largeWindow;
    largeWindow.engine.enqueue({QUrl::fromLocalFile(large)});
    settle();

    ReportCosts smallCost;
    ReportCosts largeCost;
    for (int round = 0; round < rounds; ++round) {
        smallCost.onScreen = std::min(smallCost.onScreen, microsecondsPerReport(smallWindow, 0));
        largeCost.onScreen = std::min(largeCost.onScreen, microsecondsPerReport(largeWindow, 0));
        smallCost.offScreen = std::min(smallCost.offScreen, microsecondsPerReport(smallWindow, 9));
        largeCost.offScreen = std::min(largeCost.offScreen, microsecondsPerReport(largeWindow, 4999));
    }

    QList<QUrl> clips;
    for (const QString& name : QDir(large).entryList(QDir::Files))
        clips.append(QUrl::fromLocalFile(QDir(large).filePath(name)));
    const double fromFolder = millisecondsToShow({QUrl::fromLocalFile(large)}, clips.size());
    const double dropped = millisecondsToShow(clips, clips.size());

    const QString tree = makeTree(scratch, "tree", 100);
    whileSearching(tree); // once for a warm cache, as the named folder has
    const Turnaround madeTree = whileSearching(tree);

    std::printf("progress report, redraw included (best of %d rounds of %d):\n", rounds, reportCount);
    std::printf("  job on screen:  %8.1f us with 10 jobs, %8.1f us with 5,000   ratio %.2f (target <= 2)\n",
                smallCost.onScreen, largeCost.onScreen, largeCost.onScreen / smallCost.onScreen);
    std::printf("  job off screen: %8.1f us with 10 jobs, %8.1f us with 5,000   ratio %.2f\n", smallCost.offScreen,
                largeCost.offScreen, largeCost.offScreen / smallCost.offScreen);
    std::printf("showing 5,000 new jobs: %.1f ms from one folder, %.1f ms dropped as 5,000 items\n", fromFolder,
                dropped);
    std::printf("the window while a dropped folder is searched (target: longest wait well below the search):\n");
    printTurnaround("30,000 folders", madeTree);
    if (argc > 1)
        printTurnaround(argv[1], whileSearching(QString::fromLocal8Bit(argv[1])));
    return 0;
}
