/*
 * Checks from both ends how a queue outlives the program. The engine tests change a queue through
 * apply(), let a QueueKeeper write its store file, and compare what a second keeper reads back
 * with the list keptAfter() states on its own. The window test hands a kept list to the view and
 * compares the engine's jobs and the notice with what should come back. A keeper writes once
 * posted events are delivered or when it is destroyed, so one of the two has to happen before the
 * file is read.
 */
#include "EngineStates.h"
#include "TestEnvironment.h"
#include "WindowFixture.h"

#include "engine/BurnInEngine.h"
#include "engine/QueueKeeper.h"
#include "ui/ContentView.h"
#include "ui/NoticeBanner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using KeptJobs = QList<KeptJob>;
Q_DECLARE_METATYPE(KeptJobs)

namespace QTest {

// QCOMPARE calls this to print both lists when they differ, one entry per job in queue order, such
// as "/v/a.mov ticked plain; ".
template <>
char* toString(const KeptJobs& jobs)
{
    QByteArray text;
    for (const KeptJob& job : jobs)
        text += job.sourcePath.toUtf8() + (job.isSelected ? " ticked" : " unticked")
            + (job.burnInEnabled ? " burn-in; " : " plain; ");
    // QTest frees the returned text with delete[], so it has to be a copy of its own and not a
    // pointer into the local byte array.
    return qstrdup(text.constData());
}

} // namespace QTest

namespace {

// The changes a user or a run makes to a queue of four files, a to d.
enum class Change { none, untickB, burnInOffC, encodeA, finishD, failD, removeB };

// The kept jobs of a to d after one change, in queue order.
KeptJobs keptAfter(Change change, const QString& folder)
{
    // Spells a path just as QTemporaryDir::filePath() does, folder, slash, name, because the kept
    // paths are compared as text.
    const auto at = [&folder](const char* name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    // The two flags are isSelected and burnInEnabled. Both are on for a newly added file, so each
    // case below only has to state its difference.
    KeptJobs jobs{{at("a.mov"), true, true}, {at("b.mov"), true, true}, {at("c.mov"), true, true},
                  {at("d.mov"), true, true}};
    switch (change) {
    // A job still being encoded is kept like one that waits: if the program ends now, the encode
    // has to start again.
    case Change::none:
    case Change::encodeA:
        break;
    case Change::untickB:
        jobs[1].isSelected = false;
        break;
    case Change::burnInOffC:
        jobs[2].burnInEnabled = false;
        break;
    // A job that has ended leaves the kept list, whether it succeeded or failed.
    case Change::finishD:
    case Change::failD:
        jobs.removeLast();
        break;
    case Change::removeB:
        jobs.removeAt(1);
        break;
    }
    return jobs;
}

// Carries out on a real engine what keptAfter() describes. The indices 0 to 3 stand for a to d,
// which holds only if the four were added in that order and nothing was removed before.
void apply(Change change, BurnInEngine& engine)
{
    const auto id = [&engine](int index) { return engine.jobs().at(index).id; };
    switch (change) {
    case Change::none:
        break;
    case Change::untickB:
        engine.toggleSelected(id(1));
        break;
    case Change::burnInOffC:
        engine.toggleBurnIn(id(2));
        break;
    case Change::encodeA:
        // The status is set directly, so the test needs no encoder and no real video.
        EngineStates::setJobStatus(engine, id(0), JobStatus::encoding(), 0.4);
        break;
    case Change::finishD:
        EngineStates::setJobStatus(engine, id(3), JobStatus::done(), 1.0);
        break;
    case Change::failD:
        EngineStates::setJobStatus(engine, id(3), JobStatus::failed(QStringLiteral("encode error")), 0.0);
        break;
    case Change::removeB:
        engine.removeFromQueue(id(1));
        break;
    }
}

// The files stay empty: these tests queue them but never encode them. The function returns void
// because QVERIFY leaves it with a plain return on failure.
void makeFiles(const QTemporaryDir& folder, const QStringList& names)
{
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // The store file lies in a subfolder that a new temporary folder does not have yet, and open()
    // does not create folders.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A hidden banner counts as no notice, so the right text in a banner nobody sees still fails the
// comparison.
QString noticeText(const ContentView& view)
{
    return view.notice()->isVisible() ? view.notice()->text() : QString();
}

} // namespace

// The queue kept in a file of its own as it changes, and restored at launch.
class KeptQueueTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before every test and every data row. Replacing the pointers deletes the
    // earlier folders, so no store file carries over from one row to the next.
    void init()
    {
        m_store = std::make_unique<QTemporaryDir>();
        m_sources = std::make_unique<QTemporaryDir>();
    }

    // The file holds every job without a proxy yet, with its choices, as
    // soon as the event loop turns after the change: a crash after that
    // loses nothing.
    void theFileFollowsEachChange_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("added") << Change::none;
        QTest::newRow("unticked") << Change::untickB;
        QTest::newRow("burn-in off") << Change::burnInOffC;
        QTest::newRow("being encoded") << Change::encodeA;
        QTest::newRow("done") << Change::finishD;
        QTest::newRow("failed") << Change::failD;
        QTest::newRow("removed") << Change::removeB;
    }

    void theFileFollowsEachChange()
    {
        QFETCH(Change, change);
        makeFiles(*m_sources, {"a.mov", "b.mov", "c.mov", "d.mov"});
        BurnInEngine engine;
        // The keeper has to exist before the files are added, so that it is there to follow the
        // changes.
        QueueKeeper keeper(&engine, storeFile());
        for (const char* name : {"a.mov", "b.mov", "c.mov", "d.mov"})
            engine.enqueuePaths({m_sources->filePath(name)});
        // Delivers what is queued for the event loop without running the loop, which is enough for
        // the keeper to write.
        QCoreApplication::sendPostedEvents();
        // Checks the starting state first, so that a difference found later comes from the change
        // alone.
        QCOMPARE(QueueKeeper(&engine, storeFile()).kept(), keptAfter(Change::none, m_sources->path()));

        apply(change, engine);
        QCoreApplication::sendPostedEvents();
        // Another keeper, as the next launch has, reads it back.
        BurnInEngine next;
        // The new engine has no jobs, so the list can come only from the file. After removeB, for
        // example, it is a, c, d.
        QCOMPARE(QueueKeeper(&next, storeFile()).kept(), keptAfter(change, m_sources->path()));
    }

    // Quitting right after a change, before the event loop turns again.
    void aChangeStillPendingIsWrittenAtTheEnd()
    {
        makeFiles(*m_sources, {"a.mov"});
        BurnInEngine engine;
        {
            // The inner scope destroys the keeper while its write is still pending, since no event
            // is delivered in between. The engine is declared outside because the keeper works
            // with a pointer to it.
            QueueKeeper keeper(&engine, storeFile());
            engine.enqueuePaths({m_sources->filePath(QStringLiteral("a.mov"))});
        }
        QCOMPARE(QueueKeeper(&engine, storeFile()).kept(), (KeptJobs{{m_sources->filePath("a.mov"), true, true}}));
    }

    // The file names the user's files: it is theirs alone.
    void onlyItsOwnerCanReadTheFile()
    {
        makeFiles(*m_sources, {"a.mov"});
        BurnInEngine engine;
        QueueKeeper keeper(&engine, storeFile());
        engine.enqueuePaths({m_sources->filePath(QStringLiteral("a.mov"))});
        QCoreApplication::sendPostedEvents();
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(storeFile()).constData(), &status), 0);
        // The mask leaves only the permission bits; 0600 lets the owner read and write and gives
        // group and others nothing.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
    }

    // Whatever the file holds, only well-formed jobs come back.
    void aFileNotWrittenByTheKeeperGivesNoJobs_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("jobs");
        // The well-formed job. In rows that expect one job it is the one that must survive, even
        // behind a faulty neighbour.
        const QByteArray one = R"({"path":"/v/a.mov","ticked":true,"burnIn":false})";
        QTest::newRow("well formed") << QByteArray(R"({"version":1,"jobs":[)" + one + "]}") << 1;
        QTest::newRow("not JSON") << QByteArray("/v/a.mov\n") << 0;
        // Without the closing brackets the text is not a JSON document, so even the complete job
        // in it is not recovered.
        QTest::newRow("cut short") << QByteArray(R"({"version":1,"jobs":[)" + one) << 0;
        QTest::newRow("another version") << QByteArray(R"({"version":2,"jobs":[)" + one + "]}") << 0;
        // A faulty entry is dropped by itself; the reading goes on to the next one.
        QTest::newRow("relative path") << QByteArray(R"({"version":1,"jobs":[{"path":"a.mov","ticked":true,)"
                                                     R"("burnIn":true},)" + one + "]}")
                                       << 1;
        QTest::newRow("a choice missing")
            << QByteArray(R"({"version":1,"jobs":[{"path":"/v/b.mov","ticked":true},)" + one + "]}") << 1;
        // Spaces after the document are valid JSON, so only the size of over 17 MiB can be the
        // reason to turn this file down.
        QTest::newRow("far too large") << QByteArray(R"({"version":1,"jobs":[)" + one + "]}"
                                                     + QByteArray(17 * 1024 * 1024, ' '))
                                       << 0;
    }

    void aFileNotWrittenByTheKeeperGivesNoJobs()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, jobs);
        writeFile(storeFile(), content);
        BurnInEngine engine;
        const KeptJobs kept = QueueKeeper(&engine, storeFile()).kept();
        QCOMPARE(kept.size(), jobs);
        // The count alone would also pass if the faulty entry had survived in place of the good
        // one.
        if (jobs == 1)
            QCOMPARE(kept.first(), (KeptJob{QStringLiteral("/v/a.mov"), true, false}));
    }

    // At launch the window adds the kept jobs again with their choices, and
    // says how many came back and how many are gone.
    void theWindowRestoresTheKeptQueue_data()
    {
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QString>("notice");
        QTest::newRow("all there") << QStringList()
                                   << "3 files waiting from last time are back in the queue";
        QTest::newRow("one gone") << QStringList{"b.mov"}
                                  << "2 files waiting from last time are back in the queue; 1 could not be found "
                                     "again";
        QTest::newRow("all gone") << QStringList{"a.mov", "b.mov", "c.mov"}
                                  << "The 3 files waiting from last time could not be found again";
    }

    void theWindowRestoresTheKeptQueue()
    {
        QFETCH(QStringList, gone);
        QFETCH(QString, notice);
        WindowFixture window;
        window.makeFiles({"a.mov", "b.mov", "c.mov"});
        // The order c, a, b is not alphabetical and each file has its own pair of choices, so
        // sorting the files or falling back to the defaults would show.
        const KeptJobs kept{{window.path("c.mov"), false, true},
                            {window.path("a.mov"), true, false},
                            {window.path("b.mov"), false, false}};
        for (const QString& name : gone)
            QVERIFY(QFile::remove(window.path(name)));

        window.view().restoreQueue(kept);
        // The files are looked up in the background, so the queue and the notice are complete only
        // after this wait.
        QVERIFY(window.waitForSearches());
        KeptJobs restored;
        for (const ProxyJob& job : window.engine().jobs())
            restored.append({job.sourcePath, job.isSelected, job.burnInEnabled});
        KeptJobs expected;
        // Missing files drop out and the others keep their order: with b.mov gone, c and then a
        // remain.
        for (const KeptJob& job : kept) {
            if (!gone.contains(QFileInfo(job.sourcePath).fileName()))
                expected.append(job);
        }
        QCOMPARE(restored, expected);
        QCOMPARE(noticeText(window.view()), notice);
    }

private:
    // Nothing here creates the subfolder: writeFile() does so for its own test, and in the others
    // the keeper has to.
    QString storeFile() const { return m_store->filePath(QStringLiteral("Frameloom/queue.json")); }

    std::unique_ptr<QTemporaryDir> m_store;
    std::unique_ptr<QTemporaryDir> m_sources;
};

int main(int argc, char** argv)
{
    // Runs before the application object and the tests exist, so before either can read any
    // settings.
    isolateTestSettings();
    QApplication app(argc, argv);
    KeptQueueTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keptqueue.moc"
