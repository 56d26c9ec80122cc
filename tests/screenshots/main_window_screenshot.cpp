// Renders the main window with a queue in every status to a PNG file:
//   main_window_screenshot <file.png> light|dark
// Run under a real display server (scripts/screenshot uses Xvfb).

#include "ScreenshotTheme.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"

#include "engine/BurnInEngine.h"
#include "ui/JobListView.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QTest>

namespace {

// One job in each status, the way a card looks midway through a run's
// queue, with the burn-in column open; a long failure reason, and a clip of
// the same name from another day, whose rows show their folders; the failed
// row chosen.
void fillQueue(WindowFixture& window)
{
    const QList<QUuid> ids = window.enqueue({
        "Interview Day 1/A001_C002_0612XK.MOV",
        "Interview Day 1/A001_C003_0612QH.MOV",
        "Interview Day 1/A001_C004_0612RT.MOV",
        "Interview Day 1/A001_C005_0612LM.MOV",
        "Interview Day 1/A001_C006_0612PW.MOV",
        "Interview Day 1/A001_C007_0612ZA.MOV",
        "Interview Day 1/B-camera wide shot of the whole panel, second half.MOV",
        "Interview Day 2/A001_C007_0612ZA.MOV",
    });
    window.setStatus(ids[0], JobStatus::done(), 1.0);
    window.setStatus(ids[1], JobStatus::skipped(), 1.0);
    window.setStatus(ids[2], JobStatus::failed(QStringLiteral("cannot write to ") + window.path("Interview Day 1/burnin_proxies")
                                                    + QStringLiteral(": No space left on device")),
                     0.62);
    window.setStatus(ids[3], JobStatus::encoding(), 0.45, 45.0);
    window.setStatus(ids[4], JobStatus::probing(), 0.0);
    window.engine().toggleSelected(ids[6]);
    window.view().setShowAdvancedOptions(true);
    // The failed row is chosen, as a click on it chooses it.
    JobListView* list = window.listView();
    list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
}

} // namespace

int main(int argc, char** argv)
{
    isolateTestSettings();
    QApplication app(argc, argv);
    if (argc != 3 || !applyScreenshotTheme(QString::fromLocal8Bit(argv[2]))) {
        qWarning("usage: main_window_screenshot <file.png> light|dark");
        return 2;
    }
    WindowFixture window(QDir::temp().filePath("Footage-XXXXXX"));
    window.view().resize(480, 680);
    fillQueue(window);
    // Lets the burn-in column finish sliding in.
    QTest::qWait(400);
    WindowFixture::settle();
    if (!window.view().grab().save(QString::fromLocal8Bit(argv[1]))) {
        qWarning("Cannot write %s", argv[1]);
        return 1;
    }
    return 0;
}
