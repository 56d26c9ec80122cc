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
// calls it, on this thread, until the notification is closed. shown, when
// given, is called with the notification's id once the server has answered
// with it, on this thread.
void notify(const QString& summary, const QString& body, const std::function<void()>& onClick = {},
            const QString& actionTitle = QString(), const std::function<void(uint)>& shown = {});

// Takes the notification with this id off the screen (CloseNotification).
// Asynchronous and silent, like notify; one already closed stays closed.
void withdraw(uint id);

// Whether a click on the notification with this id would be handled: the
// server's answer with the id has come in, and the notification is open.
// Tests wait for it before they click, as a user cannot click sooner.
bool awaitsClick(uint id);

} // namespace DesktopNotifier
