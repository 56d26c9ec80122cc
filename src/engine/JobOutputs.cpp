#include "engine/JobOutputs.h"

#include "engine/FarmLease.h"
#include "engine/ManifestLog.h"
#include "engine/PendingLine.h"
#include "engine/WorkAreaSafety.h"
#include "media/ProxyOrigin.h"
#include "media/StopToken.h"
#include "media/StorageFailure.h"
#include "platform/NoFollow.h"
#include "platform/PlantedLinks.h"
#include "platform/SharedAccess.h"
#include "platform/StorageQuery.h"
#include "platform/SystemError.h"
#include "platform/UserName.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <variant>

using NoFollow::Kind;

namespace {

JobOutputs withState(JobOutputs::State state, const OutputLocations& out)
{
    JobOutputs outputs;
    outputs.state = state;
    outputs.out = out;
    return outputs;
}

JobOutputs busyWith(const OutputLocations& out, const ClaimSighting& claim)
{
    JobOutputs outputs = withState(JobOutputs::State::busy, out);
    outputs.busyClaim = claim;
    return outputs;
}

// Something of someone else's is where the job's files go.
JobOutputs failedWith(const OutputLocations& out, const QString& reason, const QString& detail)
{
    JobOutputs outputs = withState(JobOutputs::State::failed, out);
    outputs.failure = Failure{FailureKind::cannotWrite, reason, detail};
    return outputs;
}

JobOutputs cannotWrite(const OutputLocations& out, const QString& reason)
{
    const QString text = QStringLiteral("cannot write to %1: %2").arg(out.outDir, reason);
    return failedWith(out, text, text);
}

// Why what is at path keeps the job from using it (a link, or not the kind
// of thing the job puts there), or nothing when it is free or of that kind.
std::optional<JobOutputs> inTheWay(const OutputLocations& out, const QString& where, Kind wanted)
{
    const Kind kind = SharedAccess::kindOf(out.outDir, where);
    if (kind == Kind::missing || kind == wanted)
        return std::nullopt;
    if (kind == Kind::inaccessible)
        return cannotWrite(out, SystemError::text(errno));
    const QString name = QFileInfo(where).fileName();
    if (kind == Kind::link) {
        return failedWith(out, QStringLiteral("%1 is a symbolic link").arg(name),
                       QStringLiteral("%1 is a symbolic link. Frameloom writes, replaces and removes nothing through "
                                      "a link; move it away to encode this source.")
                           .arg(where));
    }
    const QString what = wanted == Kind::folder ? QStringLiteral("a folder") : QStringLiteral("a regular file");
    return failedWith(out, QStringLiteral("%1 is not %2").arg(name, what),
                   QStringLiteral("%1 is in the way: Frameloom keeps %2 there. Move it away to encode this source.")
                       .arg(where, what));
}

// A link that another user planted on the way to the output folder (one
// chosen in the window, say) would send the proxies where that user chose.
std::optional<JobOutputs> plantedLinkOnTheWay(const OutputLocations& out)
{
    const std::optional<PlantedLinks::Refusal> refusal = PlantedLinks::resolve(out.outDir).refusal;
    if (!refusal)
        return std::nullopt;
    return failedWith(out,
                      QStringLiteral("cannot write to %1: a link that %2 put in %3 is not followed")
                          .arg(out.outDir, UserName::of(refusal->owner), refusal->folder),
                      PlantedLinks::explanation(*refusal));
}

std::optional<JobOutputs> anythingInTheWay(const OutputLocations& out)
{
    const QString manifest = QDir(out.outDir).filePath(QStringLiteral("manifest.csv"));
    const std::pair<QString, Kind> names[] = {{out.finalOutput, Kind::file},
                                              {out.workArea, Kind::folder},
                                              {out.claimFile, Kind::file},
                                              {manifest, Kind::file}};
    for (const auto& [where, wanted] : names) {
        if (std::optional<JobOutputs> blocked = inTheWay(out, where, wanted))
            return blocked;
    }
    return std::nullopt;
}

// Opens the new work area at areaFd to the output folder's users with mode.
// A card's file system (FAT, exFAT) fixes the permissions at its mount and
// refuses the change, but lets everyone in already; anywhere else an area
// that stays private would turn the others away. Why it cannot be opened, or
// an empty text.
QString shareWorkArea(int areaFd, mode_t mode)
{
    if (::fchmod(areaFd, mode) == 0)
        return QString();
    const int error = errno;
    struct stat area {};
    if (::fstat(areaFd, &area) == 0 && (area.st_mode & mode & 0777) == (mode & 0777))
        return QString();
    return QStringLiteral("the work area's permissions cannot be set: %1").arg(SystemError::text(error));
}

// The work area, made as open as the output folder itself so that everyone
// who may work there can claim work; shared, it is sticky, so nobody removes
// or renames what another one put in it. Its group may write to it only when
// it is the folder's group, and a set-group-ID folder's area hands that group
// on to the claims. Why it cannot be made, or an empty text; an area that
// cannot be shared is removed again.
QString makeWorkArea(const OutputLocations& out)
{
    // Sources read side by side make it one at a time: an area made by one
    // and not yet opened up would otherwise hold another's claim already, and
    // so stay closed to the folder's other users.
    static std::mutex making;
    const std::lock_guard lock(making);
    const QString outDir = out.outDir;
    struct stat folder {};
    if (::stat(QFile::encodeName(outDir).constData(), &folder) != 0)
        return SystemError::text(errno);
    if (!SharedAccess::makeFolder(outDir, out.workArea, 0700))
        return errno == EEXIST ? QString() : SharedAccess::whyRefused(out.workArea, errno);
    const FileDescriptor area = NoFollow::open(outDir, out.workArea, O_RDONLY | O_DIRECTORY);
    if (!area.isOpen())
        return SystemError::text(errno);
    // Not opened up when something is in it already: a folder of the
    // runner's that someone renamed into its place, or the area with the
    // claim of another run of the runner's, who may go on as it is.
    if (!SharedAccess::isFreshFolder(area.get()))
        return QString();
    mode_t mode = folder.st_mode & 0777;
    if (!SharedAccess::takeFoldersGroup(area.get(), folder))
        mode &= ~mode_t(S_IWGRP);
    if (mode & (S_IWGRP | S_IWOTH))
        mode |= S_ISVTX;
    mode |= folder.st_mode & S_ISGID;
    const QString problem = shareWorkArea(area.get(), mode);
    if (!problem.isEmpty())
        NoFollow::removeEmptyFolder(outDir, out.workArea);
    return problem;
}

// The claim, in a work area made first when there is none; one whose last
// claim was just given up may go meanwhile. areaProblem says why the area
// could not be made, or must not be used.
WorkClaim takeClaim(const OutputLocations& out, QString& areaProblem)
{
    for (int attempt = 0;; ++attempt) {
        if (NoFollow::kindOf(out.outDir, out.workArea) == Kind::missing)
            areaProblem = makeWorkArea(out);
        if (areaProblem.isEmpty())
            areaProblem = WorkAreaSafety::problem(out.outDir, out.workArea);
        if (!areaProblem.isEmpty())
            return WorkClaim();
        WorkClaim claim = WorkClaim::take(out.outDir, out.claimFile);
        if (claim.state() != WorkClaim::State::failed || attempt == 3
            || NoFollow::kindOf(out.outDir, out.workArea) != Kind::missing)
            return claim;
    }
}

// The output folder just made beside the sources, as open as the folder of
// the sources, so that everyone who may write there can make proxies too.
// Not from a sticky folder: there (in a public place such as /tmp) nobody may
// touch what another one made, which a folder open to them would give up.
void openUpOutputFolder(const QString& outDir)
{
    struct stat sourceFolder {};
    const FileDescriptor made = NoFollow::open(outDir, outDir, O_RDONLY | O_DIRECTORY);
    if (made.isOpen() && SharedAccess::isFreshFolder(made.get())
        && ::stat(QFile::encodeName(QFileInfo(outDir).path()).constData(), &sourceFolder) == 0
        && !(sourceFolder.st_mode & S_ISVTX))
        SharedAccess::openUp(made.get(), sourceFolder);
}

enum class Existing { none, ours, another, notAProxy, unreadable };

// Whether a proxy is at the final name, and whose: knownOrigin when given,
// else it is asked. One that does not say whose it is counts as this
// source's: it was made by hand or by an earlier version, under the name this
// source was given. Anything else there is no proxy at all. Only a proxy that
// passed its checks is ever moved to that name (a failed one is kept aside,
// FailedProxy), so it is not read through again here. A proxy is no more
// readable than its source, so another user's may be one this user cannot
// read: whose it is cannot be told.
Existing existingProxy(const OutputLocations& out, const QString& sourcePath, bool shared,
                       const std::optional<ProxyOrigin::Facts>& known, const StopToken* stop)
{
    if (NoFollow::kindOf(out.outDir, out.finalOutput) != Kind::file)
        return Existing::none;
    const FileDescriptor readable = NoFollow::open(out.outDir, out.finalOutput, O_RDONLY | O_NONBLOCK);
    if (!readable.isOpen() && errno == EACCES)
        return Existing::unreadable;
    const ProxyOrigin::Facts facts = known ? *known : ProxyOrigin::inspect(out.finalOutput, stop);
    if (!facts.isProxy)
        return Existing::notAProxy;
    return !facts.origin || isOriginOf(*facts.origin, sourcePath, shared) ? Existing::ours : Existing::another;
}

// The name of the user who owns the file at path, not following a link.
QString ownerOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("another user");
    return UserName::of(info.st_uid);
}

// The source's own proxy is there already: with the settings it says it was
// made with (known when given, else it is asked).
JobOutputs alreadyDone(const OutputLocations& out, const std::optional<ProxyOrigin::Facts>& known,
                       const StopToken* stop)
{
    JobOutputs outputs = withState(JobOutputs::State::alreadyDone, out);
    outputs.madeWith = (known ? *known : ProxyOrigin::inspect(out.finalOutput, stop)).madeWith;
    return outputs;
}

// The paths of the video files beside the source and of every other source
// whose proxy shares the chosen folder.
QStringList sharingSources(const QFileInfo& sourceInfo, const OutputTarget& target)
{
    QStringList sources = target.sharingSources;
    const QDir folder = sourceInfo.dir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        sources.append(folder.filePath(name));
    return sources;
}

QString proxyNameFor(const QFileInfo& sourceInfo, const OutputTarget& target,
                     const std::optional<QString>& plainOrigin)
{
    if (target.isShared())
        return chooseSharedProxyFileName(sourceInfo.filePath(), sharingSources(sourceInfo, target), plainOrigin);
    return chooseProxyFileName(sourceInfo.fileName(), sourceInfo.dir().entryList(QDir::Files | QDir::Hidden),
                               plainOrigin);
}

// A line an earlier holder meant to log after moving its proxy into place,
// as content holds it. True when none is left to log.
bool finishLine(const QByteArray& content, const OutputLocations& out, const QString& source, bool proxyIsOurs,
                const StopToken* stop)
{
    const std::optional<QDateTime> madeAt = PendingLine::madeAt(content, QFileInfo(source).fileName(), out.proxyName());
    // Without the source's own proxy in place the move never happened, and no line is due.
    if (!madeAt || !proxyIsOurs)
        return true;
    const std::optional<QByteArray> line = PendingLine::remade(source, out.proxyName(), *madeAt, stop);
    return line && ManifestLog::appendUnlessPresent(out.outDir, *line, stop);
}

void finishPendingLine(WorkClaim& claim, const OutputLocations& out, const QString& source, bool proxyIsOurs,
                       const StopToken* stop)
{
    const QByteArray content = claim.pendingLine(PendingLine::longest + 1);
    if (!content.isEmpty() && finishLine(content, out, source, proxyIsOurs, stop))
        claim.clearPending();
}

// A regular file of one name, that no source of the folder may have as its
// proxy: a leftover of an earlier version rather than somebody's file.
bool isEarlierLeftover(const OutputLocations& out, const QString& where, const QStringList& siblings)
{
    const FileDescriptor file = NoFollow::open(out.outDir, where, O_RDONLY | O_NONBLOCK);
    if (!file.isOpen())
        return false;
    struct stat info {};
    const bool single = ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
    return single && !isProxyNameOfAny(QFileInfo(where).fileName(), siblings);
}

// What earlier versions kept beside the proxy: the claim with its pending
// line, the temporary file and the chunk folder. While an earlier version
// holds that claim, they are its work in progress, and what is seen of that
// claim is returned; what a source of the folder could have as its proxy, or
// a proxy of another source, is no leftover at all and is left alone.
std::optional<ClaimSighting> removeEarlierLayout(const OutputLocations& out, const QString& source, bool proxyIsOurs,
                                                 const QStringList& siblings, const StopToken* stop)
{
    const QString outDir = out.outDir;
    const QString sourceName = QFileInfo(source).fileName();
    const QString claim = out.earlierClaimFile;
    if (isEarlierLeftover(out, claim, siblings)) {
        FileDescriptor earlierClaim = NoFollow::open(outDir, claim, O_RDONLY | O_NONBLOCK);
        const bool opened = earlierClaim.isOpen();
        const bool free = opened && ::flock(earlierClaim.get(), LOCK_EX | LOCK_NB) == 0;
        const QByteArray content =
            free ? NoFollow::readAt(earlierClaim.get(), 0, PendingLine::longest + 1) : QByteArray();
        const bool line = PendingLine::madeAt(content, sourceName, out.proxyName()).has_value();
        if (free && (content.isEmpty() || line) && (!line || finishLine(content, out, source, proxyIsOurs, stop)))
            NoFollow::removeFile(outDir, claim);
        if (opened && !free)
            return ClaimSighting::of(claim, earlierClaim.get(), false);
        earlierClaim.close();
    }
    const QString tmp = out.tmpOutput;
    if (isEarlierLeftover(out, tmp, siblings)) {
        const std::optional<QString> origin = ProxyOrigin::read(tmp, stop);
        if (!origin || *origin == sourceName)
            NoFollow::removeFile(outDir, tmp);
    }
    if (NoFollow::kindOf(outDir, out.chunkFolder) == Kind::folder)
        NoFollow::removeTree(outDir, out.chunkFolder);
    return std::nullopt;
}

// Nobody holds the claim, so what is left of its work was cut short. The
// earlier version's claim, when one is at work on the proxy.
std::optional<ClaimSighting> removeLeftovers(const OutputLocations& out, const QString& source, bool proxyIsOurs,
                                             const QStringList& siblings, const StopToken* stop)
{
    WorkFolder::removeEarlier(out.outDir, out.workArea, out.workPrefix);
    return removeEarlierLayout(out, source, proxyIsOurs, siblings, stop);
}

// The names in the output folder, which is there: everything takeFor does after making it.
JobOutputs takeInFolder(const QString& source, const OutputTarget& target, const StopToken* stop, bool makeAgain);

} // namespace

JobOutputs JobOutputs::takeFor(const QString& source, const OutputTarget& target, const StopToken* stop,
                               bool makeAgain)
{
    const OutputLocations plain = OutputLocations::forSource(source, target.folder);
    const QString outDir = plain.outDir;
    if (std::optional<JobOutputs> blocked = inTheWay(plain, outDir, Kind::folder))
        return std::move(*blocked);
    if (std::optional<JobOutputs> refused = plantedLinkOnTheWay(plain))
        return std::move(*refused);
    const bool madeOutDir = ::mkdir(QFile::encodeName(outDir).constData(), 0755) == 0;
    if (madeOutDir)
        openUpOutputFolder(outDir);
    else if (errno != EEXIST)
        return cannotWrite(plain, SharedAccess::whyRefused(outDir, errno));
    // Nothing in it can be looked at otherwise; said here, not as a wrong kind of file.
    if (::access(QFile::encodeName(outDir).constData(), X_OK) != 0)
        return cannotWrite(plain, SystemError::text(errno));
    JobOutputs outputs = takeInFolder(source, target, stop, makeAgain);
    outputs.madeOutDir = madeOutDir;
    return outputs;
}

namespace {

JobOutputs takeInFolder(const QString& source, const OutputTarget& target, const StopToken* stop, bool makeAgain)
{
    const QFileInfo sourceInfo(source);
    const QString sourcePath = sourceInfo.filePath();
    const bool shared = target.isShared();
    const OutputLocations plain = OutputLocations::forSource(source, target.folder);
    const QString outDir = plain.outDir;
    // A second round when the proxy of today's name turned out to be another
    // source's after all: it was finished while this job waited for its claim.
    for (int round = 0; round < 2; ++round) {
        const bool plainExists = NoFollow::kindOf(outDir, plain.finalOutput) == Kind::file;
        const std::optional<ProxyOrigin::Facts> plainFacts =
            plainExists ? std::optional(ProxyOrigin::inspect(plain.finalOutput, stop)) : std::nullopt;
        const std::optional<QString> plainOrigin = plainFacts ? plainFacts->origin : std::nullopt;
        // Listed where a storage that stops answering cannot hold the run.
        const auto listed =
            StorageQuery::fileNames(sourceInfo.path(), [stop] { return stop && stop->stopRequested(); });
        if (std::holds_alternative<StorageQuery::Unanswered>(listed)) {
            JobOutputs outputs = withState(JobOutputs::State::failed, plain);
            outputs.failure = StorageFailure::notResponding(sourceInfo.path());
            return outputs;
        }
        const QStringList siblings = std::get<StorageQuery::Names>(listed).files;
        const OutputLocations out =
            OutputLocations::forProxyName(source, proxyNameFor(sourceInfo, target, plainOrigin), target.folder);
        if (std::optional<JobOutputs> blocked = anythingInTheWay(out))
            return std::move(*blocked);

        QString areaProblem;
        WorkClaim claim = takeClaim(out, areaProblem);
        if (claim.state() == WorkClaim::State::busy)
            return busyWith(out, claim.sighting());
        // A proxy that was already there when its name was chosen cannot have changed since.
        const bool isPlain = out.finalOutput == plain.finalOutput;
        const Existing existing =
            existingProxy(out, sourcePath, shared, isPlain && plainExists ? plainFacts : std::nullopt, stop);
        if (claim.state() == WorkClaim::State::refused) {
            const QString name = QFileInfo(out.claimFile).fileName();
            return failedWith(out, QStringLiteral("%1 is a hard link").arg(name),
                           QStringLiteral("%1 has more than one name (a hard link). Frameloom would write into the "
                                          "file it shares; remove it to encode this source.")
                               .arg(out.claimFile));
        }
        if (claim.state() == WorkClaim::State::failed) {
            // A read-only card whose proxies were made elsewhere.
            if (existing == Existing::ours && !makeAgain)
                return alreadyDone(out, isPlain && plainExists ? plainFacts : std::nullopt, stop);
            return cannotWrite(out, areaProblem.isEmpty() ? claim.problem() : areaProblem);
        }
        const bool proxyIsOurs = existing == Existing::ours;
        // A farm's plan holds the work between its processes.
        if (const std::optional<ClaimSighting> lease = FarmLease::living(out))
            return busyWith(out, *lease);
        if (const std::optional<ClaimSighting> earlier = removeLeftovers(out, source, proxyIsOurs, siblings, stop))
            return busyWith(out, *earlier);
        finishPendingLine(claim, out, source, proxyIsOurs, stop);
        if (existing == Existing::another) {
            if (isPlain)
                continue;
            return failedWith(out, QStringLiteral("%1 belongs to another source").arg(out.proxyName()),
                           QStringLiteral("%1 was made from another source; this one cannot be given a name of its "
                                          "own there.")
                               .arg(out.finalOutput));
        }
        if (existing == Existing::unreadable) {
            const QString owner = ownerOf(out.finalOutput);
            return failedWith(out, QStringLiteral("cannot read the proxy %1: it is %2's").arg(out.proxyName(), owner),
                           QStringLiteral("%1 was made by %2 and is no more readable than its source, so it cannot "
                                          "be told whether it is this source's proxy. It is left as it is; %2 can "
                                          "remove it to let you encode this source.")
                               .arg(out.finalOutput, owner));
        }
        if (existing == Existing::notAProxy) {
            return failedWith(out, QStringLiteral("a file that is not a proxy is in the way: %1").arg(out.proxyName()),
                           QStringLiteral("%1 is not a video Frameloom can read, so it is no proxy of this source. "
                                          "It is left as it is; move it away to encode this source.")
                               .arg(out.finalOutput));
        }
        if (existing == Existing::ours && !makeAgain)
            return alreadyDone(out, isPlain && plainExists ? plainFacts : std::nullopt, stop);

        JobOutputs outputs = withState(JobOutputs::State::ready, out);
        outputs.claim = std::move(claim);
        return outputs;
    }
    return withState(JobOutputs::State::busy, plain);
}

} // namespace
