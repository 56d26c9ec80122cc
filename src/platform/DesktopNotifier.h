#pragma once

#include <QString>

#include <functional>

// Desktop notifications through the freedesktop Notifications service on the
// session bus.
namespace DesktopNotifier {

// Shows a notification from Frameloom, with the desktop's notification sound.
// Asynchronous and silent: it never waits for the service, and no service, a
// refusal or an error simply means no notification. When onClick is given,
// clicking the notification (its default action, offered as actionTitle)
// calls it, on this thread, until the notification is closed.
void notify(const QString& summary, const QString& body, const std::function<void()>& onClick = {},
            const QString& actionTitle = QString());

// Whether a click on the notification with this id would be handled: the
// server's answer with the id has come in, and the notification is open.
// Tests wait for it before they click, as a user cannot click sooner.
bool awaitsClick(uint id);

} // namespace DesktopNotifier
