/*
 * Builds each record as a QJsonObject and passes it to line(), which makes it one line of bytes.
 * Records share the fields "event" and "time", and eventLine adds what the kind of event calls
 * for. QJsonObject keeps its keys sorted, so fields come out in alphabetical order, not in the
 * order of the inserts here. Nothing is printed or kept between calls.
 */
#include "cli/JsonLines.h"

#include "cli/ReportText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

QString eventName(JobEvent::Kind kind)
{
    switch (kind) {
    case JobEvent::Kind::queued:
        return u"queued"_s;
    case JobEvent::Kind::probing:
        return u"probing"_s;
    case JobEvent::Kind::encoding:
        return u"encoding"_s;
    case JobEvent::Kind::progress:
        return u"progress"_s;
    case JobEvent::Kind::done:
        return u"done"_s;
    // Both are "skipped" to a reader of the stream; the "kind" field that eventLine adds tells
    // them apart.
    case JobEvent::Kind::skipped:
    case JobEvent::Kind::heldElsewhere:
        return u"skipped"_s;
    case JobEvent::Kind::failed:
        return u"failed"_s;
    case JobEvent::Kind::stopped:
        return u"stopped"_s;
    case JobEvent::Kind::waiting:
        return u"waiting"_s;
    }
    return QString();
}

// ISO 8601 with the local zone's offset, to the millisecond.
QString timeText(const QDateTime& time)
{
    // Qt writes no offset for a plain local time. Converting it to a fixed offset keeps the same
    // instant and makes the text end in one, such as +02:00.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QByteArray line(const QJsonObject& object)
{
    // Compact output has no line breaks of its own, and one inside a string is escaped, so the
    // line feed added here is the only one in the record.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

namespace JsonLines {

QByteArray eventLine(const JobEvent& event)
{
    const ProxyJob& job = event.job;
    QJsonObject object{{u"event"_s, eventName(event.kind)},
                       {u"time"_s, timeText(event.time)},
                       {u"source"_s, job.sourcePath}};
    // Adds to the three common fields. Queued, waiting, probing, encoding and stopped events fall
    // to the default and carry just those three.
    switch (event.kind) {
    case JobEvent::Kind::progress:
        object.insert(u"progress"_s, job.progress);
        // The key is there even when the time is unknown, with null as its value, so a reader need
        // not test for a missing field.
        object.insert(u"eta_seconds"_s, job.etaSeconds ? QJsonValue(*job.etaSeconds) : QJsonValue());
        break;
    case JobEvent::Kind::done:
        object.insert(u"proxy"_s, job.proxyPath ? QJsonValue(*job.proxyPath) : QJsonValue());
        object.insert(u"notes"_s, QJsonArray::fromStringList(job.notes));
        break;
    case JobEvent::Kind::skipped:
        // The reason is for people; the kind stays the same whatever the window calls it.
        object.insert(u"kind"_s, u"already-done"_s);
        object.insert(u"reason"_s, job.status.label());
        object.insert(u"proxy"_s, job.proxyPath ? QJsonValue(*job.proxyPath) : QJsonValue());
        break;
    case JobEvent::Kind::heldElsewhere:
        object.insert(u"kind"_s, u"held-elsewhere"_s);
        object.insert(u"reason"_s, u"held by another process"_s);
        // Null here, so that both sorts of skipped event have the same fields.
        object.insert(u"proxy"_s, QJsonValue());
        break;
    case JobEvent::Kind::failed:
        // A failed job with no recorded kind is reported as toolFailed, so the field always names
        // a kind.
        object.insert(u"kind"_s, FailureKinds::name(job.failureKind.value_or(FailureKind::toolFailed)));
        object.insert(u"reason"_s, job.status.reason());
        // Unlike the proxy, a missing detail becomes an empty string and not null.
        object.insert(u"detail"_s, job.errorDetail.value_or(QString()));
        object.insert(u"notes"_s, QJsonArray::fromStringList(job.notes));
        break;
    default:
        break;
    }
    return line(object);
}

QByteArray summaryLine(const RunSummary& summary, const QDateTime& time)
{
    // The casts give the counts one integer type that QJsonValue takes, whatever type they are
    // held in. The text comes from the function that plain output uses too, so both word the
    // result alike.
    return line({{u"event"_s, u"summary"_s},
                 {u"time"_s, timeText(time)},
                 {u"done"_s, static_cast<qint64>(summary.counts.done)},
                 {u"failed"_s, static_cast<qint64>(summary.counts.failed)},
                 {u"stopped"_s, static_cast<qint64>(summary.stopped)},
                 {u"text"_s, ReportText::summaryLine(summary.counts, summary.stopped)},
                 {u"exit_status"_s, summary.exitStatus},
                 {u"problems"_s, QJsonArray::fromStringList(summary.problems)}});
}

QByteArray errorLine(int exitStatus, const QString& text, const QDateTime& time)
{
    return line({{u"event"_s, u"error"_s}, {u"time"_s, timeText(time)}, {u"exit_status"_s, exitStatus},
                 {u"text"_s, text}});
}

QByteArray warningLine(const QString& text, const QDateTime& time)
{
    return line({{u"event"_s, u"warning"_s}, {u"time"_s, timeText(time)}, {u"text"_s, text}});
}

QByteArray sourceLine(const QString& sourcePath, const QDateTime& time)
{
    return line({{u"event"_s, u"source"_s}, {u"time"_s, timeText(time)}, {u"source"_s, sourcePath}});
}

QByteArray farmLine(const QString& event, const QJsonObject& fields, const QDateTime& time)
{
    QJsonObject object{{u"event"_s, event}, {u"time"_s, timeText(time)}};
    // Inserted after the fixed fields: a field named "event" or "time" would replace the one set
    // above.
    for (auto field = fields.begin(); field != fields.end(); ++field)
        object.insert(field.key(), field.value());
    return line(object);
}

} // namespace JsonLines
