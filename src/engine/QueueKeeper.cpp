/*
 * Stores the engine's unfinished jobs as a small JSON document and reads them back. Each
 * jobsChanged signal reaches scheduleWrite, which posts at most one pending write to the event
 * loop; that write rebuilds the whole document and touches the disk only if the bytes differ from
 * those last committed. In the other direction, kept parses the file and applyChoices carries the
 * stored flags over to jobs already in the engine.
 */
#include "engine/QueueKeeper.h"

#include "engine/BurnInEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace {

const int formatVersion = 1;
// Far more than a queue of thousands of files takes; anything larger is not ours.
const qint64 largestFile = 16 * 1024 * 1024;

// QJsonObject orders its keys, so equal job lists give equal bytes, which the comparison in write
// relies on.
QByteArray documentOf(const QList<KeptJob>& jobs)
{
    QJsonArray array;
    for (const KeptJob& job : jobs) {
        array.append(QJsonObject{{QStringLiteral("path"), job.sourcePath},
                                 {QStringLiteral("ticked"), job.isSelected},
                                 {QStringLiteral("burnIn"), job.burnInEnabled}});
    }
    const QJsonObject root{{QStringLiteral("version"), formatVersion}, {QStringLiteral("jobs"), array}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<KeptJob> jobOf(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue ticked = object.value(QStringLiteral("ticked"));
    const QJsonValue burnIn = object.value(QStringLiteral("burnIn"));
    // An entry counts whole or not at all: a value that is no object becomes an empty one here and
    // fails these type checks.
    if (!path.isString() || !QDir::isAbsolutePath(path.toString()) || !ticked.isBool() || !burnIn.isBool())
        return std::nullopt;
    return KeptJob{path.toString(), ticked.toBool(), burnIn.toBool()};
}

} // namespace

QueueKeeper::QueueKeeper(BurnInEngine* engine, const QString& file, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_file(file)
{
    connect(m_engine, &BurnInEngine::jobsChanged, this, &QueueKeeper::scheduleWrite);
}

QueueKeeper::~QueueKeeper()
{
    // A queued call is dropped once its receiver is destroyed, so the pending write runs directly,
    // while the engine still exists.
    if (m_writePending)
        write();
}

QString QueueKeeper::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/queue.json");
}

QList<KeptJob> QueueKeeper::kept() const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Asking for one byte past the limit reveals an oversized file without loading all of it:
    // 16777217 bytes read means too large.
    const QByteArray bytes = file.read(largestFile + 1);
    if (bytes.size() > largestFile)
        return {};
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // Malformed JSON or a missing version yields 0 here, so both end as an empty queue.
    if (root.value(QStringLiteral("version")).toInt() != formatVersion)
        return {};
    QList<KeptJob> jobs;
    for (const QJsonValue& value : root.value(QStringLiteral("jobs")).toArray()) {
        if (const std::optional<KeptJob> job = jobOf(value))
            jobs.append(*job);
    }
    return jobs;
}

QList<KeptJob> QueueKeeper::keepable(const BurnInEngine& engine)
{
    QList<KeptJob> jobs;
    for (const ProxyJob& job : engine.jobs()) {
        if (!job.status.isFinished())
            jobs.append({job.sourcePath, job.isSelected, job.burnInEnabled});
    }
    return jobs;
}

void QueueKeeper::applyChoices(BurnInEngine& engine, const QList<KeptJob>& kept)
{
    QHash<QString, KeptJob> bySource;
    for (const KeptJob& job : kept)
        bySource.insert(job.sourcePath, job);
    // Iterates over a copy, so toggling cannot disturb the loop.
    for (const ProxyJob& job : QList<ProxyJob>(engine.jobs())) {
        const auto found = bySource.constFind(job.sourcePath);
        if (found == bySource.cend() || !job.status.isWaiting())
            continue;
        // The engine call flips the flag, so it is made only on a difference; calling it for equal
        // values would invert the choice.
        if (job.isSelected != found->isSelected)
            engine.toggleSelected(job.id);
        if (job.burnInEnabled != found->burnInEnabled)
            engine.toggleBurnIn(job.id);
    }
}

void QueueKeeper::scheduleWrite()
{
    if (m_writePending)
        return;
    m_writePending = true;
    QMetaObject::invokeMethod(this, &QueueKeeper::write, Qt::QueuedConnection);
}

void QueueKeeper::write()
{
    // Cleared before any early return; left set, it would make scheduleWrite ignore all later
    // changes.
    m_writePending = false;
    const QByteArray document = documentOf(keepable(*m_engine));
    if (document == m_written)
        return;
    QDir().mkpath(QFileInfo(m_file).path());
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // The queue names the user's files: nobody else reads it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(document);
    // On failure the file keeps what it held, and the next change tries again.
    if (file.commit())
        m_written = document;
}
