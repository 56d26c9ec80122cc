/*
 * Asks the desktop to hold off sleep while active and withdraws the request afterwards, with every
 * D-Bus call made asynchronously. setActive() numbers each change of state and passes the number
 * along; the portal is tried first, and login1 follows when the session bus is missing or the
 * portal answers with an error. The answers land in m_portalHandle or m_login1Lock, and release()
 * lets go of whichever is held. Since an answer can come after the state has changed again, the
 * handlers check isCurrent() with the number they were given.
 */
#include "platform/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <functional>

namespace {

// What the portal's Inhibit may stop: suspending (4) and idling (8).
const uint suspendAndIdle = 4 | 8;

void whenAnswered(const QDBusPendingCall& call, QObject* context,
                  const std::function<void(QDBusPendingCallWatcher*)>& handle)
{
    // The watcher is a child of context and the connection is bound to it, so handle is not called
    // once context is destroyed and may capture it.
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [handle](QDBusPendingCallWatcher* done) {
        handle(done);
        done->deleteLater();
    });
}

} // namespace

const QString SleepInhibitor::reason = QStringLiteral("Frameloom is encoding proxies");

SleepInhibitor::SleepInhibitor(QObject* parent)
    : QObject(parent)
{
}

SleepInhibitor::~SleepInhibitor()
{
    release();
}

void SleepInhibitor::setActive(bool active)
{
    if (active == m_isActive)
        return;
    // The number goes up before the request is sent, and on switching off as well. On, off, on
    // gives 1, 2, 3, so an answer to request 1 is stale although the state is active again.
    m_isActive = active;
    ++m_request;
    if (active)
        inhibitThroughPortal(m_request);
    else
        release();
}

void SleepInhibitor::inhibitThroughPortal(quint64 request)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        inhibitThroughLogin1(request);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    // No window identifier: the inhibition is the program's, not one window's.
    call << QString() << suspendAndIdle << QVariantMap{{QStringLiteral("reason"), reason}};
    whenAnswered(bus.asyncCall(call), this, [this, request](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<QDBusObjectPath> reply = *done;
        if (reply.isError()) {
            if (isCurrent(request))
                inhibitThroughLogin1(request);
            return;
        }
        m_portalHandle = reply.value();
        // Answered after the run ended: let go at once.
        if (!isCurrent(request))
            release();
    });
}

void SleepInhibitor::inhibitThroughLogin1(quint64 request)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Frameloom") << reason << QStringLiteral("block");
    whenAnswered(bus.asyncCall(call), this, [this, request](QDBusPendingCallWatcher* done) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *done;
        // A late answer's descriptor closes with the reply.
        if (!reply.isError() && isCurrent(request))
            m_login1Lock = reply.value();
    });
}

void SleepInhibitor::release()
{
    // Replacing the descriptor drops this object's hold on the lock. With nothing held, release()
    // changes nothing, so the destructor can call it in any state.
    m_login1Lock = QDBusUnixFileDescriptor();
    if (m_portalHandle.path().isEmpty())
        return;
    QDBusMessage close = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                                        m_portalHandle.path(),
                                                        QStringLiteral("org.freedesktop.portal.Request"),
                                                        QStringLiteral("Close"));
    // The answer is not awaited. Clearing the handle afterwards keeps a second release() from
    // closing the same request again.
    QDBusConnection::sessionBus().asyncCall(close);
    m_portalHandle = QDBusObjectPath();
}
