/*
 * Checks that searching dropped files and folders on another thread gives the engine the same jobs
 * as enqueuing them directly, and keeps its promises about order, cancelling and going away
 * mid-search. The tests make real files in a temporary folder, pass their addresses to a
 * SearchQueue built on a BurnInEngine, and turn the event loop until the callback has recorded an
 * outcome. They then compare the recorded outcomes with the engine's job list. Long searches come
 * from one folder tree shared by the tests, and endless ones from storage that does not answer
 * until released.
 */
#include "FolderTree.h"
#include "StuckStorage.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/SearchQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Lets a depth be a column of test data and come back through QFETCH, which carry values as
// QVariant. It has to stand at global scope, ahead of the first use of the type in a QVariant.
Q_DECLARE_METATYPE(SourceSearch::Depth)

namespace QTest {

// QCOMPARE calls this to print both outcomes when they differ. QTest frees the returned text with
// delete[], so it has to come from qstrdup and not point into a temporary.
template <>
char* toString(const EnqueueOutcome& outcome)
{
    // The folder names go in last, so a percent sign in a path is not taken for a placeholder by a
    // later arg().
    const QString text = QStringLiteral("added %1, not video %2, already queued %3, missing %4, in sub-folders %5 of %6")
                             .arg(outcome.added)
                             .arg(outcome.notVideo)
                             .arg(outcome.alreadyQueued)
                             .arg(outcome.missing)
                             .arg(outcome.inSubfolders)
                             .arg(outcome.foldersWithNestedVideos.join(QStringLiteral(", ")));
    return qstrdup(text.toUtf8().constData());
}

} // namespace QTest

namespace {

// A folder of named empty files, with the folders their names hold.
class Sources {
public:
    explicit Sources(const QStringList& names = {})
    {
        for (const QString& name : names) {
            // Opening a file for writing does not create its folders, so they come first:
            // "Card/Sub/C002.MOV" needs Card/Sub.
            QDir().mkpath(QFileInfo(path(name)).path());
            QFile file(path(name));
            if (!file.open(QIODevice::WriteOnly))
                qWarning("Cannot make %s", qPrintable(path(name)));
        }
    }

    // The name need not exist: tests use this for "gone.mov" to get the path of a file that was
    // never made.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Names with a scheme are addresses as they stand.
    QUrl url(const QString& name) const
    {
        return name.contains(QStringLiteral("://")) ? QUrl(name) : QUrl::fromLocalFile(path(name));
    }
    QList<QUrl> urls(const QStringList& names) const
    {
        QList<QUrl> urls;
        for (const QString& name : names)
            urls.append(url(name));
        return urls;
    }

private:
    // Deletes the folder and its files when it goes, so a Sources object has to outlive the
    // searches that read from it.
    QTemporaryDir m_dir;
};

// Keeps the engine's job order, so comparing two of these lists checks order as well as content.
QStringList sourcesOf(const BurnInEngine& engine)
{
    QStringList sources;
    for (const ProxyJob& job : engine.jobs())
        sources.append(job.sourcePath);
    return sources;
}

// Made once: it takes a moment.
const FolderTree& folderTree()
{
    // Built at the first call and then shared by the tests, so no test may change it: expected
    // counts and clip lists depend on its content.
    static const FolderTree tree;
    return tree;
}

// What each search added, in the order they told it.
struct Outcomes {
    QList<EnqueueOutcome> told;

    // The callback holds a pointer to this object, which therefore must not be moved or destroyed
    // while a search can still report to it.
    SearchQueue::Added recorder()
    {
        return [this](const EnqueueOutcome& outcome) { told.append(outcome); };
    }
};

} // namespace

class SearchQueueTest : public QObject {
    Q_OBJECT

private slots:
    void addsWhatEnqueueAdds_data();
    void addsWhatEnqueueAdds();
    void dropsAreAddedInTheOrderTheyCame();
    void cancelledSearchAddsNothing();
    void stuckFolderHoldsNeitherTheMainThreadNorTheNextDrop();
    void queueGoingDuringASearchIsClean_data();
    void queueGoingDuringASearchIsClean();
};

void SearchQueueTest::addsWhatEnqueueAdds_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("queuedBefore");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<SourceSearch::Depth>("depth");
    // Names are listed out of alphabetical order, so files are not created in the order a sorted
    // listing would give.
    const QStringList card{"Card/B002.MOV", "Card/B001.mp4", "Card/notes.txt", "Card/Sub/C002.MOV", "Card/Sub/C001.MOV"};
    const QStringList nested{"Nested/DCIM/100/A002.MOV", "Nested/DCIM/100/A001.MOV", "Nested/PRIVATE/B001.MP4",
                             "Nested/readme.txt"};
    const auto own = SourceSearch::Depth::ownFiles;
    QTest::newRow("files") << QStringList{"A001.MOV", "A002.mxf", "notes.txt"} << QStringList()
                           << QStringList{"A001.MOV", "notes.txt", "A002.mxf"} << own;
    QTest::newRow("one file twice") << QStringList{"A001.MOV"} << QStringList() << QStringList{"A001.MOV", "A001.MOV"}
                                    << own;
    // B001.mp4 is met three times: queued beforehand, found inside Card, then dropped by itself.
    QTest::newRow("queued before, and again in a folder")
        << card << QStringList{"Card/B001.mp4"} << QStringList{"Card", "Card/B001.mp4"} << own;
    QTest::newRow("folder with sub-folders") << card << QStringList() << QStringList{"Card"} << own;
    QTest::newRow("folder through sub-folders") << card << QStringList() << QStringList{"Card"}
                                                << SourceSearch::Depth::subfolders;
    // This row creates no Card files, so "Card" is a missing folder dropped beside one that has
    // videos only further down.
    QTest::newRow("videos only in sub-folders") << nested << QStringList() << QStringList{"Nested", "Card"} << own;
    // The web address passes through url() unchanged, while "gone.mov" and "gone/" become local
    // paths with nothing behind them.
    QTest::newRow("missing, and no local file")
        << QStringList{"A001.MOV"} << QStringList()
        << QStringList{"gone.mov", "https://example.com/A001.MOV", "A001.MOV", "gone/"} << own;
}

// Each item added by itself, as a drop's items always were: the same jobs in
// the same order, the same outcome, the same insertions.
void SearchQueueTest::addsWhatEnqueueAdds()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, queuedBefore);
    QFETCH(QStringList, dropped);
    QFETCH(SourceSearch::Depth, depth);
    Sources sources(files);

    // The reference engine, filled by direct enqueue() calls. Both engines read the same Sources,
    // so their paths can be compared as they are.
    BurnInEngine enqueued;
    for (const QString& name : queuedBefore)
        enqueued.enqueue({sources.url(name)});
    // Made after the earlier items are queued, so that only the drop's insertions are counted. The
    // second spy below follows the same order.
    QSignalSpy enqueuedInserts(&enqueued, &BurnInEngine::jobsInserted);
    EnqueueOutcome expected;
    for (const QUrl& url : sources.urls(dropped))
        expected += enqueued.enqueue({url}, depth);

    BurnInEngine searched;
    for (const QString& name : queuedBefore)
        searched.enqueue({sources.url(name)});
    QSignalSpy searchedInserts(&searched, &BurnInEngine::jobsInserted);
    SearchQueue queue(&searched);
    Outcomes outcomes;
    queue.search(sources.urls(dropped), depth, outcomes.recorder());
    // Checked before the event loop turns: search() must return without having added anything
    // itself.
    QCOMPARE(searched.jobs().size(), queuedBefore.size());
    // Turns the event loop until the outcome arrives. One is expected for the whole drop, however
    // many items it has.
    QTRY_COMPARE(outcomes.told.size(), 1);

    QCOMPARE(outcomes.told.first(), expected);
    QCOMPARE(sourcesOf(searched), sourcesOf(enqueued));
    // Compares the number of signals and the arguments of each, so adding the same jobs in
    // different batches would fail.
    QCOMPARE(QList<QVariantList>(searchedInserts), QList<QVariantList>(enqueuedInserts));
    QVERIFY(!queue.isSearching());
}

// A drop searched quickly waits for the long search of a drop before it.
void SearchQueueTest::dropsAreAddedInTheOrderTheyCame()
{
    Sources sources({"A001.MOV", "B/B002.MOV", "B/B001.MOV", "C001.MOV"});
    BurnInEngine engine;
    SearchQueue queue(&engine);
    Outcomes outcomes;
    // The large tree comes first to keep this search busy while the two short drops queue up
    // behind it.
    const QList<QUrl> first{folderTree().url(), sources.url("A001.MOV")};
    queue.search(first, SourceSearch::Depth::ownFiles, outcomes.recorder());
    queue.search({sources.url("B")}, SourceSearch::Depth::ownFiles, outcomes.recorder());
    queue.search(sources.urls({"C001.MOV", "A001.MOV"}), SourceSearch::Depth::ownFiles, outcomes.recorder());
    QCOMPARE(queue.currentItems(), first);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.told.size(), 3, 60000);

    // A001.MOV comes from the first drop, although the tree before it took long. Folder B gives
    // B001 before B002, though B002 was created first. The third drop adds only C001.MOV, as
    // A001.MOV is queued by then.
    QCOMPARE(sourcesOf(engine), QStringList({sources.path("A001.MOV"), sources.path("B/B001.MOV"),
                                             sources.path("B/B002.MOV"), sources.path("C001.MOV")}));
    // At this depth the tree's 100 nested videos are reported but not added, so the one job is
    // A001.MOV. The extra parentheses keep the macro from splitting the braces at their commas.
    QCOMPARE(outcomes.told.at(0), (EnqueueOutcome{.added = 1, .inSubfolders = 100,
                                                  .foldersWithNestedVideos = {folderTree().path()},
                                                  .nestedSources = folderTree().clips()}));
    QCOMPARE(outcomes.told.at(1), (EnqueueOutcome{.added = 2}));
    QCOMPARE(outcomes.told.at(2), (EnqueueOutcome{.added = 1, .alreadyQueued = 1}));
    QVERIFY(!queue.isSearching());
}

void SearchQueueTest::cancelledSearchAddsNothing()
{
    Sources sources({"A001.MOV", "B001.MOV"});
    BurnInEngine engine;
    SearchQueue queue(&engine);
    Outcomes outcomes;
    const QList<QUrl> cancelled{folderTree().url(), sources.url("A001.MOV")};
    queue.search(cancelled, SourceSearch::Depth::ownFiles, outcomes.recorder());
    queue.search({sources.url("B001.MOV")}, SourceSearch::Depth::ownFiles, outcomes.recorder());
    // Made after both searches were asked for, so it counts only what cancel() causes. No event
    // loop runs before the count is read, so the signals have to come from within that call.
    QSignalSpy changed(&queue, &SearchQueue::currentChanged);
    queue.cancel();
    // The drop that waited is searched at once.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(queue.currentItems(), QList<QUrl>{sources.url("B001.MOV")});
    QTRY_COMPARE(outcomes.told.size(), 1);
    QCOMPARE(outcomes.told.first(), EnqueueOutcome{.added = 1});

    // The same drop again, to its end: had the cancelled search added
    // anything, its file would be in the queue already. Then as long again
    // for anything late.
    QElapsedTimer searching;
    searching.start();
    queue.search(cancelled, SourceSearch::Depth::ownFiles, outcomes.recorder());
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.told.size(), 2, 60000);
    // A001.MOV counts as added, not as already queued, which shows that the cancelled search left
    // nothing behind.
    QCOMPARE(outcomes.told.last(), (EnqueueOutcome{.added = 1, .inSubfolders = 100,
                                                   .foldersWithNestedVideos = {folderTree().path()},
                                                   .nestedSources = folderTree().clips()}));
    // If the full search took 800 ms, this waits about another 800 ms with the event loop turning,
    // so a late result would be delivered and seen.
    QTest::qWait(static_cast<int>(searching.elapsed()));
    QCOMPARE(outcomes.told.size(), 2);
    QCOMPARE(sourcesOf(engine), QStringList({sources.path("B001.MOV"), sources.path("A001.MOV")}));
}

// A folder on storage that stopped answering: the main thread keeps turning,
// and once that search is cancelled the next drop is added while the first
// search's thread still waits.
void SearchQueueTest::stuckFolderHoldsNeitherTheMainThreadNorTheNextDrop()
{
    StuckStorage storage;
    // Where such storage cannot be set up, the test is skipped with the reason given instead of
    // failing.
    if (!storage.unavailable().isEmpty())
        QSKIP(qPrintable(storage.unavailable()));
    Sources sources({"A001.MOV", "B001.MOV"});
    BurnInEngine engine;
    SearchQueue queue(&engine);
    Outcomes outcomes;
    queue.search({QUrl::fromLocalFile(storage.silentFolder()), sources.url("A001.MOV")},
                 SourceSearch::Depth::ownFiles, outcomes.recorder());
    // The timer fires only while the main thread's event loop runs. Twenty turns at 5 ms are
    // roughly 100 ms of free running with the search still waiting on the folder.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(5);
    connect(&ticker, &QTimer::timeout, this, [&turns] { ++turns; });
    ticker.start();
    QTRY_VERIFY(turns >= 20);
    QVERIFY(queue.isSearching());

    queue.cancel();
    queue.search({sources.url("B001.MOV")}, SourceSearch::Depth::ownFiles, outcomes.recorder());
    QTRY_COMPARE(outcomes.told.size(), 1);
    QCOMPARE(sourcesOf(engine), QStringList{sources.path("B001.MOV")});

    // Answered at last, the cancelled search's thread goes on to its end and adds nothing.
    storage.release();
    // Gives the released thread time to finish, and the event loop a chance to deliver anything it
    // might send.
    QTest::qWait(200);
    QCOMPARE(outcomes.told.size(), 1);
    QCOMPARE(sourcesOf(engine), QStringList{sources.path("B001.MOV")});
}

// One row leaves the search's thread busy reading, the other leaves it blocked, when the queue is
// destroyed.
void SearchQueueTest::queueGoingDuringASearchIsClean_data()
{
    QTest::addColumn<bool>("stuck");
    QTest::newRow("large folder tree") << false;
    QTest::newRow("folder that stopped answering") << true;
}

// As when the window closes mid-search: the search's thread is left to end
// by itself and touches nothing that went (the sanitizer build would see it).
void SearchQueueTest::queueGoingDuringASearchIsClean()
{
    QFETCH(bool, stuck);
    // Created only for the stuck row, and declared out here so that it outlives the queue and can
    // be released afterwards.
    std::unique_ptr<StuckStorage> storage;
    if (stuck) {
        storage = std::make_unique<StuckStorage>();
        if (!storage->unavailable().isEmpty())
            QSKIP(qPrintable(storage->unavailable()));
    }
    const QUrl folder = stuck ? QUrl::fromLocalFile(storage->silentFolder()) : folderTree().url();
    BurnInEngine engine;
    bool told = false;
    {
        // The inner scope destroys the queue mid-search, while the engine and the flag its
        // callback writes to live on.
        SearchQueue queue(&engine);
        queue.search({folder}, SourceSearch::Depth::ownFiles, [&told](const EnqueueOutcome&) { told = true; });
        QVERIFY(queue.isSearching());
        // Lets the search get under way. The tree has to take longer than these 20 ms, or the
        // callback would run and set the flag.
        QTest::qWait(20);
    }
    // Released only once the queue is gone, so the blocked thread wakes up to find no queue.
    if (storage)
        storage->release();
    QTest::qWait(200);
    QVERIFY(!told);
    QVERIFY(engine.jobs().isEmpty());
}

// Settings are isolated before the application or any engine exists. A QCoreApplication is enough,
// as the tests need an event loop but no windows.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    SearchQueueTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_searchqueue.moc"
