#pragma once

#include <QString>

// Moves a finished file to its final name in one step, never replacing
// anything there: the final name never holds a half-written file, and what
// somebody put there meanwhile (a file, a link) stays as it is. finalPath lies
// in outputFolder, and no symbolic link on the way from outputFolder is
// followed; finishedPath lies in the job's private work folder. Removes the
// finished file when the move fails. Returns why it failed, or an empty text.
QString moveIntoPlace(const QString& outputFolder, const QString& finishedPath, const QString& finalPath);
// The same, but what is at the final name (the proxy being made again) is
// replaced by the finished file in the same step: it stays until the new one
// is whole and takes its place.
QString moveOverInPlace(const QString& outputFolder, const QString& finishedPath, const QString& finalPath);
