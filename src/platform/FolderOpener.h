#pragma once

#include <QUrl>

#include <functional>

// Opens a folder, or a file, with the desktop's default handler, xdg-open.
namespace FolderOpener {

// Runs xdg-open on folder and returns at once. When it cannot be started, or
// ends in failure (as it does with no file manager to hand it to: "no method
// available"), calls failed, on this thread.
void open(const QUrl& folder, const std::function<void()>& failed);

} // namespace FolderOpener
