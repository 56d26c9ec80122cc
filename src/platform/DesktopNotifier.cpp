#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace DesktopNotifier {

void notify(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
        {QStringLiteral("suppress-sound"), false},
        {QStringLiteral("desktop-entry"), QStringLiteral("frameloom")},
    };
    const uint replacesId = 0;
    const int expireTimeout = -1; // the server's default
    call << QStringLiteral("Frameloom") << replacesId << QStringLiteral("frameloom") << summary << body
         << QStringList() << hints << expireTimeout;
    // The reply, or error, is not wanted: the pending call is dropped unread.
    bus.asyncCall(call);
}

} // namespace DesktopNotifier
