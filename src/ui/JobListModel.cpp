#include "ui/JobListModel.h"

#include "engine/BurnInEngine.h"

JobListModel::JobListModel(BurnInEngine* engine, QObject* parent)
    : QAbstractListModel(parent)
    , m_engine(engine)
{
    for (const ProxyJob& job : engine->jobs())
        m_shownStates.append(job.status.state());

    connect(engine, &BurnInEngine::jobsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(engine, &BurnInEngine::jobsInserted, this, [this](int first, int last) {
        for (int row = first; row <= last; ++row)
            m_shownStates.insert(row, job(row).status.state());
        endInsertRows();
    });
    connect(engine, &BurnInEngine::jobsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(engine, &BurnInEngine::jobsRemoved, this, [this](int first, int last) {
        m_shownStates.remove(first, last - first + 1);
        endRemoveRows();
    });
    connect(engine, &BurnInEngine::jobChanged, this, &JobListModel::jobChanged);
}

int JobListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_engine->jobs().size());
}

QVariant JobListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const ProxyJob& shown = job(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shown.sourceURL.fileName();
    case Qt::AccessibleDescriptionRole:
        return shown.status.label();
    case JobIdRole:
        return QVariant::fromValue(shown.id);
    default:
        return QVariant();
    }
}

const ProxyJob& JobListModel::job(int row) const
{
    return m_engine->jobs().at(row);
}

void JobListModel::jobChanged(int row)
{
    const JobStatus::State state = job(row).status.state();
    const QModelIndex changed = index(row);
    if (state == m_shownStates[row]) {
        emit dataChanged(changed, changed);
        return;
    }
    m_shownStates[row] = state;
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::AccessibleDescriptionRole, StatusRole});
}
