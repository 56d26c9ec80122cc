#pragma once

#include "engine/ProxyJob.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Where the proxies of the coming or current run go, as "Exporting to:" says:
// the paths of those folders.
namespace ExportFolders {

// The chosen output folder when there is one. Otherwise the proxy folders of
// the jobs the run takes (being worked on, or waiting and either selected or
// among runJobs, those of the run in progress), in queue order, each once;
// when it takes none, those of the finished proxies (done or already done);
// when there are none either, those of every job.
QStringList of(const QList<ProxyJob>& jobs, const QSet<QUuid>& runJobs, const std::optional<QString>& chosenFolder);

// The one folder's path, or how many folders there are ("3 folders").
QString lineText(const QStringList& folders);
// Every folder's path, one a line, when there are several; empty otherwise.
QString toolTip(const QStringList& folders);

} // namespace ExportFolders
