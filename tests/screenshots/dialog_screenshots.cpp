// Renders the Help, About and diagnostics windows to PNG files for the README:
//   dialog_screenshots <folder> light|dark
// writes <folder>/help-window-<theme>.png and the like. Run under a real
// display server (scripts/screenshot uses Xvfb).

#include "ScreenshotTheme.h"


#include "app/AboutDialog.h"
#include "app/DiagnosticsDialog.h"
#include "app/HelpDialog.h"
#include "engine/ProxyJob.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {

ProxyJob exampleJob(const QString& path, const JobStatus& status, const std::optional<QString>& errorDetail)
{
    ProxyJob job = ProxyJob::create(path);
    job.status = status;
    job.errorDetail = errorDetail;
    return job;
}

// A queue with one done and one failed file, as a user might report it.
QList<ProxyJob> exampleJobs()
{
    return {
        exampleJob(QStringLiteral("/media/card/A001.MXF"), JobStatus::done(), std::nullopt),
        exampleJob(QStringLiteral("/media/card/A002.MXF"), JobStatus::failed(QStringLiteral("encode error")),
                   QStringLiteral("[mxf @ 0x55d0] Invalid partition pack\n"
                                  "/media/card/A002.MXF: Invalid data found when processing input")),
    };
}

bool save(QWidget* window, const QString& path)
{
    if (window->grab().save(path))
        return true;
    qWarning("Cannot write %s", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString theme = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (argc != 3 || !applyScreenshotTheme(theme)) {
        qWarning("usage: dialog_screenshots <folder> light|dark");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const auto file = [&](const char* name) { return folder.filePath(QStringLiteral("%1-%2.png").arg(name, theme)); };

    HelpDialog help;
    DiagnosticsDialog diagnostics(exampleJobs());
    AboutDialog about;
    help.move(40, 40);
    diagnostics.move(500, 40);
    about.move(40, 560);
    help.show();
    diagnostics.show();
    about.show();

    // The hint under the overlay lines at full strength (1.8 s into its second
    // pulse) and near its starting red (0.4 s into its second colour cycle).
    int status = 1;
    QTimer::singleShot(5400, &app, [&] {
        const bool saved = save(&help, file("help-window")) && save(&diagnostics, file("diagnostics-window"))
            && save(&about, file("about-window"));
        status = saved ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
