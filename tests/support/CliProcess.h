#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// frameloom-cli run as a process by the tests, as a render node runs it.
namespace CliProcess {

struct Finished {
    // -1 when the program did not end by itself.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A render node's environment: no display and no session bus.
QProcessEnvironment headlessEnvironment();

// Starts program in workingFolder, in a process group of its own, as a shell
// gives a job: a signal to the group is what a Ctrl-C at its terminal sends.
void start(QProcess& process, const QString& program, const QStringList& arguments, const QString& workingFolder,
           const QProcessEnvironment& environment);

// start, then finish.
Finished run(const QString& program, const QStringList& arguments, const QString& workingFolder,
             const QProcessEnvironment& environment);

// Waits up to three minutes for the end; exitCode -1 when it did not end by itself.
Finished finish(QProcess& process);

// Every line of --json output as an object; empty when a line is not one.
QList<QJsonObject> jsonEvents(const QByteArray& output);

} // namespace CliProcess
