// Renders the Help and diagnostics windows to PNG files for the README:
//   dialog_screenshots <folder>
// Run under a real display server (scripts/screenshot-dialogs uses Xvfb).

#include "app/DiagnosticsDialog.h"
#include "app/HelpDialog.h"
#include "engine/ProxyJob.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {

ProxyJob exampleJob(const QString& path, const JobStatus& status, const std::optional<QString>& errorDetail)
{
    ProxyJob job = ProxyJob::create(QUrl::fromLocalFile(path));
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
    if (argc != 2) {
        qWarning("usage: dialog_screenshots <folder>");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    HelpDialog help;
    DiagnosticsDialog diagnostics(exampleJobs());
    help.move(40, 40);
    diagnostics.move(500, 40);
    help.show();
    diagnostics.show();

    // The hint under the overlay lines at full strength (1.8 s into its second
    // pulse) and near its starting red (0.4 s into its second colour cycle).
    int status = 1;
    QTimer::singleShot(5400, &app, [&] {
        const bool saved = save(&help, folder.filePath(QStringLiteral("help-window.png")))
            && save(&diagnostics, folder.filePath(QStringLiteral("diagnostics-window.png")));
        status = saved ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
