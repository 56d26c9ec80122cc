#pragma once

#include <QString>

// An output folder a run made and left holding nothing goes again at the
// run's end, and its work area with it when that is the runner's own and
// empty. Only empty folders are removed (rmdir), so whatever another program
// put into either meanwhile stays, and the folder with it.
namespace EmptyOutputFolder {

void remove(const QString& outDir, const QString& workArea);

} // namespace EmptyOutputFolder
