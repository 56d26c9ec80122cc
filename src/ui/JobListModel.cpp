/*
 * Presents the engine's jobs without copying them: each row is read from the engine when asked
 * for. The model's own state is the count of each file name and a timer for each encoding job,
 * both kept in step by the engine's signals. Inserting and removing come as pairs, the first
 * signal opening the change and the second closing it, and names are counted only after the
 * closing, since that may report rows as changed.
 */
#include "ui/JobListModel.h"

#include "engine/BurnInEngine.h"
#include "ui/JobRowText.h"

#include <utility>

JobListModel::JobListModel(BurnInEngine* engine, QObject* parent)
    : QAbstractListModel(parent)
    , m_engine(engine)
{
    // Jobs already in the engine send no insert signal to this model, so their names are counted
    // here; no row needs reporting yet.
    for (const ProxyJob& job : engine->jobs())
        ++m_nameCounts[job.sourceName()];

    connect(engine, &BurnInEngine::jobsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(engine, &BurnInEngine::jobsInserted, this, [this](int first, int last) {
        endInsertRows();
        for (int row = first; row <= last; ++row)
            countName(job(row).sourceName(), 1);
    });
    connect(engine, &BurnInEngine::jobsAboutToBeRemoved, this, [this](int first, int last) {
        for (int row = first; row <= last; ++row) {
            // The names must be noted while the jobs still exist: once they are removed, the same
            // row numbers belong to other jobs or to none.
            m_removedNames.append(job(row).sourceName());
            m_encodingSince.remove(job(row).id);
        }
        beginRemoveRows(QModelIndex(), first, last);
    });
    connect(engine, &BurnInEngine::jobsRemoved, this, [this] {
        endRemoveRows();
        // The exchange empties the member as it hands over the names, so the next removal starts
        // with a fresh list.
        for (const QString& name : std::exchange(m_removedNames, {}))
            countName(name, -1);
    });
    connect(engine, &BurnInEngine::jobStatusChanged, this, &JobListModel::statusChanged);
    connect(engine, &BurnInEngine::jobChanged, this, &JobListModel::jobChanged);
}

int JobListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_engine->jobs().size());
}

QVariant JobListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const ProxyJob& shown = job(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shown.sourceName();
    case Qt::AccessibleDescriptionRole:
        return shown.status.label();
    case JobIdRole:
        return QVariant::fromValue(shown.id);
    // StatusRole and FolderRole end here too: they carry no value and serve only to say in
    // dataChanged what kind of change it was.
    default:
        return QVariant();
    }
}

const ProxyJob& JobListModel::job(int row) const
{
    return m_engine->jobs().at(row);
}

JobRowContext JobListModel::context(int row) const
{
    const ProxyJob& shown = job(row);
    JobRowContext context;
    if (m_nameCounts.value(shown.sourceName()) > 1)
        context.folder = JobRowText::folderText(shown);
    const auto since = m_encodingSince.constFind(shown.id);
    // Milliseconds to seconds: 2500 becomes 2.5. Without a timer the context keeps its default.
    if (since != m_encodingSince.cend())
        context.encodingSeconds = since->elapsed() / 1000.0;
    return context;
}

void JobListModel::countName(const QString& name, int step)
{
    int& count = m_nameCounts[name];
    const bool hadNamesake = count > 1;
    count += step;
    const bool hasNamesake = count > 1;
    // count refers into the hash and is invalid once the entry is removed, so both comparisons are
    // made before this.
    if (count <= 0)
        m_nameCounts.remove(name);
    // Only crossing between one and two matters. Going from 1 to 2 reports both rows, so the older
    // one gains its folder too; going from 2 to 3 changes nothing shown.
    if (hadNamesake == hasNamesake)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        if (job(row).sourceName() == name)
            emit dataChanged(index(row), index(row), {FolderRole});
    }
}

void JobListModel::timeEncoding(const ProxyJob& job)
{
    if (job.status.state() != JobStatus::State::encoding) {
        // Dropping the timer when the job leaves encoding lets a later encoding of the same job
        // count from zero.
        m_encodingSince.remove(job.id);
        return;
    }
    // Measured from the first report that shows progress: probing and the
    // encoder's start take time that says nothing about its rate.
    if (job.progress > 0.0 && !m_encodingSince.contains(job.id))
        m_encodingSince[job.id].start();
}

void JobListModel::statusChanged(int row)
{
    // Another status may take another height: the row is laid out again.
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::AccessibleDescriptionRole, StatusRole});
}

void JobListModel::jobChanged(int row)
{
    // Comes before the signal, so that a listener asking for context() in answer already finds the
    // timer up to date.
    timeEncoding(job(row));
    const QModelIndex changed = index(row);
    // Without a list of roles this means that anything in the row may have changed.
    emit dataChanged(changed, changed);
}
