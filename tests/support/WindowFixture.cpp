/*
 * Shows the real main view over a temporary folder and brings its engine into the states a test
 * asks for. enqueue() makes the named files, adds them one at a time and finds the new jobs by
 * their place at the end of the list. It, setStatus() and setRunning() finish with settle(), so
 * the view has had turns of the event loop before the test looks at it.
 */
#include "WindowFixture.h"

#include "EngineStates.h"

#include "ui/JobListView.h"
#include "ui/JobRowWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

WindowFixture::WindowFixture(const QString& folderTemplate)
    : m_dir(folderTemplate.isEmpty() ? QTemporaryDir() : QTemporaryDir(folderTemplate))
    , m_view(std::make_unique<ContentView>(&m_engine, &m_runner, &m_helpState))
{
    m_view->show();
    m_view->activateWindow();
    if (!QTest::qWaitForWindowActive(m_view.get()))
        qWarning("The main view did not become the active window");
}

void WindowFixture::makeFiles(const QStringList& names) const
{
    for (const QString& name : names) {
        // "card/" makes just a folder, while "card/a.mov" makes the folder and then an empty file
        // in it.
        if (name.endsWith('/')) {
            QDir().mkpath(path(name));
            continue;
        }
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly))
            qWarning("Cannot make the file %s", qPrintable(path(name)));
    }
}

QList<QUuid> WindowFixture::enqueue(const QStringList& names)
{
    makeFiles(names);
    // Jobs from earlier calls are left out: with 2 jobs before and 3 added, the ids come from
    // positions 2 to 4.
    const qsizetype first = engine().jobs().size();
    for (const QString& name : names)
        engine().enqueue({url(name)});
    settle();
    QList<QUuid> ids;
    for (qsizetype i = first; i < engine().jobs().size(); ++i)
        ids.append(engine().jobs().at(i).id);
    return ids;
}

void WindowFixture::setStatus(const QUuid& jobId, const JobStatus& status, double progress,
                              std::optional<double> etaSeconds)
{
    EngineStates::setJobStatus(engine(), jobId, status, progress, etaSeconds);
    settle();
}

void WindowFixture::setRunning(bool running)
{
    EngineStates::setRunning(engine(), running);
    settle();
}

bool WindowFixture::isShown(const QString& objectName) const
{
    const QWidget* widget = find<QWidget>(objectName);
    return widget && widget->isVisibleTo(m_view.get());
}

JobListView* WindowFixture::listView() const
{
    return find<JobListView>(QStringLiteral("jobListView"));
}

JobRowWidget* WindowFixture::row(const QUuid& jobId) const
{
    for (JobRowWidget* row : listView()->rowWidgets()) {
        if (row->jobId() == jobId)
            return row;
    }
    return nullptr;
}

bool WindowFixture::waitForSearches()
{
    const bool searched = QTest::qWaitFor([this] { return !m_view->isSearching(); }, 60000);
    settle();
    return searched;
}

void WindowFixture::settle()
{
    // Handling one event can post another, so a single turn may not be enough. Deferred deletions
    // are sent by hand because processEvents() does not deliver them here.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
