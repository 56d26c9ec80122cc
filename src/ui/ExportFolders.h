#pragma once

#include "engine/ProxyJob.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Where the proxies of the coming or current run go, as "Exporting to:" says.
namespace ExportFolders {

// The chosen output folder when there is one. Otherwise the proxy folders of
// the jobs the run takes (being worked on, or waiting and selected), in queue
// order, each once; when it takes none, those of the finished proxies (done
// or already done); when there are none either, those of every job.
QList<QUrl> of(const QList<ProxyJob>& jobs, const std::optional<QUrl>& chosenFolder);

// The one folder's path, or how many folders there are ("3 folders").
QString lineText(const QList<QUrl>& folders);
// Every folder's path, one a line, when there are several; empty otherwise.
QString toolTip(const QList<QUrl>& folders);

} // namespace ExportFolders
