#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// One Notify call as the notification server received it.
struct NotifyCall {
    // The id the server gave the notification.
    uint id;
    QString appName;
    uint replacesId;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout;
};

// Stands in for the desktop's notification server on the test's private
// session bus and records every Notify call, and the ids CloseNotification
// was called with; when refusing, it answers each Notify with an error.
class NotificationRecorder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Why this bus cannot host the recorder (none, or a server of its own
    // could be started on it), or an empty text.
    static QString whyBusIsUnfit();

    // Takes the server's name and object path on the session bus.
    bool start();
    // Gives them back and forgets the calls. Ids go on counting, as a real
    // server's do for the whole session: a test never meets an id that an
    // earlier one's notification still holds.
    void stop();
    // Announces, as the server does, that the user clicked an action of the
    // notification with this id ("default": the notification itself), or
    // that it was closed.
    void sendActionInvoked(uint id, const QString& actionKey);
    // Reason 2: dismissed by the user; 3: closed by CloseNotification.
    void sendNotificationClosed(uint id, uint reason = 2);

    QList<NotifyCall> calls;
    QList<uint> closed;
    bool refuses = false;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    // Announces the closing, as the server does.
    void CloseNotification(uint id);

private:
    uint m_lastId = 0;
};
