#pragma once

#include <QString>

// Desktop notifications through the freedesktop Notifications service on the
// session bus.
namespace DesktopNotifier {

// Shows a notification from Frameloom, with the desktop's notification sound.
// Asynchronous and silent: it never waits for the service, and no service, a
// refusal or an error simply means no notification.
void notify(const QString& summary, const QString& body);

} // namespace DesktopNotifier
