/*
 * Plays the notification server inside the test process: incoming calls are recorded, and the test
 * sends the server's signals itself. start() puts the object on the bus, after which the event
 * loop has to run for calls to arrive. Notify() hands out the ids that a test passes back to
 * sendActionInvoked() or sendNotificationClosed().
 */
#include "NotificationRecorder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

QString NotificationRecorder::whyBusIsUnfit()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("no session bus: run the tests under dbus-run-session");
    // Only servers that could be started are looked for here. One already running holds the name,
    // so registerService() in start() fails.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    if (activatable.value().contains(serviceName))
        return QStringLiteral("a notification server can be started on this bus");
    return QString();
}

bool NotificationRecorder::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots) && bus.registerService(serviceName);
}

void NotificationRecorder::stop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath);
    bus.unregisterService(serviceName);
    calls.clear();
    closed.clear();
    refuses = false;
}

void NotificationRecorder::sendActionInvoked(uint id, const QString& actionKey)
{
    // The interface has the same name as the service, so one constant serves for both.
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, serviceName, QStringLiteral("ActionInvoked"));
    signal << id << actionKey;
    QDBusConnection::sessionBus().send(signal);
}

void NotificationRecorder::sendNotificationClosed(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(objectPath, serviceName, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    QDBusConnection::sessionBus().send(signal);
}

uint NotificationRecorder::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                  const QString& summary, const QString& body, const QStringList& actions,
                                  const QVariantMap& hints, int expireTimeout)
{
    // The id rises before it is stored, so the first is 1. A refused call uses up an id too, and
    // replacesId is only recorded: the call still gets a new id.
    calls.append({++m_lastId, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    if (refuses)
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Notifications are switched off"));
    // After an error reply this value is not sent to the caller.
    return m_lastId;
}

void NotificationRecorder::CloseNotification(uint id)
{
    // Any id is accepted and announced, even one that was never given out.
    closed.append(id);
    sendNotificationClosed(id, 3);
}
