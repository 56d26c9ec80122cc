#pragma once

#include <QString>

// Whether a job may put its claim and work in an output folder's work area
// that is already there. Its owner can always remove what is in it, as the
// output folder's owner can; anyone else who may write to it could too,
// unless it is sticky, and would then take claims away from the runs that
// hold them. So an area that others may write to must be sticky: one of the
// runner's own is made so, one of another user's is not used.
namespace WorkAreaSafety {

// Why the work area at area (in outDir) must not be used, or an empty text.
// It is judged by the folder opened, not by its name.
QString problem(const QString& outDir, const QString& area);

} // namespace WorkAreaSafety
