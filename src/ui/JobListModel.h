#pragma once

#include "engine/JobStatus.h"
#include "engine/ProxyJob.h"

#include <QAbstractListModel>

class BurnInEngine;

// The engine's job list as a list model: one row per job, in queue order.
// Rows follow the engine's fine-grained signals, so a change to one job
// touches only that job's row.
class JobListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        JobIdRole = Qt::UserRole,
        // Reported as changed when a job moves to another status.
        StatusRole,
    };

    explicit JobListModel(BurnInEngine* engine, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const ProxyJob& job(int row) const;

private:
    void jobChanged(int row);

    BurnInEngine* m_engine;
    // The status each row last reported, to tell a status change from a
    // progress report.
    QList<JobStatus::State> m_shownStates;
};
