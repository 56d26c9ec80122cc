/*
 * Exercises the engine's job queue: how dropped files and folders become jobs, how jobs are
 * ticked, retried and removed, and which of them belong to a run. A typical test creates a
 * SourceFolder on disk, hands its URLs to enqueue(), then compares the returned counts, the job
 * list and the emitted signals. States that normally come from encoding are set through
 * markEncoding() and EngineStates, so the queue rules are tested without encoding anything. The
 * saved settings outlive a single engine, so init() clears them before every test, after main()
 * has called isolateTestSettings().
 */
#include "EngineStates.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/NameOrder.h"
#include "engine/RunController.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace QTest {

// Lets QCOMPARE print an outcome when two of them differ. QTest frees the returned text with
// delete[], which is why it must come from qstrdup.
template <>
char* toString(const EnqueueOutcome& outcome)
{
    // The joined byte array is a temporary that dies with this statement, so its characters have
    // to be copied out.
    return qstrdup(QByteArray("added ") + QByteArray::number(outcome.added) + " not video "
                   + QByteArray::number(outcome.notVideo) + " already queued "
                   + QByteArray::number(outcome.alreadyQueued) + " missing " + QByteArray::number(outcome.missing));
}

} // namespace QTest

// A folder of named empty files (and sub-folders, for names ending in '/').
class SourceFolder {
public:
    // Entries are created in the order given. A sub-folder must therefore be listed before the
    // files in it, as "sub/" before "sub/deep.mov", because opening a file for writing does not
    // create its parent folder.
    explicit SourceFolder(const QStringList& entries = {})
    {
        for (const QString& entry : entries)
            add(entry);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // With no name this is the URL of the folder itself, which is how the tests drop a whole
    // folder.
    QUrl url(const QString& name = QString()) const
    {
        return QUrl::fromLocalFile(name.isEmpty() ? m_dir.path() : path(name));
    }

    void add(const QString& entry)
    {
        // mkpath also creates the parents, so "DCIM/100CANON/" alone is enough to get DCIM too.
        if (entry.endsWith('/')) {
            QDir().mkpath(path(entry));
            return;
        }
        QFile file(path(entry));
        // On failure QVERIFY records it and returns from add() only. The constructor goes on with
        // the next entry and the test body still runs, though the test counts as failed. The file
        // is closed, still empty, when it goes out of scope.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private:
    // Deletes the folder and its contents on destruction, so a SourceFolder has to live as long as
    // the test needs its files.
    QTemporaryDir m_dir;
};

// Keeps the queue's order, so comparing the result with a list also checks the order of the jobs
// unless the caller sorts it first.
QStringList fileNames(const QList<ProxyJob>& jobs)
{
    QStringList names;
    for (const ProxyJob& job : jobs)
        names << job.sourceName();
    return names;
}

// Puts a job into a state only a run could give it, through the engine's own reports.
void markEncoding(BurnInEngine& engine, int index, double progress = 0.5)
{
    // A progress report moves a waiting job to encoding. The index is turned into an id first,
    // because the engine takes reports by id; the time left is always 12 seconds, which
    // retryRequeues() relies on.
    engine.reportProgress(engine.jobs().at(index).id, progress, 12.0);
}

// The private slots are the tests, run in the order declared here; a slot ending in _data supplies
// the rows for the test of the same name. As the class with Q_OBJECT is defined in a .cpp file,
// the .moc file must be included at the end.
class JobQueueTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function, and again before each data row.
    void init();

    void enqueueFiltersByExtension_data();
    void enqueueFiltersByExtension();
    void enqueueCreatesWaitingSelectedJobs();
    void folderIsExpandedOneLevel();
    void unreadableFolderAddsNothing();
    void folderIsTakenInNameOrder();
    void nameOrder_data();
    void nameOrder();
    void appleDoubleFilesAreNoVideos();
    void subfoldersAreSearchedOnRequest();
    void nameQtCannotCarryIsReported();
    void missingPathAddsNothing();
    void addressesOfNoLocalFileAreMissing();
    void duplicatesAreSkipped();
    void duplicateCheckFollowsRemoval();
    void relativePathsBecomeAbsolute();
    void insertSignalsDescribeTheRange();

    void removeOnlyWaitingJobs();
    void setAllSelectedTouchesWaitingJobsOnly();
    void togglesWorkInAnyState();
    void retryRequeues();
    void changesArePublishedAsWhatTheyWere();
    void clearCompletedKeepsWaitingAndRunning();
    void removalsKeepJobsBeingWorkedOn_data();
    void removalsKeepJobsBeingWorkedOn();
    void unknownIdsChangeNothing();
    void queuedQueries();

    void presetIsSavedOnEveryAssignment();
    void engineStartsWithSavedPreset();
    void startWithNothingSelectedDoesNothing();
    void jobsOfTheRun_data();
    void jobsOfTheRun();
};

void JobQueueTest::init()
{
    // A preset saved by one test would otherwise be the starting preset of engines in the next.
    QSettings("Frameloom", "Frameloom").clear();
}

// The files are empty, so the name alone decides these rows. Case does not matter, and only the
// last extension counts: "clip.mov.part" ends in "part" and is refused, while ".mov" with nothing
// before the dot is accepted.
void JobQueueTest::enqueueFiltersByExtension_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isVideo");
    QTest::newRow("mov") << "a.mov" << true;
    QTest::newRow("upper case") << "CLIP.MOV" << true;
    QTest::newRow("mxf") << "b.MXF" << true;
    QTest::newRow("mp4") << "c.Mp4" << true;
    QTest::newRow("m4v") << "clip.m4v" << false;
    QTest::newRow("partial download") << "clip.mov.part" << false;
    QTest::newRow("no extension") << "clip" << false;
    QTest::newRow("text") << "notes.txt" << false;
    QTest::newRow("only an extension") << ".mov" << true;
}

void JobQueueTest::enqueueFiltersByExtension()
{
    QFETCH(QString, name);
    QFETCH(bool, isVideo);
    SourceFolder folder({name});
    BurnInEngine engine;
    engine.enqueue({folder.url(name)});
    QCOMPARE(engine.jobs().size(), isVideo ? 1 : 0);
}

void JobQueueTest::enqueueCreatesWaitingSelectedJobs()
{
    SourceFolder folder({"A001.MOV"});
    BurnInEngine engine;
    engine.enqueue({folder.url("A001.MOV")});
    QCOMPARE(engine.jobs().size(), 1);
    const ProxyJob& job = engine.jobs().first();
    QCOMPARE(job.sourcePath, folder.path("A001.MOV"));
    QCOMPARE(job.status, JobStatus::queued());
    QVERIFY(job.isSelected);
    QVERIFY(job.burnInEnabled);
    QCOMPARE(job.progress, 0.0);
}

void JobQueueTest::folderIsExpandedOneLevel()
{
    SourceFolder folder({"a.MOV", "b.mp4", "notes.txt", ".hidden", "._a.mov", "sub/", "sub/deep.mov",
                         "folder.mov/"});
    BurnInEngine engine;
    const EnqueueOutcome outcome = engine.enqueue({folder.url()});
    // Sorted by character codes, which puts "._a.mov" first, so this test depends on which names
    // are taken and not on their order; folderIsTakenInNameOrder() covers that. "._a.mov" is an
    // empty file here and passes as a video. The two entries counted as no video are notes.txt and
    // .hidden.
    QStringList names = fileNames(engine.jobs());
    names.sort();
    // Hidden entries count, and a folder named like a video is taken by its name.
    QCOMPARE(names, (QStringList{"._a.mov", "a.MOV", "b.mp4", "folder.mov"}));
    // The other files are reported as skipped; the sub-folder's video is offered.
    QCOMPARE(outcome, (EnqueueOutcome{.added = 4,
                                      .notVideo = 2,
                                      .inSubfolders = 1,
                                      .foldersWithNestedVideos = {folder.url().toLocalFile()},
                                      .nestedSources = {folder.path("sub/deep.mov")},
                                      .foldersAlsoWithOwnVideos = 1}));
}

void JobQueueTest::unreadableFolderAddsNothing()
{
    // Root may list any folder whatever its permissions, so the failure this test needs would not
    // occur.
    if (geteuid() == 0)
        QSKIP("running as root: folder permissions do not stop listing");
    SourceFolder folder({"locked/", "locked/a.mov"});
    // Write permission alone allows neither listing the folder nor reaching the file in it, so
    // both URLs below are blocked.
    QFile::setPermissions(folder.path("locked"), QFileDevice::WriteOwner);
    BurnInEngine engine;
    const EnqueueOutcome outcome = engine.enqueue({folder.url("locked"), folder.url("locked/a.mov")});
    // Given back before the first check, because a failing QCOMPARE leaves the function at once
    // and the temporary folder could then not be emptied and deleted.
    QFile::setPermissions(folder.path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner);
    QCOMPARE(engine.jobs().size(), 0);
    QCOMPARE(outcome.unlistable, 1);
    // Two URLs were dropped but one problem is expected, naming the folder and the system's
    // reason.
    QCOMPARE(outcome.problems, QStringList{"cannot list " + folder.path("locked") + ": Permission denied"});
}

void JobQueueTest::folderIsTakenInNameOrder()
{
    // Created in a shuffled order, so no listing order gives name order by chance.
    QStringList names;
    // Every third name has its case swapped: CLIP_1.mov, CLIP_2.mov, clip_3.MOV and so on. Sorting
    // by character codes would put CLIP_10 before CLIP_2 and all "clip_" names after the "CLIP_"
    // ones, so only an order by number that ignores case gives back this list.
    for (int i = 1; i <= 40; ++i)
        names.append(QString(i % 3 == 0 ? "clip_%1.MOV" : "CLIP_%1.mov").arg(i));
    QStringList created = names;
    // The fixed seed repeats the same shuffle on each run, so a failure can be reproduced.
    std::shuffle(created.begin(), created.end(), std::mt19937(19));
    SourceFolder folder(created);
    BurnInEngine engine;
    engine.enqueue({folder.url()});
    QCOMPARE(fileNames(engine.jobs()), names);
}

// In each row the first name must sort before the second. Character codes alone would reverse
// "a002.mov" and "B001.mov", since 'B' is 66 and 'a' is 97. They do decide when the names are
// otherwise equal: 'T' (84) before 't' (116), and '0' before '1' in IMG_01 and IMG_1.
void JobQueueTest::nameOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("numbers by value") << "CLIP_9.MOV" << "CLIP_10.MOV";
    QTest::newRow("case ignored") << "a002.mov" << "B001.mov";
    QTest::newRow("leading zeros") << "IMG_007.MOV" << "IMG_08.MOV";
    QTest::newRow("numbers inside") << "A1B9.mov" << "A1B10.mov";
    QTest::newRow("a shorter name first") << "take.mov" << "take.mov.mov";
    QTest::newRow("equal but for case: character codes") << "TAKE.MOV" << "take.mov";
    QTest::newRow("equal values: character codes") << "IMG_01.MOV" << "IMG_1.MOV";
}

void JobQueueTest::nameOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(NameOrder::lessThan(first, second));
    // The reverse and the name against itself must both be false, since sorting needs a strict
    // order; a comparison that is true both ways makes std::sort undefined.
    QVERIFY(!NameOrder::lessThan(second, first));
    QVERIFY(!NameOrder::lessThan(first, first));
}

void JobQueueTest::appleDoubleFilesAreNoVideos()
{
    SourceFolder folder({"A001.MOV", "._A001.MOV", "._A002.MOV"});
    // A Mac's metadata beside A001.MOV; ._A002.MOV is a video that merely has such a name.
    QFile metadata(folder.path("._A001.MOV"));
    QVERIFY(metadata.open(QIODevice::WriteOnly));
    // Eight header bytes and 4088 zeros make a file of 4096 bytes. The content is what sets this
    // file apart, since the empty ._A002.MOV has the same kind of name and is still queued.
    metadata.write(QByteArray::fromHex("0005160700020000") + QByteArray(4088, '\0'));
    // Writes are buffered, so the file must be closed before the engine looks at it, or it could
    // still appear empty.
    metadata.close();
    BurnInEngine engine;
    const EnqueueOutcome fromFolder = engine.enqueue({folder.url()});
    QCOMPARE(fileNames(engine.jobs()), (QStringList{"._A002.MOV", "A001.MOV"}));
    QCOMPARE(fromFolder.notVideo, 1);
    // Named by itself, too.
    const EnqueueOutcome named = engine.enqueue({folder.url("._A001.MOV")});
    QCOMPARE(named, (EnqueueOutcome{.notVideo = 1}));
}

void JobQueueTest::subfoldersAreSearchedOnRequest()
{
    // Five videos lie below the card, besides the one in .Trashes, in the folders listed first.
    // Three of them are expected in the queue: the two MVI files and C0001.MP4. Those in
    // burnin_proxies, .Trashes and the output folder are to be left out.
    SourceFolder card({"DCIM/100CANON/", "DCIM/burnin_proxies/", "PRIVATE/M4ROOT/CLIP/", ".Trashes/", "out/",
                       "DCIM/100CANON/MVI_0010.MOV", "DCIM/100CANON/MVI_0002.MOV", "DCIM/burnin_proxies/a_proxy.mp4",
                       "PRIVATE/M4ROOT/CLIP/C0001.MP4", ".Trashes/old.mov", "out/b_proxy.mp4", "readme.txt"});
    // The link points back to a folder above itself. A search that followed it would come to the
    // same clips again by longer paths and might not end.
    QVERIFY(QFile::link(card.path("DCIM"), card.path("DCIM/100CANON/loop")));
    BurnInEngine engine;
    // Must be set before the search, as "out" is an ordinary folder name and is left out only for
    // being the output folder.
    engine.setOutputFolder(card.path("out"));

    // One level: nothing of the card's own, and what is below is counted.
    const EnqueueOutcome shallow = engine.enqueue({card.url()});
    QCOMPARE(engine.jobs().size(), 0);
    QCOMPARE(shallow.inSubfolders, 3);
    QCOMPARE(shallow.foldersWithNestedVideos, QStringList{card.url().toLocalFile()});

    // The shallow pass queued nothing, so all three clips count as added here and none as already
    // queued.
    const EnqueueOutcome deep = engine.enqueue({card.url()}, SourceSearch::Depth::subfolders);
    QCOMPARE(deep.added, 3);
    QStringList paths;
    for (const ProxyJob& job : engine.jobs())
        paths.append(job.sourcePath);
    // Folders come in name order, and so do the clips in them: 0002 precedes 0010 although it was
    // created after it.
    QCOMPARE(paths, (QStringList{card.path("DCIM/100CANON/MVI_0002.MOV"), card.path("DCIM/100CANON/MVI_0010.MOV"),
                                 card.path("PRIVATE/M4ROOT/CLIP/C0001.MP4")}));
}

void JobQueueTest::nameQtCannotCarryIsReported()
{
    SourceFolder folder({"good.mov"});
    // The byte 0xFF cannot occur in valid UTF-8. The name is put together as bytes because a
    // QString could not hold it.
    const QByteArray badName = QFile::encodeName(folder.path("")) + "/bad\xff.mov";
    QFile bad;
    // The plain system call takes the raw bytes, which QFile's own name handling would not pass
    // through unchanged. AutoCloseHandle gives the descriptor to the QFile, so close() below
    // closes it as well.
    QVERIFY(bad.open(::open(badName.constData(), O_CREAT | O_WRONLY, 0644), QIODevice::WriteOnly, QFile::AutoCloseHandle));
    bad.close();
    BurnInEngine engine;
    const EnqueueOutcome outcome = engine.enqueue({folder.url()});
    QCOMPARE(fileNames(engine.jobs()), QStringList{"good.mov"});
    QCOMPARE(outcome.unnamable, 1);
    QCOMPARE(outcome.problems.size(), 1);
    // Only the end is compared, since the path of the temporary folder differs on each run. The
    // unreadable byte is shown as the replacement character U+FFFD.
    QVERIFY2(outcome.problems.first().endsWith("bad\uFFFD.mov: skipped, its name is not valid UTF-8"),
             qPrintable(outcome.problems.first()));
    // Dropped by itself: its URL's bytes cannot become a name Qt finds, and it is not taken for missing.
    const QUrl dropped = QUrl::fromEncoded("file://" + badName.toPercentEncoding("/"));
    const EnqueueOutcome alone = engine.enqueue({dropped});
    QCOMPARE(alone.missing, 0);
    QCOMPARE(alone.unnamable, 1);
}

void JobQueueTest::missingPathAddsNothing()
{
    SourceFolder folder({"kept.mov"});
    BurnInEngine engine;
    // "gone-folder" has no video extension and yet counts as missing, not as no video: whether a
    // path exists comes before what its name says.
    const EnqueueOutcome outcome
        = engine.enqueue({folder.url("gone.mov"), folder.url("gone-folder"), folder.url("kept.mov")});
    QCOMPARE(fileNames(engine.jobs()), QStringList{"kept.mov"});
    QCOMPARE(outcome, (EnqueueOutcome{.added = 1, .missing = 2}));
}

void JobQueueTest::addressesOfNoLocalFileAreMissing()
{
    // Nothing of the working folder may stand in for an address that names no file here.
    SourceFolder folder({"A001.MOV"});
    const QString before = QDir::currentPath();
    // The working folder now holds an A001.MOV, the same file name as in the web address. Were an
    // address reduced to its file name, or an empty one read as the current folder, a job would
    // appear.
    QVERIFY(QDir::setCurrent(folder.path("")));
    BurnInEngine engine;
    const EnqueueOutcome outcome = engine.enqueue({QUrl("https://example.com/A001.MOV"), QUrl()});
    // Put back before the checks, because a failing one returns early and would leave later tests
    // in a deleted folder.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(outcome, (EnqueueOutcome{.missing = 2}));
    QVERIFY(engine.jobs().isEmpty());
}

void JobQueueTest::duplicatesAreSkipped()
{
    SourceFolder folder({"a.mov", "b.mov"});
    BurnInEngine engine;
    // The second URL repeats the first in the same call, so the check has to see jobs added
    // moments ago, not just those queued earlier.
    QCOMPARE(engine.enqueue({folder.url("a.mov"), folder.url("a.mov")}),
             (EnqueueOutcome{.added = 1, .alreadyQueued = 1}));
    QCOMPARE(engine.enqueue({folder.url("a.mov")}), (EnqueueOutcome{.alreadyQueued = 1}));
    // Spelled differently, it is the same file.
    QCOMPARE(engine.enqueue({folder.url("./a.mov"), folder.url("b.mov/../a.mov")}),
             (EnqueueOutcome{.alreadyQueued = 2}));
    // The folder brings a.mov again and b.mov.
    QCOMPARE(engine.enqueue({folder.url()}), (EnqueueOutcome{.added = 1, .alreadyQueued = 1}));
    QStringList names = fileNames(engine.jobs());
    QCOMPARE(names.count("a.mov"), 1);
    QCOMPARE(names.count("b.mov"), 1);
    QCOMPARE(names.size(), 2);
}

void JobQueueTest::relativePathsBecomeAbsolute()
{
    SourceFolder folder({"a.mov", "card/", "card/b.mov"});
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path("card")));
    BurnInEngine engine;
    // Seen from "card", the first URL is a.mov one level up, the second expands to b.mov, and the
    // third names b.mov again: two added, one already queued.
    const EnqueueOutcome outcome =
        engine.enqueue({QUrl::fromLocalFile("../a.mov"), QUrl::fromLocalFile("."), QUrl::fromLocalFile("./b.mov")});
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(outcome, (EnqueueOutcome{.added = 2, .alreadyQueued = 1}));
    // By now the working folder has changed back, so a stored relative path would no longer lead
    // to the file.
    QCOMPARE(QStringList({engine.jobs().at(0).sourcePath, engine.jobs().at(1).sourcePath}),
             QStringList({folder.path("a.mov"), folder.path("card/b.mov")}));
}

void JobQueueTest::duplicateCheckFollowsRemoval()
{
    SourceFolder folder({"a.mov"});
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov")});
    // Removing a job must also release its path, or the next enqueue() would refuse the file as a
    // duplicate.
    engine.removeFromQueue(engine.jobs().first().id);
    QCOMPARE(engine.jobs().size(), 0);
    engine.enqueue({folder.url("a.mov")});
    QCOMPARE(engine.jobs().size(), 1);
}

void JobQueueTest::insertSignalsDescribeTheRange()
{
    SourceFolder folder({"a.mov", "b.mov", "c.mov"});
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov")});
    // The spies start after the first enqueue, so they record the second call alone.
    QSignalSpy inserted(&engine, &BurnInEngine::jobsInserted);
    QSignalSpy changed(&engine, &BurnInEngine::jobsChanged);
    engine.enqueue({folder.url("b.mov"), folder.url("c.mov")});
    QCOMPARE(inserted.size(), 1);
    // First and last row, both inclusive: two jobs added behind row 0 fill rows 1 to 2, published
    // as one range and not once per job.
    QCOMPARE(inserted.first(), (QList<QVariant>{1, 2}));
    QCOMPARE(changed.size(), 1);

    engine.enqueue({folder.url("a.mov")}); // nothing new: nothing published
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(changed.size(), 1);
}

void JobQueueTest::removeOnlyWaitingJobs()
{
    SourceFolder folder({"a.mov", "b.mov"});
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov"), folder.url("b.mov")});
    markEncoding(engine, 0);
    // Ids are noted before anything is removed, because a removal shifts the rows behind it.
    const QUuid encodingId = engine.jobs().at(0).id;
    const QUuid waitingId = engine.jobs().at(1).id;

    engine.removeFromQueue(encodingId);
    QCOMPARE(engine.jobs().size(), 2);

    // Started after the refused removal, so it counts the accepted one only.
    QSignalSpy removed(&engine, &BurnInEngine::jobsRemoved);
    engine.removeFromQueue(waitingId);
    QCOMPARE(fileNames(engine.jobs()), QStringList{"a.mov"});
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first(), (QList<QVariant>{1, 1}));
    QCOMPARE(engine.indexOf(encodingId), 0);
    QCOMPARE(engine.indexOf(waitingId), -1);
}

void JobQueueTest::setAllSelectedTouchesWaitingJobsOnly()
{
    SourceFolder folder({"a.mov", "b.mov"});
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov"), folder.url("b.mov")});
    // The second job is encoding and must keep its tick when the waiting one loses its own.
    markEncoding(engine, 1);

    engine.setAllSelected(false);
    QVERIFY(!engine.jobs().at(0).isSelected);
    QVERIFY(engine.jobs().at(1).isSelected);

    engine.setAllSelected(true);
    QVERIFY(engine.jobs().at(0).isSelected);
}

void JobQueueTest::togglesWorkInAnyState()
{
    SourceFolder folder({"a.mov"});
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov")});
    const QUuid id = engine.jobs().first().id;
    markEncoding(engine, 0);

    // Created after the job was set to encoding, so that change is not among the two counted
    // below.
    QSignalSpy changed(&engine, &BurnInEngine::jobChanged);
    engine.toggleSelected(id);
    engine.toggleBurnIn(id);
    QVERIFY(!engine.jobs().first().isSelected);
    QVERIFY(!engine.jobs().first().burnInEnabled);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.first(), QList<QVariant>{0});
    engine.toggleBurnIn(id);
    QVERIFY(engine.jobs().first().burnInEnabled);
}

void JobQueueTest::changesArePublishedAsWhatTheyWere()
{
    SourceFolder folder({"a.mov"});
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov")});
    const QUuid id = engine.jobs().first().id;
    using State = JobStatus::State;
    // The names are looked up by the numeric value of the state, so the list must keep the order
    // of the State enum; a state added there needs its name at the same position.
    const auto stateName = [](State state) {
        return QStringList({"queued", "probing", "encoding", "done", "skipped", "failed"}).at(static_cast<int>(state));
    };
    // All three signals write to one list, which makes their order relative to each other part of
    // the test.
    QStringList events;
    connect(&engine, &BurnInEngine::jobStatusChanged, this, [&](int index, State from, State to) {
        events << QStringLiteral("%1: %2 -> %3").arg(index).arg(stateName(from), stateName(to));
    });
    connect(&engine, &BurnInEngine::jobProgressed, this,
            [&](int index) { events << QStringLiteral("%1: progressed").arg(index); });
    connect(&engine, &BurnInEngine::jobChanged, this,
            [&](int index) { events << QStringLiteral("%1: changed").arg(index); });

    // The first report takes the job from queued to encoding and is published as a change of
    // status, without "progressed". The next three reach a job already encoding, so each gives
    // "progressed", followed by "changed" only if the progress or the time left differs from
    // before.
    engine.reportProgress(id, 0.0, std::nullopt);
    engine.reportProgress(id, 0.5, 12.0);
    engine.reportProgress(id, 0.5, 12.0);
    engine.reportProgress(id, 0.5, 9.0);
    // A tick or burn-in choice gives "changed" alone. The two status changes after it each give
    // the old and new state first and "changed" second.
    engine.toggleBurnIn(id);
    EngineStates::setJobStatus(engine, id, JobStatus::done(), 1.0);
    engine.retry(id);

    QCOMPARE(events, QStringList({
                         "0: " + stateName(State::queued) + " -> " + stateName(State::encoding),
                         "0: changed",
                         "0: progressed",
                         "0: changed",
                         // The same report again changes nothing, yet tells the
                         // job is still at work; a new time left is a change.
                         "0: progressed",
                         "0: progressed",
                         "0: changed",
                         "0: changed",
                         "0: " + stateName(State::encoding) + " -> " + stateName(State::done),
                         "0: changed",
                         "0: " + stateName(State::done) + " -> " + stateName(State::queued),
                         "0: changed",
                     }));
}

void JobQueueTest::retryRequeues()
{
    SourceFolder folder({"a.mov"});
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov")});
    const QUuid id = engine.jobs().first().id;
    // Tick, burn-in and progress are all moved off their defaults first, so that the checks can
    // tell what retry() resets from what it leaves alone.
    engine.toggleSelected(id);
    engine.toggleBurnIn(id);
    markEncoding(engine, 0, 0.7);

    engine.retry(id);
    const ProxyJob& job = engine.jobs().first();
    QCOMPARE(job.status, JobStatus::queued());
    QCOMPARE(job.progress, 0.0);
    QVERIFY(job.isSelected);
    QVERIFY(!job.burnInEnabled); // the job keeps its burn-in choice
    QVERIFY(!job.errorDetail);
    QCOMPARE(job.etaSeconds, std::optional<double>(12.0)); // left as it was
}

void JobQueueTest::clearCompletedKeepsWaitingAndRunning()
{
    SourceFolder folder({"queued.mov", "done.mov", "encoding.mov", "skipped.mov", "failed.mov"});
    BurnInEngine engine;
    for (const char* name : {"queued.mov", "done.mov", "encoding.mov", "skipped.mov", "failed.mov"})
        engine.enqueue({folder.url(name)});
    // Finished states are set directly, without a run, so rows 0 to 4 end up as queued, done,
    // encoding, skipped and failed.
    EngineStates::setJobStatus(engine, engine.jobs().at(1).id, JobStatus::done(), 1.0);
    markEncoding(engine, 2);
    EngineStates::setJobStatus(engine, engine.jobs().at(3).id, JobStatus::skipped(), 1.0);
    EngineStates::setJobStatus(engine, engine.jobs().at(4).id, JobStatus::failed("encode error"), 0.3);

    // Finished jobs cannot be removed one by one.
    engine.removeFromQueue(engine.jobs().at(1).id);
    engine.removeFromQueue(engine.jobs().at(4).id);
    QCOMPARE(engine.jobs().size(), 5);

    QSignalSpy changed(&engine, &BurnInEngine::jobsChanged);
    QSignalSpy removed(&engine, &BurnInEngine::jobsRemoved);
    // Failures stay, so their reasons stay in view, until asked for.
    engine.clearCompleted();
    QCOMPARE(fileNames(engine.jobs()), (QStringList{"queued.mov", "encoding.mov", "failed.mov"}));
    engine.clearCompleted(true);
    QCOMPARE(fileNames(engine.jobs()), (QStringList{"queued.mov", "encoding.mov"}));
    QCOMPARE(changed.size(), 2);
    // Rows 3 and 1 go in the first call. Working from the back keeps the smaller row numbers valid
    // while removing. The failed job has then moved from row 4 to row 2, where the second call
    // finds it.
    QCOMPARE(removed.size(), 3); // runs of neighbours from the back: 3..3, 1..1, then 2..2
    QCOMPARE(removed.at(0), (QList<QVariant>{3, 3}));
    QCOMPARE(removed.at(1), (QList<QVariant>{1, 1}));
    QCOMPARE(removed.at(2), (QList<QVariant>{2, 2}));
    // The encoding job started at row 2, so the lookup by id must follow the removals.
    QCOMPARE(engine.indexOf(engine.jobs().at(1).id), 1);

    // A cleared source can be queued again.
    engine.enqueue({folder.url("done.mov")});
    QCOMPARE(engine.jobs().size(), 3);

    engine.clearCompleted(true); // nothing finished: nothing published
    // The third change came from queuing done.mov again, not from this call.
    QCOMPARE(changed.size(), 3);
}

void JobQueueTest::removalsKeepJobsBeingWorkedOn_data()
{
    // How rows are removed, which jobs are asked for (all, or by name), and
    // which stay. Jobs being read or encoded always stay, with their run.
    QTest::addColumn<QString>("removal");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("staying");
    const QStringList all{"ticked.mov", "unticked.mov", "probing.mov", "encoding.mov",
                          "done.mov",   "skipped.mov",  "failed.mov"};
    QTest::newRow("chosen: all") << "chosen" << all << QStringList{"probing.mov", "encoding.mov"};
    QTest::newRow("chosen: some") << "chosen" << QStringList{"unticked.mov", "encoding.mov", "failed.mov"}
                                  << QStringList{"ticked.mov", "probing.mov", "encoding.mov", "done.mov", "skipped.mov"};
    QTest::newRow("unticked") << "unticked" << QStringList()
                              << QStringList{"ticked.mov", "probing.mov", "encoding.mov", "done.mov", "skipped.mov",
                                             "failed.mov"};
    QTest::newRow("all") << "all" << QStringList() << QStringList{"probing.mov", "encoding.mov"};
}

void JobQueueTest::removalsKeepJobsBeingWorkedOn()
{
    QFETCH(QString, removal);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, staying);
    SourceFolder folder({"ticked.mov", "unticked.mov", "probing.mov", "encoding.mov", "done.mov", "skipped.mov",
                         "failed.mov"});
    BurnInEngine engine;
    for (const char* name : {"ticked.mov", "unticked.mov", "probing.mov", "encoding.mov", "done.mov", "skipped.mov",
                             "failed.mov"})
        engine.enqueue({folder.url(name)});
    // Unticked before the run starts, as a ticked job would join the run at its start and stay in
    // it.
    engine.toggleSelected(engine.jobs().at(1).id);
    engine.setRunning(true);
    EngineStates::setJobStatus(engine, engine.jobs().at(2).id, JobStatus::probing(), 0.0);
    markEncoding(engine, 3);
    EngineStates::setJobStatus(engine, engine.jobs().at(4).id, JobStatus::done(), 1.0);
    EngineStates::setJobStatus(engine, engine.jobs().at(5).id, JobStatus::skipped(), 1.0);
    EngineStates::setJobStatus(engine, engine.jobs().at(6).id, JobStatus::failed("encode error"), 0.3);

    QList<QUuid> ids;
    // Ids and names are recorded now because the removed jobs can no longer be looked up in the
    // queue afterwards.
    QHash<QUuid, QString> names;
    for (const ProxyJob& job : engine.jobs()) {
        names[job.id] = job.sourceName();
        if (asked.contains(job.sourceName()))
            ids.append(job.id);
    }
    if (removal == "chosen")
        engine.removeJobs(ids);
    else if (removal == "unticked")
        engine.removeUnticked();
    else
        engine.removeAll();
    QCOMPARE(fileNames(engine.jobs()), staying);
    // A removed job is out of the run too.
    for (auto name = names.cbegin(); name != names.cend(); ++name)
        QCOMPARE(engine.isInRun(name.key()) && !staying.contains(name.value()), false);
    engine.setRunning(false);
}

void JobQueueTest::unknownIdsChangeNothing()
{
    SourceFolder folder({"a.mov"});
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov")});
    // A copy of the whole list, so the comparison below covers every job and its fields as the job
    // type's equality sees them.
    const QList<ProxyJob> before = engine.jobs();
    QSignalSpy changed(&engine, &BurnInEngine::jobsChanged);
    const QUuid stranger = QUuid::createUuid();
    engine.removeFromQueue(stranger);
    engine.toggleSelected(stranger);
    engine.toggleBurnIn(stranger);
    engine.retry(stranger);
    engine.reportProgress(stranger, 0.5, std::nullopt);
    QCOMPARE(engine.jobs(), before);
    QCOMPARE(changed.size(), 0);
}

void JobQueueTest::queuedQueries()
{
    SourceFolder folder({"a.mov"});
    BurnInEngine engine;
    QVERIFY(!engine.hasQueuedJobs());
    QVERIFY(!engine.hasSelectedQueuedJobs());
    engine.enqueue({folder.url("a.mov")});
    QVERIFY(engine.hasQueuedJobs());
    QVERIFY(engine.hasSelectedQueuedJobs());
    engine.toggleSelected(engine.jobs().first().id);
    QVERIFY(engine.hasQueuedJobs());
    QVERIFY(!engine.hasSelectedQueuedJobs());
    // Ticked again first, so that the last check is false because the job is encoding and not
    // because it is unticked.
    engine.toggleSelected(engine.jobs().first().id);
    markEncoding(engine, 0);
    QVERIFY(!engine.hasQueuedJobs());
    QVERIFY(!engine.hasSelectedQueuedJobs());
}

void JobQueueTest::presetIsSavedOnEveryAssignment()
{
    BurnInEngine engine;
    QSignalSpy changed(&engine, &BurnInEngine::qualityPresetChanged);
    engine.setQualityPreset(QualityPreset::tiny);
    QCOMPARE(engine.qualityPreset(), QualityPreset::tiny);
    QCOMPARE(QSettings("Frameloom", "Frameloom").value("qualityPreset").toString(), QString("tiny"));
    QCOMPARE(changed.size(), 1);

    // The same value is written again, without publishing a change.
    QSettings("Frameloom", "Frameloom").setValue("qualityPreset", "medium");
    engine.setQualityPreset(QualityPreset::tiny);
    QCOMPARE(QSettings("Frameloom", "Frameloom").value("qualityPreset").toString(), QString("tiny"));
    QCOMPARE(changed.size(), 1);
}

void JobQueueTest::engineStartsWithSavedPreset()
{
    {
        // The inner block destroys this engine before the next is created, so the preset can only
        // come from the saved settings.
        BurnInEngine first;
        first.setQualityPreset(QualityPreset::smaller);
    }
    BurnInEngine restarted;
    QCOMPARE(restarted.qualityPreset(), QualityPreset::smaller);
    QVERIFY(restarted.jobs().isEmpty());
    QVERIFY(!restarted.isRunning());
}

void JobQueueTest::startWithNothingSelectedDoesNothing()
{
    SourceFolder folder({"a.mov"});
    BurnInEngine engine;
    RunController runner(&engine);
    // The first start() finds an empty queue, the second a waiting job without a tick; neither may
    // set the engine running.
    runner.start();
    QVERIFY(!engine.isRunning());
    engine.enqueue({folder.url("a.mov")});
    engine.setAllSelected(false);
    runner.start();
    QVERIFY(!engine.isRunning());
    QCOMPARE(engine.jobs().first().status, JobStatus::queued());
}

void JobQueueTest::jobsOfTheRun_data()
{
    // Changes made during a run to a, b (both ticked when it started) and c
    // (unticked then), each a verb and a file name; the run's jobs after them.
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("inRun");
    // A job joins the run by being ticked at its start, or by being ticked or added while it is
    // on. Unticking does not take it out again; removing it does.
    QTest::newRow("ticked at the start") << QStringList{} << QStringList{"a.mov", "b.mov"};
    QTest::newRow("unticked after the start") << QStringList{"toggle a.mov"} << QStringList{"a.mov", "b.mov"};
    QTest::newRow("Select None") << QStringList{"none"} << QStringList{"a.mov", "b.mov"};
    QTest::newRow("ticked during the run") << QStringList{"toggle c.mov"} << QStringList{"a.mov", "b.mov", "c.mov"};
    QTest::newRow("Select All") << QStringList{"all"} << QStringList{"a.mov", "b.mov", "c.mov"};
    QTest::newRow("ticked, then unticked") << QStringList{"toggle c.mov", "toggle c.mov"}
                                           << QStringList{"a.mov", "b.mov", "c.mov"};
    QTest::newRow("added during the run") << QStringList{"add d.mov"} << QStringList{"a.mov", "b.mov", "d.mov"};
    QTest::newRow("added, then unticked") << QStringList{"add d.mov", "toggle d.mov"}
                                          << QStringList{"a.mov", "b.mov", "d.mov"};
    QTest::newRow("removed") << QStringList{"remove a.mov"} << QStringList{"b.mov"};
    QTest::newRow("retried after failing in the run") << QStringList{"fail a.mov", "retry a.mov"}
                                                      << QStringList{"a.mov", "b.mov"};
    // retry() ticks the job again, as retryRequeues() shows, and so c.mov joins a run it was not
    // part of.
    QTest::newRow("failed job outside the run retried") << QStringList{"fail c.mov", "retry c.mov"}
                                                        << QStringList{"a.mov", "b.mov", "c.mov"};
}

void JobQueueTest::jobsOfTheRun()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, inRun);
    SourceFolder folder({"a.mov", "b.mov", "c.mov", "d.mov"});
    BurnInEngine engine;
    engine.enqueue({folder.url("a.mov"), folder.url("b.mov"), folder.url("c.mov")});
    // Rows name jobs by file name, so the id is looked up afresh for each change. An unknown name
    // gives a null id, and both returns must have the same type for the lambda to compile.
    const auto idOf = [&engine](const QString& name) {
        for (const ProxyJob& job : engine.jobs()) {
            if (job.sourceName() == name)
                return job.id;
        }
        return QUuid();
    };
    // Leaves a and b ticked when the run begins; d.mov exists on disk but is not queued until a
    // row adds it.
    engine.toggleSelected(idOf("c.mov"));
    QVERIFY(engine.jobsInRun().isEmpty());

    EngineStates::setRunning(engine, true);
    for (const QString& change : changes) {
        // "toggle a.mov" splits into "toggle" and "a.mov"; for "none" and "all" the name is empty
        // and not used.
        const QString verb = change.section(' ', 0, 0);
        const QString name = change.section(' ', 1);
        if (verb == "toggle")
            engine.toggleSelected(idOf(name));
        else if (verb == "none" || verb == "all")
            engine.setAllSelected(verb == "all");
        else if (verb == "add")
            engine.enqueue({folder.url(name)});
        else if (verb == "remove")
            engine.removeFromQueue(idOf(name));
        else if (verb == "fail")
            EngineStates::setJobStatus(engine, idOf(name), JobStatus::failed("encode error"), 0.5);
        else if (verb == "retry")
            engine.retry(idOf(name));
    }

    QStringList names;
    for (const ProxyJob& job : engine.jobs()) {
        if (engine.isInRun(job.id))
            names << job.sourceName();
    }
    QCOMPARE(names, inRun);
    // The loop above sees only jobs still in the queue. Comparing sizes also catches the id of a
    // removed job left behind in the run.
    QCOMPARE(engine.jobsInRun().size(), inRun.size());
    EngineStates::setRunning(engine, false);
    QVERIFY(engine.jobsInRun().isEmpty());
}

int main(int argc, char** argv)
{
    // Called before the application object and the tests exist, and so before init() clears any
    // settings.
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    JobQueueTest test;
    // The result is the number of failed tests, so the process exits with 0 only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jobqueue.moc"
