#include "engine/JobOutputs.h"

#include "engine/ManifestLog.h"
#include "media/ProxyOrigin.h"
#include "platform/NoFollow.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <utility>

using NoFollow::Kind;

namespace {

JobOutputs withState(JobOutputs::State state, const OutputLocations& out)
{
    JobOutputs outputs;
    outputs.state = state;
    outputs.out = out;
    return outputs;
}

JobOutputs failure(const OutputLocations& out, const QString& reason, const QString& detail)
{
    JobOutputs outputs = withState(JobOutputs::State::failed, out);
    outputs.reason = reason;
    outputs.detail = detail;
    return outputs;
}

QString path(const QUrl& url)
{
    return url.toLocalFile();
}

// The output folder cannot be made, or nothing can be written in it.
JobOutputs cannotWrite(const OutputLocations& out, const QString& reason)
{
    const QString text = QStringLiteral("cannot write to %1: %2").arg(path(out.outDir), reason);
    return failure(out, text, text);
}

// Why what is at path keeps the job from using it (a link, or not the kind
// of thing the job puts there), or nothing when it is free or of that kind.
std::optional<JobOutputs> inTheWay(const OutputLocations& out, const QString& where, Kind wanted)
{
    const Kind kind = NoFollow::kindOf(path(out.outDir), where);
    if (kind == Kind::missing || kind == wanted)
        return std::nullopt;
    const QString name = QFileInfo(where).fileName();
    if (kind == Kind::link) {
        return failure(out, QStringLiteral("%1 is a symbolic link").arg(name),
                       QStringLiteral("%1 is a symbolic link. Frameloom writes, replaces and removes nothing through "
                                      "a link; move it away to encode this source.")
                           .arg(where));
    }
    const QString what = wanted == Kind::folder ? QStringLiteral("a folder") : QStringLiteral("a regular file");
    return failure(out, QStringLiteral("%1 is not %2").arg(name, what),
                   QStringLiteral("%1 is in the way: Frameloom keeps %2 there. Move it away to encode this source.")
                       .arg(where, what));
}

std::optional<JobOutputs> anythingInTheWay(const OutputLocations& out)
{
    const QString manifest = QDir(path(out.outDir)).filePath(QStringLiteral("manifest.csv"));
    const std::pair<QString, Kind> names[] = {{path(out.finalOutput), Kind::file}, {path(out.tmpOutput), Kind::file},
                                              {path(out.chunkFolder), Kind::folder}, {path(out.claimFile), Kind::file},
                                              {manifest, Kind::file}};
    for (const auto& [where, wanted] : names) {
        if (std::optional<JobOutputs> blocked = inTheWay(out, where, wanted))
            return blocked;
    }
    return std::nullopt;
}

enum class Existing { none, ours, another };

// Whether a proxy is at the final name, and whose: knownOrigin when given,
// else it is asked. One that does not say whose it is counts as this
// source's: it was made by hand or by an earlier version, under the name this
// source was given.
Existing existingProxy(const OutputLocations& out, const QString& sourceName,
                       const std::optional<QString>* knownOrigin, const StopToken* stop)
{
    if (NoFollow::kindOf(path(out.outDir), path(out.finalOutput)) != Kind::file)
        return Existing::none;
    const std::optional<QString> origin = knownOrigin ? *knownOrigin : ProxyOrigin::read(path(out.finalOutput), stop);
    return !origin || *origin == sourceName ? Existing::ours : Existing::another;
}

// A line an earlier holder meant to log after moving its proxy into place.
void finishPendingLine(WorkClaim& claim, const OutputLocations& out, const StopToken* stop)
{
    const QByteArray line = claim.pendingLine();
    if (line.isEmpty())
        return;
    // Without the proxy the move never happened, and the line is not due.
    const bool moved = NoFollow::kindOf(path(out.outDir), path(out.finalOutput)) == Kind::file;
    if (!moved || ManifestLog::appendUnlessPresent(path(out.outDir), line, stop))
        claim.clearPending();
}

} // namespace

JobOutputs JobOutputs::takeFor(const QUrl& source, const StopToken* stop)
{
    const QFileInfo sourceInfo(source.toLocalFile());
    const QString sourceName = sourceInfo.fileName();
    const OutputLocations plain = OutputLocations::forSource(source);
    const QString outDir = path(plain.outDir);
    if (std::optional<JobOutputs> blocked = inTheWay(plain, outDir, Kind::folder))
        return std::move(*blocked);
    if (::mkdir(QFile::encodeName(outDir).constData(), 0755) != 0 && errno != EEXIST) {
        return cannotWrite(plain, SystemError::text(errno));
    }

    // A second round when the proxy of today's name turned out to be another
    // source's after all: it was finished while this job waited for its claim.
    for (int round = 0; round < 2; ++round) {
        const bool plainExists = NoFollow::kindOf(outDir, path(plain.finalOutput)) == Kind::file;
        const std::optional<QString> plainOrigin =
            plainExists ? ProxyOrigin::read(path(plain.finalOutput), stop) : std::nullopt;
        const QStringList siblings = sourceInfo.dir().entryList(QDir::Files | QDir::Hidden);
        const OutputLocations out =
            OutputLocations::forProxyName(source, chooseProxyFileName(sourceName, siblings, plainOrigin));
        if (std::optional<JobOutputs> blocked = anythingInTheWay(out))
            return std::move(*blocked);

        WorkClaim claim = WorkClaim::take(outDir, path(out.claimFile));
        if (claim.state() == WorkClaim::State::busy)
            return withState(State::busy, out);
        // A proxy that was already there when its name was chosen cannot have changed since.
        const bool isPlain = out.finalOutput == plain.finalOutput;
        const Existing existing = existingProxy(out, sourceName, isPlain && plainExists ? &plainOrigin : nullptr, stop);
        if (claim.state() == WorkClaim::State::failed) {
            // A read-only card whose proxies were made elsewhere.
            if (existing == Existing::ours)
                return withState(State::alreadyDone, out);
            return cannotWrite(out, claim.problem());
        }
        finishPendingLine(claim, out, stop);
        if (existing == Existing::another) {
            if (isPlain)
                continue;
            return failure(out, QStringLiteral("%1 belongs to another source").arg(out.proxyName()),
                           QStringLiteral("%1 was made from another source; this one cannot be given a name of its "
                                          "own there.")
                               .arg(path(out.finalOutput)));
        }
        if (existing == Existing::ours)
            return withState(State::alreadyDone, out);

        // Nobody holds their claim, so they are leftovers of a run that was cut short.
        NoFollow::removeFile(outDir, path(out.tmpOutput));
        NoFollow::removeTree(outDir, path(out.chunkFolder));
        JobOutputs outputs = withState(State::ready, out);
        outputs.claim = std::move(claim);
        return outputs;
    }
    return withState(State::busy, plain);
}
