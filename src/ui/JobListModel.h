#pragma once

#include "engine/JobStatus.h"
#include "engine/ProxyJob.h"

#include "ui/JobRowWidget.h"

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QHash>
#include <QUuid>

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
        // Reported as changed when a job gains or loses a namesake.
        FolderRole,
    };

    explicit JobListModel(BurnInEngine* engine, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const ProxyJob& job(int row) const;
    // What the row shows beside the job: its folder while another source has
    // the same name, and how long it has been encoding.
    JobRowContext context(int row) const;

private:
    void statusChanged(int row);
    void jobChanged(int row);
    void timeEncoding(const ProxyJob& job);
    // Counts a name in (step 1) or out (-1); rows of a name that gains or
    // loses its namesake are reported changed.
    void countName(const QString& name, int step);

    BurnInEngine* m_engine;
    // How many jobs have each file name.
    QHash<QString, int> m_nameCounts;
    QStringList m_removedNames;
    // Since when each encoding job has reported progress.
    QHash<QUuid, QElapsedTimer> m_encodingSince;
};
