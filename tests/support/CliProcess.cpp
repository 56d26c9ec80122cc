/*
 * Runs a program as a child process and collects its exit code and output. run is for tests that
 * only need the result; one that must act on the program while it works calls start and finish
 * itself and owns the QProcess in between. jsonEvents then takes the captured standard output
 * apart.
 */
#include "CliProcess.h"

#include <QJsonDocument>

#include <unistd.h>

namespace CliProcess {

QProcessEnvironment headlessEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    // The address is set to a dead end, not removed, because a D-Bus client without the variable
    // may look for a bus by itself.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    return environment;
}

void start(QProcess& process, const QString& program, const QStringList& arguments, const QString& workingFolder,
           const QProcessEnvironment& environment)
{
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    // Runs in the child before the program is loaded, so the group exists from the program's first
    // instruction.
    process.setChildProcessModifier([] { setpgid(0, 0); });
    process.start(program, arguments);
}

Finished finish(QProcess& process)
{
    Finished finished;
    // After a timeout or a crash out and err stay empty as well; whatever was printed is still in
    // process.
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit)
        return finished;
    finished.exitCode = process.exitCode();
    finished.out = process.readAllStandardOutput();
    finished.err = process.readAllStandardError();
    return finished;
}

Finished run(const QString& program, const QStringList& arguments, const QString& workingFolder,
             const QProcessEnvironment& environment)
{
    QProcess process;
    start(process, program, arguments, workingFolder, environment);
    return finish(process);
}

QList<QJsonObject> jsonEvents(const QByteArray& output)
{
    QList<QJsonObject> events;
    for (const QByteArray& line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // One bad line also discards the events before it, so an empty list stands for bad output
        // as well as for none.
        if (!document.isObject())
            return {};
        events.append(document.object());
    }
    return events;
}

} // namespace CliProcess
