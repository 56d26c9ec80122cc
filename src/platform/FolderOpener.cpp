#include "platform/FolderOpener.h"

#include <QProcess>

namespace FolderOpener {

void open(const QUrl& folder, const std::function<void()>& failed)
{
    // Not parented, and deleted only once it has ended: deleting a QProcess
    // kills it, and an xdg-open that waits on the file manager it started
    // must outlive the window.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({folder.toLocalFile()});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (failed)
            failed();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int exitCode, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || exitCode != 0) && failed)
            failed();
        opener->deleteLater();
    });
    opener->start();
}

} // namespace FolderOpener
