#include "engine/ManifestLog.h"

#include "engine/OutputLocations.h"
#include "media/DecimalText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace ManifestLog {

QString headerLine()
{
    return QStringLiteral("source_filename,proxy_filename,source_timecode,frame_rate,duration_seconds,"
                          "audio_channels,file_date,status,processed_at\n");
}

QString field(const QString& value)
{
    static const QString specialCharacters = QStringLiteral(",\"\r\n");
    const bool needsQuotes = std::any_of(value.cbegin(), value.cend(),
                                         [](QChar c) { return specialCharacters.contains(c); });
    if (!needsQuotes)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::done:
        return QStringLiteral("done");
    case Outcome::encodeFailed:
        return QStringLiteral("failed: encode error");
    case Outcome::metadataFailed:
        return QStringLiteral("failed: metadata");
    }
    return QString();
}

QString dataLine(const QString& sourceFileName, const std::optional<ProbedMetadata>& meta, Outcome outcome,
                 const QDateTime& processedAt)
{
    QStringList fields{sourceFileName, proxyFileName(sourceFileName)};
    if (meta) {
        fields << meta->tc << meta->rate << DecimalText::shortest(meta->duration) << QString::number(meta->audioCount)
               << meta->fileDate;
    } else {
        fields << QString() << QString() << QString() << QString() << QString();
    }
    fields << outcomeText(outcome) << processedAt.toUTC().toString(Qt::ISODate);
    for (QString& value : fields)
        value = field(value);
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

namespace {

void writeHeader(const QString& path)
{
    // Atomically: a log is either absent or starts with its whole header.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(headerLine().toUtf8());
    file.commit();
}

} // namespace

void append(const QUrl& outDir, const QUrl& source, const std::optional<ProbedMetadata>& meta, Outcome outcome)
{
    const QString path = QDir(outDir.toLocalFile()).filePath(QStringLiteral("manifest.csv"));
    // Checked for every line, so a log deleted between two jobs comes back with its header.
    if (!QFileInfo::exists(path))
        writeHeader(path);

    const QString line = dataLine(QFileInfo(source.toLocalFile()).fileName(), meta, outcome,
                                  QDateTime::currentDateTimeUtc());
    // ExistingOnly: a log whose header could not be written gets no headless lines either.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return;
    file.write(line.toUtf8());
    file.close();
}

} // namespace ManifestLog
