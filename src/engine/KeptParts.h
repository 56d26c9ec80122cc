#pragma once

#include "engine/OutputLocations.h"
#include "media/EncodePlan.h"
#include "media/SourceIdentity.h"

#include <QByteArray>
#include <QList>
#include <QString>

class StopToken;

// The finished picture chunks of a job that was stopped, kept for the next
// run in the output folder's work area: a folder named the work prefix and
// "kept", private to the user who made it, beside the claim that guards it,
// so that only the claim's holder ever keeps or takes them. The folder holds
// the parts under their plan names and a binding: a digest of the source as
// it was (device, inode, size, modification and status change times), of
// the settings and of every chunk of the plan. A part is moved in only once
// its encode finished and was checked, in one rename, so nothing half
// written is ever in it. Each call blocks its thread.
namespace KeptParts {

// The digest the parts of this plan of this source with these settings are kept under.
QByteArray binding(const SourceIdentity& source, const QString& settings, const EncodePlan& plan);

// Moves the plan's finished picture chunks (step indexes) from the job's
// work folder into the kept folder, in place of anything kept before.
// Returns how many are kept.
qsizetype keep(const OutputLocations& out, const QByteArray& binding, const EncodePlan& plan,
               const QList<qsizetype>& finished);

// Moves the kept parts bound to binding back into the plan's work folder,
// at their steps' output paths, each one only if it still holds its
// chunk's frames. Returns the indexes of the steps they finish. The kept
// folder goes in any case: parts of another source, settings or plan, or
// whose frames are wrong, are removed.
QList<qsizetype> take(const OutputLocations& out, const QByteArray& binding, const EncodePlan& plan,
                      const StopToken* stop);

// Removes what is kept for out's proxy, if anything.
void discard(const OutputLocations& out);
// The same for the proxy at proxyPath of the source at sourcePath.
void discardFor(const QString& sourcePath, const QString& proxyPath);

} // namespace KeptParts
