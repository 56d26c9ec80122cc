#include "platform/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// The clicks the shown notifications still wait for, by notification id. The
// server announces clicks and closings to every client: the ids of others are
// not here and are passed over.
class ClickHandlers : public QObject {
    Q_OBJECT

public:
    static ClickHandlers& instance()
    {
        // Goes with the application, and with it the bus connection it listens on.
        static ClickHandlers* handlers = new ClickHandlers(QCoreApplication::instance());
        return *handlers;
    }

    void add(uint id, const std::function<void()>& onClick) { m_handlers.insert(id, onClick); }
    bool contains(uint id) const { return m_handlers.contains(id); }

public slots:
    void actionInvoked(uint id, const QString& actionKey)
    {
        if (actionKey == QLatin1String("default") && m_handlers.contains(id))
            m_handlers.value(id)();
    }

    void notificationClosed(uint id, uint reason)
    {
        Q_UNUSED(reason);
        m_handlers.remove(id);
    }

private:
    explicit ClickHandlers(QObject* parent)
        : QObject(parent)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(notificationClosed(uint, uint)));
    }

    QHash<uint, std::function<void()>> m_handlers;
};

} // namespace

namespace DesktopNotifier {

void notify(const QString& summary, const QString& body, const std::function<void()>& onClick,
            const QString& actionTitle, const std::function<void(uint)>& shown)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
        {QStringLiteral("suppress-sound"), false},
        {QStringLiteral("desktop-entry"), QStringLiteral("frameloom")},
    };
    // "default" is the action of a click on the notification itself.
    const QStringList actions = onClick ? QStringList{QStringLiteral("default"), actionTitle} : QStringList();
    const uint replacesId = 0;
    const int expireTimeout = -1; // the server's default
    call << QStringLiteral("Frameloom") << replacesId << QStringLiteral("frameloom") << summary << body << actions
         << hints << expireTimeout;
    if (!onClick && !shown) {
        // The reply, or error, is not wanted: the pending call is dropped unread.
        bus.asyncCall(call);
        return;
    }
    ClickHandlers& handlers = ClickHandlers::instance();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), &handlers);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &handlers,
                     [&handlers, onClick, shown](QDBusPendingCallWatcher* finished) {
                         const QDBusPendingReply<uint> reply = *finished;
                         finished->deleteLater();
                         if (reply.isError())
                             return;
                         if (onClick)
                             handlers.add(reply.value(), onClick);
                         if (shown)
                             shown(reply.value());
                     });
}

void withdraw(uint id)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    call << id;
    // As with notify: the reply, or error, is dropped unread.
    bus.asyncCall(call);
}

bool awaitsClick(uint id)
{
    return ClickHandlers::instance().contains(id);
}

} // namespace DesktopNotifier

#include "DesktopNotifier.moc"
