#include "engine/SourceSearch.h"

#include "engine/NameOrder.h"
#include "media/SourceKind.h"
#include "media/SourceName.h"
#include "media/StopToken.h"
#include "platform/AbsolutePath.h"
#include "platform/FolderListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace SourceSearch {

namespace {

// A folder as the file system knows it, whatever path it is reached by.
using FolderIdentity = std::pair<dev_t, ino_t>;

struct Search {
    Depth depth;
    std::optional<QString> outputFolder;
    EnqueueOutcome& outcome;
    const StopToken* stop;
    // The folders looked into so far.
    std::set<FolderIdentity>& seen;

    // Asked for every folder's listing.
    ListingSession& session;

    bool isStopped() const { return stop && stop->stopRequested(); }
};

bool isVideoFile(const QString& path)
{
    return SourceName::isVideoFileName(QFileInfo(path).fileName()) && !SourceKind::isAppleDouble(path);
}

// Folders a search through sub-folders leaves alone: Frameloom's own output
// and what the user does not see.
bool isPassedOver(const QDir& folder, const QString& name, const std::optional<QString>& outputFolder)
{
    return name.startsWith(u'.') || name == u"burnin_proxies"_s
        || (outputFolder && QDir::cleanPath(folder.filePath(name)) == *outputFolder);
}

void reportUnnamable(const QDir& folder, const QList<QByteArray>& names, EnqueueOutcome& outcome)
{
    for (const QByteArray& name : names) {
        ++outcome.unnamable;
        outcome.problems.append(u"%1: skipped, its name is not valid UTF-8"_s.arg(
            folder.filePath(QString::fromUtf8(name))));
    }
}

// Whether a folder was named by the user or found inside one.
enum class Reached { named, found };

// The video files of one folder in name order, and with depth subfolders
// those of its sub-folders after them, each folder's in name order. A
// sub-folder that goes while the tree is searched was never there; one the
// user named fails with its reason.
QStringList inFolder(const QString& path, const Search& search, Reached reached = Reached::found)
{
    if (search.isStopped())
        return {};
    const QDir folder(path);
    FolderListing listing = FolderListing::of(path, search.session);
    if (search.isStopped() || (listing.isGone && reached == Reached::found))
        return {};
    if (!listing.error.isEmpty()) {
        ++search.outcome.unlistable;
        search.outcome.problems.append(u"cannot list %1: %2"_s.arg(path, listing.error));
        return {};
    }
    // Only the first time a search meets a folder: a folder mounted a second
    // time inside the tree (a bind mount) would give every video in it twice.
    if (!search.seen.insert({listing.device, listing.inode}).second)
        return {};
    reportUnnamable(folder, listing.unnamable, search.outcome);
    // A folder with a video's name is taken as a source, to fail with its reason rather than vanish.
    for (const QString& name : std::as_const(listing.folders)) {
        if (SourceName::isVideoFileName(name))
            listing.files.append(name);
    }
    listing.folders.removeIf([](const QString& name) { return SourceName::isVideoFileName(name); });
    NameOrder::sort(listing.files);
    NameOrder::sort(listing.folders);
    QStringList found;
    for (const QString& name : listing.files) {
        if (isVideoFile(folder.filePath(name)))
            found.append(folder.filePath(name));
        else
            ++search.outcome.notVideo;
    }
    if (search.depth == Depth::subfolders) {
        for (const QString& name : listing.folders) {
            if (!isPassedOver(folder, name, search.outputFolder))
                found += inFolder(folder.filePath(name), search);
        }
    }
    return found;
}

// The video files a search through the sub-folders would find; what it
// leaves out is not counted.
QStringList inSubfolders(const QString& path, const Search& search)
{
    EnqueueOutcome ignored;
    std::set<FolderIdentity> seen = search.seen;
    const Search below{Depth::subfolders, search.outputFolder, ignored, search.stop, seen, search.session};
    FolderListing listing = FolderListing::of(path, search.session);
    NameOrder::sort(listing.folders);
    QStringList found;
    for (const QString& name : listing.folders) {
        if (!isPassedOver(QDir(path), name, search.outputFolder))
            found += inFolder(QDir(path).filePath(name), below);
    }
    return found;
}

} // namespace

Found find(const QStringList& paths, Depth depth, const std::optional<QString>& outputFolder, const StopToken* stop)
{
    EnqueueOutcome outcome;
    QStringList found;
    QList<Nested> nested;
    ListingSession session([stop] { return stop && stop->stopRequested(); });
    for (const QString& path : paths) {
        // Each item is a tree of its own: one named twice is counted as queued already.
        std::set<FolderIdentity> seen;
        const Search search{depth, outputFolder, outcome, stop, seen, session};
        if (search.isStopped())
            break;
        const QFileInfo info(path);
        if (!info.exists() && path.contains(QChar::ReplacementCharacter)) {
            // Its bytes were lost on the way to text, so it is found under no name.
            ++outcome.unnamable;
            outcome.problems.append(u"%1: skipped, its name is not valid UTF-8"_s.arg(path));
            continue;
        }
        if (!info.exists()) {
            ++outcome.missing;
            continue;
        }
        if (!info.isDir()) {
            if (isVideoFile(path))
                found.append(path);
            else
                ++outcome.notVideo;
            continue;
        }
        const QStringList own = inFolder(path, search, Reached::named);
        found += own;
        if (depth == Depth::ownFiles) {
            const QStringList below = inSubfolders(path, search);
            if (!below.isEmpty())
                nested.append({path, !own.isEmpty(), below});
        }
    }
    return {found, outcome, nested};
}

Found find(const QList<QUrl>& urls, Depth depth, const std::optional<QString>& outputFolder, const StopToken* stop)
{
    QStringList paths;
    int notLocal = 0;
    for (const QUrl& url : urls) {
        // A relative one (file:A001.MOV) lies in the working folder.
        if (url.isLocalFile())
            paths.append(AbsolutePath::of(url.toLocalFile()));
        else
            ++notLocal;
    }
    Found found = find(paths, depth, outputFolder, stop);
    found.outcome.missing += notLocal;
    return found;
}

} // namespace SourceSearch
