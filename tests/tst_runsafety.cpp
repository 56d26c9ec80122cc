// Runs meet the folders a careful tester makes: namesakes, two programs at
// once, planted links, sources that are no files, tools that hang, a quit at
// the worst moment. Every source must come out with its own complete proxy,
// and nothing outside the output folder may be touched.
#include "FakeTool.h"
#include "media/FFmpegLocator.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/JobRunner.h"
#include "engine/ManifestLog.h"
#include "engine/OutputLocations.h"
#include "media/ProcessRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RunnerFixtures;

namespace {

// "name: status label" for every job, as the run_engine helper prints them.
QStringList outcomes(const BurnInEngine& engine)
{
    QStringList lines;
    for (const ProxyJob& job : engine.jobs())
        lines << job.sourceURL.fileName() + ": " + job.status.label();
    return lines;
}

// The manifest's data lines as "source -> proxy: status" (names without commas).
QStringList loggedJobs(const RunFolder& folder)
{
    QStringList jobs;
    for (const QByteArray& line : folder.manifestLines().mid(1)) {
        const QList<QByteArray> fields = line.split(',');
        jobs << QString::fromUtf8(fields.value(0) + " -> " + fields.value(1) + ": " + fields.value(7));
    }
    jobs.sort();
    return jobs;
}

// What the output folder holds, hidden entries included.
QStringList outputEntries(const RunFolder& folder)
{
    return QDir(folder.outDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// An exclusive flock of a file, as another program holding it would have.
class HeldLock {
public:
    explicit HeldLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool isHeld() const { return m_fd >= 0; }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

QProcess* startHelper(const QStringList& sources)
{
    auto* helper = new QProcess;
    helper->setProcessChannelMode(QProcess::SeparateChannels);
    helper->setReadChannel(QProcess::StandardOutput);
    helper->start(QStringLiteral(FRAMELOOM_RUN_ENGINE_HELPER), sources);
    return helper;
}

enum class Runs { twoPrograms, twoEngines, oneEngineTwoPaths };
enum class Link { chunkFolder, temporaryFile, manifest, proxy, outputFolder, claim, insideLeftover };
enum class Quit { engineDestroyed, programKilled, logCannotBeWritten };

} // namespace

class RunSafetyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void proxyNameRule_data();
    void proxyNameRule();
    void namesakesGetTheirOwnProxies_data();
    void namesakesGetTheirOwnProxies();
    void twoRunsOnOneFolder_data();
    void twoRunsOnOneFolder();
    void claimedWorkWaitsAndItsLeftoversStay();
    void linksAreNeverFollowed_data();
    void linksAreNeverFollowed();
    void onlyRegularFilesAreSources_data();
    void onlyRegularFilesAreSources();
    void toolMakingNoProgressFailsItsJob_data();
    void toolMakingNoProgressFailsItsJob();
    void proxyAndLogLineGoTogether_data();
    void proxyAndLogLineGoTogether();
    void anyNameIsEncodedAndJoined_data();
    void anyNameIsEncodedAndJoined();
    void truncatedSourceFailsWithWhatIsMissing_data();
    void truncatedSourceFailsWithWhatIsMissing();
    void sourceChangedDuringItsJobFails_data();
    void sourceChangedDuringItsJobFails();

private:
    QString clip(const QString& name) const { return m_clips.filePath(name); }

    QTemporaryDir m_clips;
};

void RunSafetyTest::initTestCase()
{
    QualityPresets::setSaved(QualityPreset::tiny);
    QVERIFY(makeClip(clip("short.mov"), 2));
    QVERIFY(makeClip(clip("long.mov"), 91, 2, false));
}

void RunSafetyTest::cleanup()
{
    FFmpegLocator::overrideToolPathsForTesting(QString(), QString());
    ProcessRunner::setStallSecondsForTesting(60);
}

void RunSafetyTest::proxyNameRule_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("folder");
    QTest::addColumn<QString>("plainProxyOrigin");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no namesake") << "take.mov" << QStringList{"take.mov", "other.mov", "take.txt"} << ""
                                 << "take_proxy.mp4";
    QTest::newRow("first of two namesakes") << "take.mov" << QStringList{"take.mov", "take.mp4"} << ""
                                            << "take_proxy.mp4";
    QTest::newRow("second of two namesakes") << "take.mp4" << QStringList{"take.mov", "take.mp4"} << ""
                                             << "take.mp4_proxy.mp4";
    QTest::newRow("capitals sort first") << "a.mov" << QStringList{"a.MOV", "a.mov"} << "" << "a.mov_proxy.mp4";
    QTest::newRow("case is ignored") << "take.MP4" << QStringList{"Take.mov", "take.MP4"} << ""
                                     << "take.MP4_proxy.mp4";
    QTest::newRow("the proxy there is its own") << "take.mov" << QStringList{"take.MOV", "take.mov"} << "take.mov"
                                                << "take_proxy.mp4";
    QTest::newRow("the proxy there is another's")
        << "take.MOV" << QStringList{"take.MOV", "take.mov"} << "take.mov" << "take.MOV_proxy.mp4";
    QTest::newRow("another's, without a namesake") << "take.mp4" << QStringList{"take.mp4"} << "take.mov"
                                                   << "take.mp4_proxy.mp4";
}

void RunSafetyTest::proxyNameRule()
{
    QFETCH(QString, source);
    QFETCH(QStringList, folder);
    QFETCH(QString, plainProxyOrigin);
    QFETCH(QString, expected);
    const std::optional<QString> origin = plainProxyOrigin.isEmpty() ? std::nullopt : std::optional(plainProxyOrigin);
    QCOMPARE(chooseProxyFileName(source, folder, origin), expected);
}

void RunSafetyTest::namesakesGetTheirOwnProxies_data()
{
    // A first run over some sources; then some are removed, and a second run
    // goes over the others. Every source is a second longer than the one
    // before it, so a proxy's length tells which source it was made from.
    QTest::addColumn<QStringList>("firstRun");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("secondRun");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("take.mov and take.mp4")
        << QStringList() << QStringList() << QStringList{"take.mov", "take.mp4"}
        << QStringList{"take.mov: Done -> take_proxy.mp4", "take.mp4: Done -> take.mp4_proxy.mp4"};
    QTest::newRow("a.mov and a.MOV") << QStringList() << QStringList() << QStringList{"a.mov", "a.MOV"}
                                     << QStringList{"a.mov: Done -> a.mov_proxy.mp4", "a.MOV: Done -> a_proxy.mp4"};
    QTest::newRow("namesake added later sorts first")
        << QStringList{"take.mov"} << QStringList() << QStringList{"take.mov", "take.MOV"}
        << QStringList{"take.mov: Already done -> take_proxy.mp4", "take.MOV: Done -> take.MOV_proxy.mp4"};
    QTest::newRow("proxy of a source that is gone")
        << QStringList{"take.mov"} << QStringList{"take.mov"} << QStringList{"take.mp4"}
        << QStringList{"take.mp4: Done -> take.mp4_proxy.mp4"};
}

void RunSafetyTest::namesakesGetTheirOwnProxies()
{
    QFETCH(QStringList, firstRun);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, secondRun);
    QFETCH(QStringList, expected);
    RunFolder folder;
    QStringList names = firstRun;
    for (const QString& name : secondRun) {
        if (!names.contains(name))
            names << name;
    }
    const auto secondsOf = [&](const QString& name) { return 1.0 + double(names.indexOf(name)); };
    QStringList expectedLog;
    if (!firstRun.isEmpty()) {
        BurnInEngine engine;
        for (const QString& name : firstRun) {
            QVERIFY(makeClip(folder.path(name), secondsOf(name), 5, false));
            engine.enqueue({folder.url(name)});
            expectedLog << name + " -> " + proxyFileName(name) + ": done";
        }
        QVERIFY(runToEnd(engine));
    }
    const QByteArray firstProxy = readFile(folder.outPath("take_proxy.mp4"));
    for (const QString& name : removed)
        QVERIFY(QFile::remove(folder.path(name)));
    // Namesakes added after the first run.
    for (const QString& name : secondRun) {
        if (!QFileInfo::exists(folder.path(name)))
            QVERIFY(makeClip(folder.path(name), secondsOf(name), 5, false));
    }
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());

    BurnInEngine engine;
    for (const QString& name : secondRun)
        engine.enqueue({folder.url(name)});
    QVERIFY(runToEnd(engine));

    QStringList results;
    for (const ProxyJob& job : engine.jobs()) {
        const QString name = job.sourceURL.fileName();
        const QString row = expected.filter(QRegularExpression("^" + QRegularExpression::escape(name) + ":")).value(0);
        const QString proxyName = row.section(" -> ", 1);
        results << name + ": " + job.status.label() + " -> " + proxyName;
        const QString proxy = folder.outPath(proxyName);
        QVERIFY2(MediaFixtures::decodeErrors(proxy).isEmpty(), qPrintable(proxy));
        // Each proxy is made from its own source.
        QVERIFY2(qAbs(MediaFixtures::probeEntry(proxy, "format=duration").toDouble() - secondsOf(name)) < 0.3,
                 qPrintable(name + " has " + proxyName));
        if (job.status == JobStatus::done())
            expectedLog << name + " -> " + proxyName + ": done";
    }
    QCOMPARE(results, expected);
    expectedLog.removeDuplicates();
    expectedLog.sort();
    // One line a source, in whichever run made it; a skip adds none.
    QCOMPARE(loggedJobs(folder), expectedLog);
    if (!removed.isEmpty())
        QCOMPARE(readFile(folder.outPath("take_proxy.mp4")), firstProxy);

    // Once made, every proxy keeps its name: the next run finds them all done.
    BurnInEngine again;
    for (const QString& name : secondRun)
        again.enqueue({folder.url(name)});
    QVERIFY(runToEnd(again));
    for (const ProxyJob& job : again.jobs())
        QCOMPARE(job.status, JobStatus::skipped());
    QCOMPARE(loggedJobs(folder), expectedLog);
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::twoRunsOnOneFolder_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<Runs>("runs");
    QTest::newRow("two programs, shared sources")
        << QStringList{"a.mov", "b.mov", "c.mov"} << QStringList{"a.mov", "b.mov", "c.mov"} << Runs::twoPrograms;
    QTest::newRow("two programs, different sources")
        << QStringList{"a.mov", "b.mov"} << QStringList{"c.mov", "d.mov"} << Runs::twoPrograms;
    QTest::newRow("two engines in one program, shared sources")
        << QStringList{"a.mov", "b.mov", "c.mov"} << QStringList{"c.mov", "b.mov", "a.mov"} << Runs::twoEngines;
    // The second list reaches the folder through a link to it: two jobs, one source.
    QTest::newRow("one engine, each source under two paths")
        << QStringList{"a.mov", "b.mov"} << QStringList{"a.mov", "b.mov"} << Runs::oneEngineTwoPaths;
}

void RunSafetyTest::twoRunsOnOneFolder()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(Runs, runs);
    RunFolder folder;
    QStringList names = first + second;
    names.removeDuplicates();
    for (const QString& name : names)
        QVERIFY(QFile::copy(clip("short.mov"), folder.path(name)));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    QTemporaryDir linkHolder;
    const QString linkedFolder = linkHolder.filePath("card");
    QVERIFY(QFile::link(folder.path(), linkedFolder));
    const auto paths = [&](const QStringList& list, const QString& base) {
        QStringList result;
        for (const QString& name : list)
            result << base + '/' + name;
        return result;
    };

    QStringList reported;
    if (runs == Runs::twoPrograms) {
        std::unique_ptr<QProcess> one(startHelper(paths(first, folder.path())));
        std::unique_ptr<QProcess> other(startHelper(paths(second, folder.path())));
        for (QProcess* helper : {one.get(), other.get()}) {
            QVERIFY(helper->waitForFinished(120000));
            QCOMPARE(helper->exitCode(), 0);
            reported << QString::fromUtf8(helper->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        }
    } else {
        BurnInEngine one;
        BurnInEngine other;
        BurnInEngine& forSecond = runs == Runs::twoEngines ? other : one;
        const QString secondBase = runs == Runs::twoEngines ? folder.path() : linkedFolder;
        for (const QString& path : paths(first, folder.path()))
            one.enqueue({QUrl::fromLocalFile(path)});
        for (const QString& path : paths(second, secondBase))
            forSecond.enqueue({QUrl::fromLocalFile(path)});
        JobRunner oneRunner(&one);
        JobRunner otherRunner(&other);
        oneRunner.start();
        otherRunner.start();
        QTRY_VERIFY_WITH_TIMEOUT(!one.isRunning() && !other.isRunning(), 120000);
        reported << outcomes(one) << outcomes(other);
    }

    // Each source is encoded once; a run that met it later finds it done.
    for (const QString& name : names) {
        QCOMPARE(reported.count(name + ": Done"), 1);
        QCOMPARE(reported.filter(name + ":").size(), first.count(name) + second.count(name));
        const QString proxy = folder.outPath(proxyFileName(name));
        QVERIFY2(MediaFixtures::decodeErrors(proxy).isEmpty(), qPrintable(MediaFixtures::decodeErrors(proxy)));
        QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(clip("short.mov")));
    }
    const QList<QByteArray> lines = folder.manifestLines();
    QCOMPARE(lines.value(0) + '\n', ManifestLog::headerLine().toUtf8());
    QStringList expectedLog;
    for (const QString& name : names)
        expectedLog << name + " -> " + proxyFileName(name) + ": done";
    expectedLog.sort();
    QCOMPARE(loggedJobs(folder), expectedLog);
    QStringList expectedEntries{"manifest.csv"};
    for (const QString& name : names)
        expectedEntries << proxyFileName(name);
    expectedEntries.sort();
    QCOMPARE(outputEntries(folder), expectedEntries);
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::claimedWorkWaitsAndItsLeftoversStay()
{
    // Another program holds the claim on claimed.mov's proxy; what lies in its
    // temporary name and chunk folder is that program's work in progress.
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("claimed.mov")));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("free.mov")));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    QVERIFY(QDir().mkpath(folder.outPath(".chunks_claimed")));
    QVERIFY(writeFile(folder.outPath(".tmp_claimed_proxy.mp4"), "being written elsewhere"));
    QVERIFY(writeFile(folder.outPath(".chunks_claimed/part_0000.mp4"), "being written elsewhere"));
    HeldLock claim(folder.outPath(".claim_claimed_proxy.mp4"));
    QVERIFY(claim.isHeld());
    BurnInEngine engine;
    engine.enqueue({folder.url("claimed.mov")});
    engine.enqueue({folder.url("free.mov")});
    const QUuid claimed = engine.jobs().at(0).id;
    const QUuid free = engine.jobs().at(1).id;
    JobRunner runner(&engine);
    QSignalSpy finished(&runner, &JobRunner::runFinished);

    runner.start();
    // The run goes on with the next job meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(engine.job(free)->status, JobStatus::done(), 60000);
    QCOMPARE(engine.job(claimed)->status, JobStatus::queued());
    QVERIFY(engine.isRunning());
    QCOMPARE(readFile(folder.outPath(".tmp_claimed_proxy.mp4")), QByteArray("being written elsewhere"));
    QCOMPARE(readFile(folder.outPath(".chunks_claimed/part_0000.mp4")), QByteArray("being written elsewhere"));

    // The other program ends without a proxy: its leftovers are stale now.
    claim.release();
    QVERIFY(finished.wait(60000));
    QCOMPARE(engine.job(claimed)->status, JobStatus::done());
    QVERIFY(MediaFixtures::decodeErrors(folder.outPath("claimed_proxy.mp4")).isEmpty());
    QCOMPARE(outputEntries(folder), QStringList({"claimed_proxy.mp4", "free_proxy.mp4", "manifest.csv"}));
    QCOMPARE(loggedJobs(folder), QStringList({"claimed.mov -> claimed_proxy.mp4: done",
                                              "free.mov -> free_proxy.mp4: done"}));
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::linksAreNeverFollowed_data()
{
    QTest::addColumn<Link>("link");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("linkName");
    QTest::newRow("chunk folder") << Link::chunkFolder << "long.mov" << ".chunks_long";
    QTest::newRow("temporary file") << Link::temporaryFile << "clip.mov" << ".tmp_clip_proxy.mp4";
    // The name could write lines of its choosing into the link's target.
    QTest::newRow("manifest, source name with line breaks")
        << Link::manifest << "x\nroot,line\n.mov" << "manifest.csv";
    QTest::newRow("proxy") << Link::proxy << "clip.mov" << "clip_proxy.mp4";
    QTest::newRow("output folder") << Link::outputFolder << "clip.mov" << "burnin_proxies";
    QTest::newRow("claim file") << Link::claim << "clip.mov" << ".claim_clip_proxy.mp4";
    // A leftover chunk folder is the run's own to remove, but not what its links point to.
    QTest::newRow("inside a leftover chunk folder")
        << Link::insideLeftover << "clip.mov" << ".chunks_clip/part_0000.mp4";
}

void RunSafetyTest::linksAreNeverFollowed()
{
    QFETCH(Link, link);
    QFETCH(QString, source);
    QFETCH(QString, linkName);
    RunFolder folder;
    QVERIFY(QFile::copy(clip(source == "long.mov" ? "long.mov" : "short.mov"), folder.path(source)));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    // Somebody else's things, outside the output folder.
    QTemporaryDir elsewhere;
    QVERIFY(writeFile(elsewhere.filePath("precious.txt"), "keep me\n"));
    const bool targetIsFolder = link == Link::chunkFolder || link == Link::outputFolder;
    const QString target = targetIsFolder ? elsewhere.path() : elsewhere.filePath("precious.txt");
    QVERIFY(QDir().mkpath(link == Link::outputFolder ? folder.path() : folder.outDir()));
    const QString linkPath = link == Link::outputFolder ? folder.outDir() : folder.outPath(linkName);
    if (link == Link::insideLeftover) {
        QVERIFY(QDir().mkpath(folder.outPath(".chunks_clip")));
        QVERIFY(QFile::link(elsewhere.path(), folder.outPath(".chunks_clip/inner")));
    }
    QVERIFY(QFile::link(target, linkPath));
    const QMap<QString, QByteArray> targetBefore = fileDigests(elsewhere.path());

    BurnInEngine engine;
    engine.enqueue({folder.url(source)});
    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QCOMPARE(fileDigests(elsewhere.path()), targetBefore);
    QCOMPARE(readFile(elsewhere.filePath("precious.txt")), QByteArray("keep me\n"));
    QCOMPARE(fileDigests(folder.path()), sources);
    if (link == Link::insideLeftover) {
        QCOMPARE(job.status, JobStatus::done());
        QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
        return;
    }
    QCOMPARE(job.status, JobStatus::failed(linkName + " is a symbolic link"));
    QVERIFY2(job.errorDetail && job.errorDetail->contains(linkPath), qPrintable(job.errorDetail.value_or("")));
    QCOMPARE(QFileInfo(linkPath).symLinkTarget(), target);
    if (link != Link::outputFolder && link != Link::manifest)
        QVERIFY(!QFileInfo::exists(folder.outPath("manifest.csv")));
}

void RunSafetyTest::onlyRegularFilesAreSources_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dropFolder");
    QTest::newRow("FIFO") << "a FIFO (named pipe)" << false;
    QTest::newRow("device, through a link") << "a device" << false;
    QTest::newRow("folder, in a dropped folder") << "a folder" << true;
}

void RunSafetyTest::onlyRegularFilesAreSources()
{
    QFETCH(QString, kind);
    QFETCH(bool, dropFolder);
    RunFolder folder;
    const QString odd = folder.path("clip.mov");
    if (kind == "a FIFO (named pipe)")
        QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0644), 0);
    else if (kind == "a device")
        QVERIFY(QFile::link("/dev/zero", odd));
    else
        QVERIFY(QDir().mkpath(odd));
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("good.mov")));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    BurnInEngine engine;
    if (dropFolder)
        engine.enqueue({QUrl::fromLocalFile(folder.path())});
    else
        engine.enqueue({QUrl::fromLocalFile(odd), folder.url("good.mov")});
    QCOMPARE(engine.jobs().size(), 2);

    QVERIFY(runToEnd(engine));

    for (const ProxyJob& job : engine.jobs()) {
        if (job.sourceURL.fileName() == "good.mov") {
            QCOMPARE(job.status, JobStatus::done());
            continue;
        }
        QCOMPARE(job.status, JobStatus::failed("not a regular file"));
        QCOMPARE(job.progress, 0.0);
        QCOMPARE(*job.errorDetail, odd + " is " + kind + ", not a regular file: only files are encoded.");
    }
    QCOMPARE(loggedJobs(folder), QStringList({"clip.mov -> clip_proxy.mp4: failed: metadata",
                                              "good.mov -> good_proxy.mp4: done"}));
    if (kind == "a FIFO (named pipe)") {
        // Nobody is left reading it.
        QCOMPARE(::open(QFile::encodeName(odd).constData(), O_WRONLY | O_NONBLOCK), -1);
        QCOMPARE(errno, ENXIO);
    }
    QVERIFY(processesMentioning(folder.path()).isEmpty());
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::toolMakingNoProgressFailsItsJob_data()
{
    QTest::addColumn<QString>("silentTool");
    QTest::addColumn<QString>("reason");
    QTest::newRow("probe") << "ffprobe" << "could not read metadata";
    QTest::newRow("encoder") << "ffmpeg" << "encode error";
}

void RunSafetyTest::toolMakingNoProgressFailsItsJob()
{
    QFETCH(QString, silentTool);
    QFETCH(QString, reason);
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    QTemporaryDir tools;
    // As a tool stuck on a dead network share would: nothing printed, no end.
    const QString silent = writeFakeTool(tools.path(), silentTool, "exec sleep 297");
    FFmpegLocator::overrideToolPathsForTesting(silentTool == "ffmpeg" ? silent : QString(),
                                               silentTool == "ffprobe" ? silent : QString());
    // Long enough for every real query of a small clip, even on a busy machine.
    ProcessRunner::setStallSecondsForTesting(3);
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});

    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QCOMPARE(job.status, JobStatus::failed(reason));
    QVERIFY2(job.errorDetail && job.errorDetail->contains("made no progress"),
             qPrintable(job.errorDetail.value_or("")));
    QVERIFY(processesMentioning("sleep 297").isEmpty());
    QVERIFY(!QFileInfo::exists(folder.outPath("clip_proxy.mp4")));
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::proxyAndLogLineGoTogether_data()
{
    QTest::addColumn<Quit>("quit");
    QTest::newRow("engine destroyed") << Quit::engineDestroyed;
    QTest::newRow("program killed") << Quit::programKilled;
    QTest::newRow("log cannot be written") << Quit::logCannotBeWritten;
}

void RunSafetyTest::proxyAndLogLineGoTogether()
{
    QFETCH(Quit, quit);
    RunFolder folder;
    QVERIFY(QFile::copy(clip("short.mov"), folder.path("clip.mov")));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    QVERIFY(QDir().mkpath(folder.outDir()));
    const QString log = folder.outPath("manifest.csv");
    const QString proxy = folder.outPath("clip_proxy.mp4");

    if (quit == Quit::logCannotBeWritten) {
        // A full disk: the log has room for no more line.
        const QByteArray earlier = ManifestLog::headerLine().toUtf8() + QByteArray("an earlier line\n").repeated(12000);
        QVERIFY(writeFile(log, earlier));
        {
            FileSizeLimit full(earlier.size() + 40);
            BurnInEngine engine;
            engine.enqueue({folder.url("clip.mov")});
            QVERIFY(runToEnd(engine));
            QCOMPARE(engine.jobs().first().status, JobStatus::done());
        }
        QCOMPARE(readFile(log), earlier);
    } else {
        // Another program holds the log while the proxy is moved into place;
        // the quit comes then.
        QVERIFY(writeFile(log, QByteArray()));
        HeldLock logLock(log);
        QVERIFY(logLock.isHeld());
        if (quit == Quit::programKilled) {
            std::unique_ptr<QProcess> helper(startHelper({folder.path("clip.mov")}));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(proxy) || helper->state() == QProcess::NotRunning, 60000);
            QVERIFY(helper->state() == QProcess::Running);
            ::kill(static_cast<pid_t>(helper->processId()), SIGKILL);
            QVERIFY(helper->waitForFinished());
        } else {
            auto engine = std::make_unique<BurnInEngine>();
            engine->enqueue({folder.url("clip.mov")});
            auto runner = std::make_unique<JobRunner>(engine.get());
            runner->start();
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(proxy), 60000);
            QVERIFY(engine->isRunning());
            runner.reset();
            engine.reset();
        }
        logLock.release();
        QCOMPARE(readFile(log), QByteArray());
    }
    QVERIFY(MediaFixtures::decodeErrors(proxy).isEmpty());

    // The next run meets the proxy and finishes its log line.
    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));
    QCOMPARE(engine.jobs().first().status, JobStatus::skipped());
    const QList<QByteArray> lines = folder.manifestLines();
    QCOMPARE(lines.value(0) + '\n', ManifestLog::headerLine().toUtf8());
    const QByteArray last = lines.value(lines.size() - 1);
    QVERIFY2(last.startsWith("clip.mov,clip_proxy.mp4,") && last.contains(",done,"), last.constData());
    const auto isClipLine = [](const QByteArray& line) { return line.startsWith("clip.mov,"); };
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(), isClipLine), 1);
    QCOMPARE(outputEntries(folder), QStringList({"clip_proxy.mp4", "manifest.csv"}));
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::anyNameIsEncodedAndJoined_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("clipName");
    // A line break cannot stand in the join's list of parts.
    QTest::newRow("line break, chunked") << "take\none.mov" << "long.mov";
    // 251 bytes: the proxy's own name and every hidden name would pass 255 bytes.
    QTest::newRow("251 bytes, chunked") << QString(247, 'x') + ".mov" << "long.mov";
    QTest::newRow("251 bytes of two-byte characters") << QString(123, QChar(0xe9)) + "x.mov" << "short.mov";
}

void RunSafetyTest::anyNameIsEncodedAndJoined()
{
    QFETCH(QString, name);
    QFETCH(QString, clipName);
    RunFolder folder;
    QVERIFY(QFile::copy(clip(clipName), folder.path(name)));
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());
    BurnInEngine engine;
    engine.enqueue({folder.url(name)});
    QVERIFY(runToEnd(engine));

    const ProxyJob job = engine.jobs().first();
    QVERIFY2(job.status == JobStatus::done(), qPrintable(job.status.label() + ": " + job.errorDetail.value_or("")));
    const QString proxyName = proxyFileName(name);
    QVERIFY(QFile::encodeName(proxyName).size() <= 255);
    const QString proxy = folder.outPath(proxyName);
    QVERIFY2(MediaFixtures::decodeErrors(proxy).isEmpty(), qPrintable(proxy));
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(folder.path(name)));
    QStringList expectedEntries{proxyName, "manifest.csv"};
    expectedEntries.sort();
    QCOMPARE(outputEntries(folder), expectedEntries);
    // The name is one quoted field of one line, whatever it holds.
    const QByteArray log = readFile(folder.outPath("manifest.csv"));
    QVERIFY2(log.contains("\n\"" + name.toUtf8() + "\",\"" + proxyName.toUtf8() + "\",")
                 || log.contains("\n" + name.toUtf8() + "," + proxyName.toUtf8() + ","),
             log.constData());
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::truncatedSourceFailsWithWhatIsMissing_data()
{
    QTest::addColumn<double>("keptShare");
    QTest::addColumn<bool>("isShort");
    QTest::newRow("whole") << 1.0 << false;
    QTest::newRow("half the file") << 0.5 << true;
}

void RunSafetyTest::truncatedSourceFailsWithWhatIsMissing()
{
    QFETCH(double, keptShare);
    QFETCH(bool, isShort);
    RunFolder folder;
    // Its header first, as cameras write it: what is cut off leaves the declared length standing.
    QVERIFY(makeClip(folder.path("whole.mov"), 10, 5));
    QVERIFY(MediaFixtures::runTool("ffmpeg", {"-v", "error", "-i", folder.path("whole.mov"), "-c", "copy", "-movflags",
                                              "+faststart", folder.path("clip.mov")}));
    QVERIFY(QFile::remove(folder.path("whole.mov")));
    QFile source(folder.path("clip.mov"));
    QVERIFY(source.resize(qint64(double(source.size()) * keptShare)));
    QCOMPARE(MediaFixtures::probeEntry(folder.path("clip.mov"), "format=duration").toDouble(), 10.0);
    const QMap<QString, QByteArray> sources = fileDigests(folder.path());

    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));
    const ProxyJob job = engine.jobs().first();
    const QString proxy = folder.outPath("clip_proxy.mp4");
    // The proxy stays either way, whole to its last readable frame.
    QVERIFY2(MediaFixtures::decodeErrors(proxy).isEmpty(), qPrintable(proxy));
    const double proxySeconds = MediaFixtures::probeEntry(proxy, "format=duration").toDouble();
    if (isShort) {
        const QRegularExpressionMatch reason =
            QRegularExpression("^proxy is (\\d+\\.\\d) s short of the source$").match(job.status.reason());
        QVERIFY2(job.status.isFailed() && reason.hasMatch(), qPrintable(job.status.label()));
        QVERIFY(qAbs(reason.captured(1).toDouble() - (10.0 - proxySeconds)) <= 0.1);
        QVERIFY(proxySeconds < 7.0);
        QVERIFY(job.errorDetail && job.errorDetail->contains("truncated"));
    } else {
        QCOMPARE(job.status, JobStatus::done());
    }
    QCOMPARE(loggedJobs(folder),
             QStringList({isShort ? "clip.mov -> clip_proxy.mp4: failed: encode error" : "clip.mov -> clip_proxy.mp4: done"}));

    // What could be read is made once: the next run keeps it.
    BurnInEngine again;
    again.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(again));
    QCOMPARE(again.jobs().first().status, JobStatus::skipped());
    QCOMPARE(fileDigests(folder.path()), sources);
}

void RunSafetyTest::sourceChangedDuringItsJobFails_data()
{
    // Done to the source by a stand-in for ffmpeg once the first step of its
    // job is over, or before any step reads the source: then the second
    // chunk starts past the end of the new, shorter file and fails itself.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("clipName");
    QTest::addColumn<bool>("beforeAnyStep");
    const QString replace = "cp '<other>' '<source>.new' && mv '<source>.new' '<source>'";
    QTest::newRow("replaced by another file, chunked") << replace << "long.mov" << false;
    QTest::newRow("replaced before any step reads it, chunked") << replace << "long.mov" << true;
    QTest::newRow("grown") << "printf x >> '<source>'" << "short.mov" << false;
    QTest::newRow("touched") << "touch -d 2001-01-01 '<source>'" << "short.mov" << false;
}

void RunSafetyTest::sourceChangedDuringItsJobFails()
{
    QFETCH(QString, change);
    QFETCH(QString, clipName);
    QFETCH(bool, beforeAnyStep);
    RunFolder folder;
    const QString source = folder.path("clip.mov");
    QVERIFY(QFile::copy(clip(clipName), source));
    QTemporaryDir tools;
    const QString marker = tools.filePath("changed");
    const QString changeText = change.replace("<other>", clip("short.mov")).replace("<source>", source);
    // Before: the first step to start makes the change, and every step waits for it.
    const QString script = beforeAnyStep
        ? QString("if mkdir '%2.taken' 2>/dev/null; then %3; touch '%2'; fi\n"
                  "while [ ! -e '%2' ]; do sleep 0.05; done\n"
                  "exec '%1' \"$@\"")
        : QString("'%1' \"$@\"; status=$?\n"
                  "if [ ! -e '%2' ]; then touch '%2'; %3; fi\n"
                  "exit $status");
    FFmpegLocator::overrideToolPathsForTesting(
        writeFakeTool(tools.path(), "ffmpeg", script.arg(FFmpegLocator::ffmpegPath(), marker, changeText)), QString());

    BurnInEngine engine;
    engine.enqueue({folder.url("clip.mov")});
    QVERIFY(runToEnd(engine));
    QVERIFY(QFileInfo::exists(marker));
    const ProxyJob job = engine.jobs().first();
    QCOMPARE(job.status, JobStatus::failed("source changed during encode"));
    QVERIFY(job.errorDetail && job.errorDetail->contains(source));
    // Nothing made of the mixed source is kept.
    QCOMPARE(outputEntries(folder), QStringList({"manifest.csv"}));
    QCOMPARE(loggedJobs(folder), QStringList({"clip.mov -> clip_proxy.mp4: failed: encode error"}));
    // The source is as the change left it, nothing more.
    QByteArray expected = readFile(clip(clipName.startsWith("long") ? "short.mov" : clipName));
    if (change.startsWith("printf"))
        expected += 'x';
    QCOMPARE(readFile(source), expected);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    RunSafetyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_runsafety.moc"
