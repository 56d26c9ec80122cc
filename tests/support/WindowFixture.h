#pragma once

#include "engine/BurnInEngine.h"
#include "engine/JobStatus.h"
#include "engine/RunController.h"
#include "ui/ContentView.h"
#include "ui/HelpState.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

class JobListView;
class JobRowWidget;

// The real main view, shown, with its real engine, over a folder of empty
// source files that the test names.
class WindowFixture {
public:
    // folderTemplate names the source folder as QTemporaryDir does.
    explicit WindowFixture(const QString& folderTemplate = QString());

    ContentView& view() { return *m_view; }
    BurnInEngine& engine() { return m_engine; }
    RunController& runner() { return m_runner; }
    HelpState& helpState() { return m_helpState; }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
    // Makes empty files, and folders for names that end in '/'.
    void makeFiles(const QStringList& names) const;
    // Makes the files and hands them to the engine; the ids of the new jobs.
    QList<QUuid> enqueue(const QStringList& names);
    void setStatus(const QUuid& jobId, const JobStatus& status, double progress = 0.0,
                   std::optional<double> etaSeconds = std::nullopt);
    void setRunning(bool running);

    template <typename T>
    T* find(const QString& objectName) const
    {
        return m_view->findChild<T*>(objectName);
    }
    // Whether the named part would be seen: it and all its parents are shown.
    bool isShown(const QString& objectName) const;
    JobListView* listView() const;
    // The row of controls a job has while it is on screen, or null.
    JobRowWidget* row(const QUuid& jobId) const;

    // Lets queued calls, redraws and deferred deletions happen.
    static void settle();
    // Waits until the view has searched every drop and added what it found,
    // then settles; false when it is still searching after a minute.
    bool waitForSearches();

private:
    QTemporaryDir m_dir;
    HelpState m_helpState;
    BurnInEngine m_engine;
    RunController m_runner{&m_engine};
    std::unique_ptr<ContentView> m_view;
};
