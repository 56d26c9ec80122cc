/*
 * Decides through ownership of a bus name which launch runs the window. claim exports this object,
 * then asks for the name; a launch that finds the name taken withdraws its object and calls the
 * owner instead. In the owner, such calls arrive at the slots, which turn them into signals for
 * the window. The destructor gives the name back, but only if claim obtained it.
 */
#include "platform/SessionInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

// How long a later launch waits for the owner's reply, in milliseconds.
const int handOverTimeoutMs = 5000;

QStringList uriStrings(const QList<QUrl>& urls)
{
    QStringList uris;
    for (const QUrl& url : urls)
        uris.append(url.toString(QUrl::FullyEncoded));
    return uris;
}

// Without urls this calls Activate, otherwise Open with the urls as its first argument. An error
// reply and a timeout both give false, so false does not prove that the owner ignored the call.
bool handOver(QDBusConnection& bus, const QList<QUrl>& urls)
{
    const QString interface = QStringLiteral("org.freedesktop.Application");
    QDBusMessage call = urls.isEmpty()
        ? QDBusMessage::createMethodCall(SessionInstance::serviceName, SessionInstance::objectPath, interface,
                                         QStringLiteral("Activate"))
        : QDBusMessage::createMethodCall(SessionInstance::serviceName, SessionInstance::objectPath, interface,
                                         QStringLiteral("Open"));
    if (!urls.isEmpty())
        call << uriStrings(urls);
    // Both methods take the platform data as their last argument, so it is added after the uris.
    call << QVariantMap();
    const QDBusMessage reply = bus.call(call, QDBus::Block, handOverTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

const QString SessionInstance::serviceName = QStringLiteral("io.github.tovarin.Frameloom");
const QString SessionInstance::objectPath = QStringLiteral("/io/github/tovarin/Frameloom");

SessionInstance::SessionInstance(QObject* parent)
    : QObject(parent)
{
}

SessionInstance::~SessionInstance()
{
    // A launch that did not get the name has nothing of its own to withdraw here.
    if (!m_isRegistered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name goes first, so that callers do not find it owned with no object behind it.
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
}

SessionInstance::Role SessionInstance::claim(const QList<QUrl>& urls)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no session to share a window in.
    if (!bus.isConnected())
        return Role::first;
    // The object first, so a call that comes in as soon as the name is ours finds it.
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots))
        return Role::first;
    // Without queueing, a launch that comes second is told so at once instead of inheriting the
    // name later, and the owner cannot be replaced while it runs.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registered = bus.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_isRegistered = true;
        return Role::first;
    }
    bus.unregisterObject(objectPath);
    // An invalid reply means that the bus did not answer the request, so no owner is known and
    // this launch runs on its own.
    if (!registered.isValid())
        return Role::first;
    return handOver(bus, urls) ? Role::handedOver : Role::unanswered;
}

// Slots are exported under their own names and argument types, so renaming this one or changing
// its parameters would change the bus method that handOver calls.
void SessionInstance::Activate(const QVariantMap& platformData)
{
    Q_UNUSED(platformData);
    emit activationRequested();
}

void SessionInstance::Open(const QStringList& uris, const QVariantMap& platformData)
{
    Q_UNUSED(platformData);
    QList<QUrl> urls;
    for (const QString& uri : uris)
        urls.append(QUrl(uri));
    // The reply to the caller goes out when this slot returns. Receivers connected directly run
    // before that and use up part of the time a later launch waits.
    emit activationRequested();
    emit openRequested(urls);
}

void SessionInstance::ActivateAction(const QString& name, const QVariantList& parameters,
                                     const QVariantMap& platformData)
{
    Q_UNUSED(parameters);
    Q_UNUSED(platformData);
    // Replaces the normal empty reply with an error, so the caller learns that nothing was done.
    sendErrorReply(QDBusError::NotSupported, QStringLiteral("Frameloom has no action named ") + name);
}
