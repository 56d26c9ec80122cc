/*
 * Finds the folders by passing over the job list with up to three filters, each tried only when
 * the one before it found nothing. The resulting list is all that lineText() and toolTip() need;
 * they look at no jobs.
 */
#include "ui/ExportFolders.h"

#include "engine/OutputLocations.h"

#include <QFileInfo>
#include <QSet>

#include <functional>

namespace {

// For a waiting job, its selection or its place in runJobs decides; any other job counts until it
// is finished, whatever its selection.
bool isTaken(const ProxyJob& job, const QSet<QUuid>& runJobs)
{
    return job.status.isWaiting() ? job.isSelected || runJobs.contains(job.id) : !job.status.isFinished();
}

// The proxy folders of the jobs that pass, in queue order, each once.
QStringList foldersOf(const QList<ProxyJob>& jobs, const std::function<bool(const ProxyJob&)>& passes)
{
    QStringList folders;
    QSet<QString> seenSourceFolders;
    for (const ProxyJob& job : jobs) {
        if (!passes(job))
            continue;
        // Sources of one folder share their proxy folder: worked out once per folder.
        const QString sourceFolder = QFileInfo(job.sourcePath).path();
        // Checked after the filter, so a job that fails it does not hide a later one from the same
        // folder. For passing jobs /a/x.mov, /b/y.mov and /a/z.mov, forSource() runs for the first
        // two only.
        if (seenSourceFolders.contains(sourceFolder))
            continue;
        seenSourceFolders.insert(sourceFolder);
        folders.append(OutputLocations::forSource(job.sourcePath).outDir);
    }
    return folders;
}

} // namespace

namespace ExportFolders {

QStringList of(const QList<ProxyJob>& jobs, const QSet<QUuid>& runJobs, const std::optional<QString>& chosenFolder)
{
    if (chosenFolder)
        return {*chosenFolder};
    QStringList folders = foldersOf(jobs, [&runJobs](const ProxyJob& job) { return isTaken(job, runJobs); });
    if (folders.isEmpty())
        folders = foldersOf(jobs, [](const ProxyJob& job) { return job.status.isDoneOrSkipped(); });
    if (folders.isEmpty())
        folders = foldersOf(jobs, [](const ProxyJob&) { return true; });
    return folders;
}

QString lineText(const QStringList& folders)
{
    // An empty list falls through to the count and reads "0 folders".
    if (folders.size() == 1)
        return folders.first();
    return QStringLiteral("%1 folders").arg(folders.size());
}

QString toolTip(const QStringList& folders)
{
    if (folders.size() < 2)
        return QString();
    return folders.join(QLatin1Char('\n'));
}

} // namespace ExportFolders
