/*
 * Broadcasts the state of the taskbar entry as a signal on the session bus. Both public calls go
 * through update, which names the entry and sends a map of properties; without a bus they do
 * nothing.
 */
#include "platform/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace {

void update(const QVariantMap& properties)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/io/github/tovarin/Frameloom"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    // The entry is named by the desktop file it was started from.
    signal << QStringLiteral("application://frameloom.desktop") << properties;
    // A signal has no reply, so nothing here tells whether a dock took it up.
    bus.send(signal);
}

} // namespace

namespace LauncherEntry {

// With progress 0.5 and count 0 the bar shows half and the number is hidden. The count travels as
// a 64-bit integer, the type the interface gives it.
void showProgress(double progress, int count)
{
    update({
        {QStringLiteral("progress"), progress},
        {QStringLiteral("progress-visible"), true},
        {QStringLiteral("count"), QVariant::fromValue(qint64(count))},
        {QStringLiteral("count-visible"), count > 0},
    });
}

void clear()
{
    // Hiding both is enough: their last values need not be reset, as showProgress sends values and
    // visibility together.
    update({
        {QStringLiteral("progress-visible"), false},
        {QStringLiteral("count-visible"), false},
    });
}

} // namespace LauncherEntry
