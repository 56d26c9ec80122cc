// Cost of the main window following its queue, offscreen, with 10 and with
// 5,000 jobs in it: 1,000 progress reports for one job, each followed by the
// redraw it causes, for a job on screen and for one off screen; and the time
// to show 5,000 newly enqueued jobs, taken from one folder and dropped as
// 5,000 single items. Target: the cost per report with 5,000 jobs at most
// twice that with 10.

#include "engine/BurnInEngine.h"
#include "engine/JobRunner.h"
#include "ui/ContentView.h"
#include "ui/HelpState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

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

// Lets queued calls and the redraws they cause happen.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

struct Window {
    HelpState helpState;
    BurnInEngine engine;
    JobRunner runner{&engine};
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

double millisecondsToShow(const std::function<void(BurnInEngine&)>& enqueue)
{
    Window window;
    QElapsedTimer timer;
    timer.start();
    enqueue(window.engine);
    settle();
    window.view->repaint();
    return timer.nsecsElapsed() / 1e6;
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

    QStringList names = QDir(large).entryList(QDir::Files);
    const double fromFolder =
        millisecondsToShow([&](BurnInEngine& engine) { engine.enqueue({QUrl::fromLocalFile(large)}); });
    const double dropped = millisecondsToShow([&](BurnInEngine& engine) {
        for (const QString& name : names) {
            const QUrl url = QUrl::fromLocalFile(QDir(large).filePath(name));
            QMetaObject::invokeMethod(&engine, [&engine, url] { engine.enqueue({url}); }, Qt::QueuedConnection);
        }
    });

    std::printf("progress report, redraw included (best of %d rounds of %d):\n", rounds, reportCount);
    std::printf("  job on screen:  %8.1f us with 10 jobs, %8.1f us with 5,000   ratio %.2f (target <= 2)\n",
                smallCost.onScreen, largeCost.onScreen, largeCost.onScreen / smallCost.onScreen);
    std::printf("  job off screen: %8.1f us with 10 jobs, %8.1f us with 5,000   ratio %.2f\n", smallCost.offScreen,
                largeCost.offScreen, largeCost.offScreen / smallCost.offScreen);
    std::printf("showing 5,000 new jobs: %.1f ms from one folder, %.1f ms dropped as 5,000 items\n", fromFolder,
                dropped);
    return 0;
}
