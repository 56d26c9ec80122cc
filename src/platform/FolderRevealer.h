#pragma once

#include <QUrl>

// Shows a folder in the desktop's file manager. The outcome is not reported.
namespace FolderRevealer {

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session
// bus) to show folder, whether or not it exists yet; when no file manager
// answers, opens the folder, or its nearest existing parent, with the
// desktop's default handler. Returns at once.
void reveal(const QUrl& folder);

// folder when it exists, otherwise its nearest existing parent.
QUrl nearestExistingFolder(const QUrl& folder);

} // namespace FolderRevealer
