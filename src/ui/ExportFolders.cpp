/*
 * Works out which proxy folders to name and how to word them. One function tries ever wider
 * choices of jobs until some folder turns up, each time through the same collector with another
 * test; the two text functions only format the list handed to them. Nothing is stored, so the
 * texts agree when both get the same list.
 */
#include "ui/ExportFolders.h"

#include "engine/OutputLocations.h"

#include <QSet>

#include <functional>

namespace {

// Selection matters only while a job waits; once it has left the queue and is not finished, it
// counts even if deselected.
bool isTaken(const ProxyJob& job)
{
    return job.status.isWaiting() ? job.isSelected : !job.status.isFinished();
}

// The proxy folders of the jobs that pass, in queue order, each once.
QList<QUrl> foldersOf(const QList<ProxyJob>& jobs, const std::function<bool(const ProxyJob&)>& passes)
{
    QList<QUrl> folders;
    QSet<QString> seenSourceFolders;
    for (const ProxyJob& job : jobs) {
        if (!passes(job))
            continue;
        // Sources of one folder share their proxy folder: worked out once per folder.
        const QString sourceFolder = job.sourceURL.adjusted(QUrl::RemoveFilename).path();
        // For /a/x.mov, /a/y.mov and /b/z.mov the second is skipped here, so two folders come
        // back.
        if (seenSourceFolders.contains(sourceFolder))
            continue;
        seenSourceFolders.insert(sourceFolder);
        folders.append(OutputLocations::forSource(job.sourceURL).outDir);
    }
    return folders;
}

} // namespace

namespace ExportFolders {

QList<QUrl> of(const QList<ProxyJob>& jobs, const std::optional<QUrl>& chosenFolder)
{
    if (chosenFolder)
        return {*chosenFolder};
    QList<QUrl> folders = foldersOf(jobs, isTaken);
    if (folders.isEmpty())
        folders = foldersOf(jobs, [](const ProxyJob& job) { return job.status.isDoneOrSkipped(); });
    if (folders.isEmpty())
        folders = foldersOf(jobs, [](const ProxyJob&) { return true; });
    return folders;
}

QString lineText(const QList<QUrl>& folders)
{
    if (folders.size() == 1)
        return folders.first().toLocalFile();
    // An empty list ends up here too and reads "0 folders".
    return QStringLiteral("%1 folders").arg(folders.size());
}

QString toolTip(const QList<QUrl>& folders)
{
    if (folders.size() < 2)
        return QString();
    QStringList paths;
    for (const QUrl& folder : folders)
        paths.append(folder.toLocalFile());
    return paths.join(QLatin1Char('\n'));
}

} // namespace ExportFolders
