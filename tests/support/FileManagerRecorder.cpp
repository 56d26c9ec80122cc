/*
 * Answers the file manager's D-Bus calls inside the test process and keeps them for the test to
 * read. A test asks whyBusIsUnfit() first and then calls start(); from then on both exported slots
 * pass what they receive to record(). Calls are delivered by the event loop, so a test has to let
 * it run before it reads them. After stop() the object can be started again.
 */
#include "FileManagerRecorder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
const QString objectPath = QStringLiteral("/org/freedesktop/FileManager1");

} // namespace

QString FileManagerRecorder::whyBusIsUnfit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Having no bus is no objection here; start() then returns false.
    if (!bus.isConnected())
        return QString();
    QDBusConnectionInterface* daemon = bus.interface();
    if (daemon->isServiceRegistered(serviceName)
        || QDBusReply<QStringList>(daemon->activatableServiceNames()).value().contains(serviceName))
        return QStringLiteral("A file manager is on this session bus; run the test on a private bus");
    return QString();
}

bool FileManagerRecorder::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes before the name, so a caller that sees the name appear can reach the object
    // at once.
    return bus.isConnected() && bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots)
        && bus.registerService(serviceName);
}

void FileManagerRecorder::stop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath);
    bus.unregisterService(serviceName);
    calls.clear();
    refuses = false;
}

void FileManagerRecorder::ShowItems(const QStringList& uris, const QString& startupId)
{
    record(QStringLiteral("ShowItems"), uris, startupId);
}

void FileManagerRecorder::ShowFolders(const QStringList& uris, const QString& startupId)
{
    record(QStringLiteral("ShowFolders"), uris, startupId);
}

void FileManagerRecorder::record(const QString& method, const QStringList& uris, const QString& startupId)
{
    // Noted before the refusal, so a refused call is listed too.
    calls.append({method, uris, startupId});
    if (refuses)
        sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show that"));
}
