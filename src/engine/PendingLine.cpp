/*
 * Reads the moment out of a pending log line and builds the finished line anew from the source.
 * madeAt accepts a line only if its two names, its status and its time stand exactly where and as
 * ManifestLog would write them; the columns between are not checked. remade then takes that moment
 * and probes the source for the rest.
 */
#include "engine/PendingLine.h"

#include "engine/ManifestLog.h"
#include "engine/TimecodeInRange.h"
#include "media/MetadataProbe.h"

#include <QFileInfo>

#include <variant>

namespace PendingLine {

namespace {

// The processed_at field: an internet date-time in UTC to the second.
constexpr qsizetype timeSize = 20;

} // namespace

std::optional<QDateTime> madeAt(const QByteArray& content, const QString& sourceName, const QString& proxyName)
{
    const QByteArray start =
        (ManifestLog::textField(sourceName) + u',' + ManifestLog::textField(proxyName) + u',').toUtf8();
    const QByteArray end =
        ',' + ManifestLog::field(ManifestLog::outcomeText(ManifestLog::Outcome::done)).toUtf8() + ',';
    // The minimum length keeps start and end from sharing a comma, and guarantees that the cuts of
    // timeSize + 1 below stay within the content.
    if (content.size() > longest || content.count('\n') != 1 || !content.endsWith('\n')
        || content.size() < start.size() + end.size() + timeSize + 1 || !content.startsWith(start))
        return std::nullopt;
    const QByteArray time = content.right(timeSize + 1).chopped(1);
    if (!content.chopped(timeSize + 1).endsWith(end))
        return std::nullopt;
    // Read back to the same text: nothing but the form this program writes.
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
    // ISO parsing accepts more than one spelling of a moment, so the text is compared with what
    // the parsed time would be written as in UTC.
    if (!at.isValid() || at.toUTC().toString(Qt::ISODate).toLatin1() != time)
        return std::nullopt;
    return at;
}

std::optional<QByteArray> remade(const QString& source, const QString& proxyName, const QDateTime& madeAt,
                                 const StopToken* stop)
{
    const MetadataProbe::Result probed = MetadataProbe::probe(source, stop);
    const ProbedMetadata* read = std::get_if<ProbedMetadata>(&probed);
    if (!read)
        return std::nullopt;
    // The probed result is const, so the range check gets a copy. In this function madeAt is the
    // parameter, not the function above.
    ProbedMetadata meta = *read;
    TimecodeInRange::keep(meta);
    return ManifestLog::dataLine(QFileInfo(source).fileName(), proxyName, meta, ManifestLog::Outcome::done, madeAt)
        .toUtf8();
}

} // namespace PendingLine
