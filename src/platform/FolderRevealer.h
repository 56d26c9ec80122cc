#pragma once

#include <QUrl>

#include <functional>

// Shows a folder in the desktop's file manager.
namespace FolderRevealer {

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session
// bus) to show folder, whether or not it exists yet; when no file manager
// answers, opens the folder, or its nearest existing parent, with the
// desktop's default handler (FolderOpener); when that fails too, calls
// nothingOpened, on this thread. Returns at once.
void reveal(const QUrl& folder, const std::function<void()>& nothingOpened = {});

// folder when it exists, otherwise its nearest existing parent.
QUrl nearestExistingFolder(const QUrl& folder);

} // namespace FolderRevealer
