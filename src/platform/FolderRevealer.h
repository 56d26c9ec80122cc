#pragma once

#include <QUrl>

#include <functional>

// Shows a folder in the desktop's file manager, or a file selected in its
// folder.
namespace FolderRevealer {

// Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session
// bus) to open the folder that holds file, with file selected in it. When no
// file manager answers, opens that folder, or its nearest existing parent,
// with the desktop's default handler (FolderOpener); when that fails too,
// calls nothingOpened, on this thread. Returns at once.
void showFile(const QUrl& file, const std::function<void()>& nothingOpened = {});

// The same for folder itself (ShowFolders), whether or not it exists yet.
void showFolder(const QUrl& folder, const std::function<void()>& nothingOpened = {});

// url when it is an existing folder, otherwise its nearest existing parent.
QUrl nearestExistingFolder(const QUrl& url);

} // namespace FolderRevealer
