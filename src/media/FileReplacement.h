#pragma once

#include <QString>

// Moves a finished file to its final name in one step, replacing any file
// there: the final name never holds a half-written file and is never left
// empty-handed by a move that fails. Both names lie in outputFolder, and no
// symbolic link on the way is followed. Removes the finished file when the
// move fails. Returns why it failed, or an empty text.
QString moveIntoPlace(const QString& outputFolder, const QString& finishedPath, const QString& finalPath);
