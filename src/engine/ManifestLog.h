#pragma once

#include "media/ProbedMetadata.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

// "manifest.csv" in every output folder: one line per probed source, only
// ever appended to. The line building is pure; append() does the writing.
namespace ManifestLog {

enum class Outcome { done, encodeFailed, metadataFailed };

// The header with its line feed, written once into a new log.
QString headerLine();

// A value as a field: unchanged, unless it holds a comma, a double quote, a
// carriage return or a line feed; then it is enclosed in double quotes with
// its double quotes doubled, so it can neither shift columns nor forge lines.
QString field(const QString& value);

// The word of the status column.
QString outcomeText(Outcome outcome);

// One data line with its line feed. meta is absent for a metadata failure,
// whose metadata fields stay empty.
QString dataLine(const QString& sourceFileName, const std::optional<ProbedMetadata>& meta, Outcome outcome,
                 const QDateTime& processedAt);

// Appends the line for source to outDir/manifest.csv, creating the log with
// its header when it does not exist. Never fails towards the caller: a line
// that cannot be written is missing from the log.
void append(const QUrl& outDir, const QUrl& source, const std::optional<ProbedMetadata>& meta, Outcome outcome);

} // namespace ManifestLog
