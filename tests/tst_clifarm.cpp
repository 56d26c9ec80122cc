// One long source across a farm's machines, with frameloom-cli's commands
// run by hand in the order a scheduler runs them: a plan, its steps at once
// and out of order, requeued steps, the join, and what other processes do
// while the plan holds the source.
#include "CliProcess.h"
#include "CsvReader.h"
#include "MediaFixtures.h"
#include "TextReading.h"

#include "engine/QualityPreset.h"
#include "media/FilterGraph.h"
#include "media/MetadataProbe.h"
#include "media/OverlayLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

using namespace CliProcess;

namespace {

// The build defines FRAMELOOM_CLI_PROGRAM, and it must be a string literal, since QStringLiteral
// works on nothing else.
const QString program = QStringLiteral(FRAMELOOM_CLI_PROGRAM);
// Written into the source by makeLongSource(). timecodeAfter() has the starting hour built in as
// 1, so the two must change together.
const QString startTimecode = QStringLiteral("01:00:00:00");
const QString digits = QStringLiteral("0123456789:");
// The steps of the source's plan with --jobs 3: the sound, then three picture chunks.
constexpr int planSteps = 4;

// The preset set here must stay the one that recipeByHandMakesTheProxy() hands to presetFacts(),
// or that test would look for the text in the wrong place.
QProcessEnvironment nodeEnvironment()
{
    QProcessEnvironment environment = headlessEnvironment();
    environment.insert("FRAMELOOM_PRESET", "tiny");
    return environment;
}

Finished runCli(const QStringList& arguments, const QString& folder)
{
    return CliProcess::run(program, arguments, folder, nodeEnvironment());
}

// What a camera writes at its worst for chunks: 23.976 frames a second,
// open GOPs ten seconds long with B-frames, and sound; long enough for three
// chunks of at least 30 s.
bool makeLongSource(const QString& path)
{
    // Both generators run without end, so -t 95 after the inputs is what stops the file. A third
    // of 95 s is about 31.7 s, just above the 30 s a chunk needs; a shorter source could give
    // fewer steps than planSteps.
    return MediaFixtures::runTool(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=480x270:rate=24000/1001", "-f", "lavfi",
                   "-i", "sine=frequency=440:sample_rate=48000", "-t", "95", "-c:v", "libx264", "-preset", "veryfast",
                   "-bf", "3", "-g", "240", "-x264-params", "open-gop=1", "-pix_fmt", "yuv420p", "-c:a", "aac",
                   "-timecode", startTimecode, path});
}

// Gives an empty object unless there is exactly one event. A caller's comparison of "event" then
// fails on silence and on extra events alike.
QJsonObject onlyEvent(const QByteArray& out)
{
    const QList<QJsonObject> events = jsonEvents(out);
    return events.size() == 1 ? events.first() : QJsonObject();
}

// "01:00:00:00" and frames later, at the timecode's 24 frames a second.
QString timecodeAfter(qint64 frames)
{
    // Counts whole frames at 24 to the second although the video runs at 23.976, because timecode
    // without dropped numbers does the same. Frame 2277 is 94 s and 21 frames, so 01:01:34:21.
    const qint64 seconds = frames / 24;
    return QString::asprintf("%02lld:%02lld:%02lld:%02lld", 1 + seconds / 3600, seconds / 60 % 60, seconds % 60,
                             frames % 24);
}

// A file that cannot be opened reads as empty. plan() relies on this: no bytes give an empty JSON
// object, and so no steps.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test calls initTestCase() once and init() before each test function and each data row. A test
// then calls plan(), which fills m_planPath and m_plan; runSteps() and partOf() work from those
// two.
class CliFarmTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void recipeByHandMakesTheProxy();
    void requeuedStepIsRedoneAlone_data();
    void requeuedStepIsRedoneAlone();
    void joinNamesTheMissingSteps();
    void leaseKeepsOthersAway_data();
    void leaseKeepsOthersAway();
    void staleLeaseIsTakenOver();
    void stepsRefused_data();
    void stepsRefused();
    void abandonRemovesThePlansWorkOnly();

private:
    enum class Output { plain, json };
    // Plans the test's source; the plan's path, or empty.
    QString plan(Output output = Output::json);
    // Runs the steps at once, each a process of its own; their JSON events, by step.
    QList<QJsonObject> runSteps(const QList<int>& steps);
    // Valid only after plan(), as the part's name comes from m_plan. Steps count from 1.
    QString partOf(int step) const;

    // Holds the encoded source for the whole run, apart from m_folder, which is replaced for each
    // test.
    QTemporaryDir m_sources;
    QString m_longSource;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_source;
    QString m_planPath;
    QJsonObject m_plan;
};

void CliFarmTest::initTestCase()
{
    // Encoding 95 s is slow, so it is done once and init() copies the result. If it fails here, Qt
    // Test skips the test functions.
    m_longSource = m_sources.filePath("long.MOV");
    QVERIFY(makeLongSource(m_longSource));
}

void CliFarmTest::init()
{
    // Assigning the new folder destroys the previous QTemporaryDir and its files with it, so no
    // plan, part or proxy reaches the next test. The source is a copy because stepsRefused()
    // appends to it.
    m_folder = std::make_unique<QTemporaryDir>();
    m_source = m_folder->filePath("A001.MOV");
    QVERIFY(QFile::copy(m_longSource, m_source));
}

// Reports failure as an empty string, since QVERIFY returns without a value and cannot stand in a
// function that returns a QString. Each caller checks for empty.
QString CliFarmTest::plan(Output output)
{
    const QStringList json = output == Output::json ? QStringList{"--json"} : QStringList();
    const Finished planned = runCli(QStringList{"--plan", "--jobs", "3"} + json + QStringList{m_source}, m_folder->path());
    if (planned.exitCode != 0) {
        qWarning("%s", planned.err.constData());
        return QString();
    }
    // The path, then the number of steps, a line each; or one object.
    const QList<QByteArray> lines = planned.out.split('\n');
    const QJsonObject event = onlyEvent(planned.out);
    const bool plain = output == Output::plain;
    m_planPath = plain ? QFile::decodeName(lines.value(0)) : event.value("plan").toString();
    // Plain output of a path and "4", each ending in a newline, splits into three items, the last
    // one empty. Any other number of lines is not taken as a plain answer.
    const int steps = plain && lines.size() == 3 ? lines[1].toInt() : event.value("steps").toInt();
    // The plan file itself is read too, so the count the command reports and the steps written in
    // the file must both equal planSteps.
    m_plan = QJsonDocument::fromJson(readAll(m_planPath)).object();
    return steps == planSteps && m_plan.value("steps").toArray().size() == planSteps ? m_planPath : QString();
}

// Results come in the order the steps were given, not by step number: for {3, 1, 4, 2} the first
// event belongs to step 3. A process that fails leaves an empty object in its place, so the list
// is as long as the steps given.
QList<QJsonObject> CliFarmTest::runSteps(const QList<int>& steps)
{
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const int step : steps) {
        processes.push_back(std::make_unique<QProcess>());
        CliProcess::start(*processes.back(), program, {"--json", "--run-step", m_planPath, QString::number(step)},
                          m_folder->path(), nodeEnvironment());
    }
    QList<QJsonObject> events;
    // A second loop, because waiting inside the first would run the steps one after another and
    // never together.
    for (const std::unique_ptr<QProcess>& process : processes) {
        const Finished finished = CliProcess::finish(*process);
        if (finished.exitCode != 0)
            qWarning("%s", finished.err.constData());
        events.append(finished.exitCode == 0 ? onlyEvent(finished.out) : QJsonObject());
    }
    return events;
}

QString CliFarmTest::partOf(int step) const
{
    // Steps count from 1 and the JSON array from 0, hence step - 1.
    const QString part = m_plan.value("steps").toArray().at(step - 1).toObject().value("part").toString();
    return m_folder->filePath("burnin_proxies/.frameloom/A001.parts/" + part);
}

void CliFarmTest::recipeByHandMakesTheProxy()
{
    QVERIFY(!plan(Output::plain).isEmpty());
    QVERIFY(m_planPath.startsWith(m_folder->filePath("burnin_proxies/.frameloom/")));
    // Out of order and at once, as an array's tasks start on a farm.
    const QList<QJsonObject> stepEvents = runSteps({3, 1, 4, 2});
    // A failed step has an empty object here, whose "event" is an empty string, so it fails the
    // first comparison.
    for (const QJsonObject& event : stepEvents) {
        QCOMPARE(event.value("event").toString(), "step");
        QCOMPARE(event.value("already_done").toBool(), false);
    }

    const Finished joined = runCli({"--join", m_planPath}, m_folder->path());
    QVERIFY2(joined.exitCode == 0, joined.err.constData());
    const QString proxy = m_folder->filePath("burnin_proxies/A001_proxy.mp4");
    // Without --json the join prints the proxy's path and a newline; comparing the whole output
    // shows that it prints nothing else.
    QCOMPARE(joined.out, QFile::encodeName(proxy) + '\n');

    // As a user checks it: every frame, a clean decode, the sound, the text on the picture.
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(m_source));
    QCOMPARE(MediaFixtures::decodeErrors(proxy), QString());
    QCOMPARE(MediaFixtures::probeEntry(proxy, "stream=codec_name", "a"), "aac");
    const MetadataProbe::Result probed = MetadataProbe::probe(m_source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probed);
    QVERIFY(meta);
    // The text is placed for the proxy's own size, which need not be the source's 480x270.
    const QSize frame(MediaFixtures::probeEntry(proxy, "stream=width", "v").toInt(),
                      MediaFixtures::probeEntry(proxy, "stream=height", "v").toInt());
    const OverlayBlock block = OverlayLayout::place(frame, presetFacts(QualityPreset::tiny).overlay, meta->tc,
                                                    FilterGraph::elapsedShape(), "FILE DATE  " + meta->fileDate);
    // Where the last chunk starts, after its seek, and the very last frame.
    const int lastChunkStart = m_plan.value("steps").toArray().at(planSteps - 1).toObject().value("first_frame").toInt();
    // A missing "first_frame" would read as 0, and the loop below would then ask for frame -1.
    QVERIFY(lastChunkStart > 0);
    // The frames on both sides of the last seam and the final one: a frame lost or doubled at a
    // seam shifts the numbers after it. If the chunk began at frame 1440, the two sides would read
    // 01:00:59:23 and 01:01:00:00.
    for (const int frameNumber : {lastChunkStart - 1, lastChunkStart, int(meta->frameCount) - 1})
        QCOMPARE(TextReading::readLine(proxy, frameNumber, block.sourceCounter.backing, digits),
                 timecodeAfter(frameNumber));

    // One line, done; nothing of the work is left.
    const std::optional<QList<QStringList>> manifest =
        CsvReader::records(readAll(m_folder->filePath("burnin_proxies/manifest.csv")));
    QVERIFY(manifest);
    // The heading and one record; four steps and a join still make one line for the source.
    QCOMPARE(manifest->size(), 2);
    QCOMPARE(manifest->at(1).at(0), "A001.MOV");
    QCOMPARE(manifest->at(1).at(7), "done");
    QVERIFY(!QFileInfo::exists(m_folder->filePath("burnin_proxies/.frameloom")));
}

void CliFarmTest::requeuedStepIsRedoneAlone_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("halfWritten");
    QTest::newRow("a picture part removed") << 3 << false;
    QTest::newRow("a picture part cut in half") << 3 << true;
    QTest::newRow("the sound part cut in half") << 1 << true;
}

// The whole array requeued after a node lost a part: only that step encodes again.
void CliFarmTest::requeuedStepIsRedoneAlone()
{
    QFETCH(int, step);
    QFETCH(bool, halfWritten);
    QVERIFY(!plan().isEmpty());
    QCOMPARE(runSteps({1, 2, 3, 4}).size(), planSteps);
    // Times taken before the damage, to show below that the intact parts were not written again,
    // whatever their events say.
    QList<QDateTime> madeAt;
    for (int number = 1; number <= planSteps; ++number)
        madeAt.append(QFileInfo(partOf(number)).lastModified());
    // A part cut in half still exists under its name, so a step that only looked for the file
    // would wrongly call it done.
    if (halfWritten) {
        const QByteArray whole = readAll(partOf(step));
        QFile part(partOf(step));
        QVERIFY(part.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The QFile closes at the end of this block, which puts the bytes on disk before the steps
        // run again.
        QCOMPARE(part.write(whole.left(whole.size() / 2)), whole.size() / 2);
    } else {
        QVERIFY(QFile::remove(partOf(step)));
    }

    // Given in number order, so that again[number - 1] is the event of step number.
    const QList<QJsonObject> again = runSteps({1, 2, 3, 4});
    for (int number = 1; number <= planSteps; ++number) {
        QCOMPARE(again[number - 1].value("event").toString(), "step");
        QCOMPARE(again[number - 1].value("already_done").toBool(), number != step);
        if (number != step)
            QCOMPARE(QFileInfo(partOf(number)).lastModified(), madeAt[number - 1]);
    }
    const Finished joined = runCli({"--join", m_planPath}, m_folder->path());
    QVERIFY2(joined.exitCode == 0, joined.err.constData());
    const QString proxy = m_folder->filePath("burnin_proxies/A001_proxy.mp4");
    QCOMPARE(MediaFixtures::videoFrameCount(proxy), MediaFixtures::videoFrameCount(m_source));
    QCOMPARE(MediaFixtures::decodeErrors(proxy), QString());
}

void CliFarmTest::joinNamesTheMissingSteps()
{
    QVERIFY(!plan().isEmpty());
    // Step 3 is left out, a picture chunk from the middle of the video.
    QCOMPARE(runSteps({1, 2, 4}).size(), 3);

    const Finished early = runCli({"--json", "--join", m_planPath}, m_folder->path());
    // The refusal is told twice, as text on the error stream and as an event on standard output,
    // and both must name step 3.
    QCOMPARE(early.exitCode, 1);
    QVERIFY2(early.err.contains("missing steps: 3"), early.err.constData());
    const QJsonObject error = onlyEvent(early.out);
    QCOMPARE(error.value("event").toString(), "error");
    QCOMPARE(error.value("missing_steps").toArray(), QJsonArray({3}));
    QVERIFY(!QFileInfo::exists(m_folder->filePath("burnin_proxies/A001_proxy.mp4")));
    QVERIFY(!QFileInfo::exists(m_folder->filePath("burnin_proxies/manifest.csv")));

    // The lease lives on: the missing step, then the join, finish the proxy.
    QCOMPARE(runSteps({3}).first().value("already_done").toBool(), false);
    const Finished joined = runCli({"--join", m_planPath}, m_folder->path());
    QVERIFY2(joined.exitCode == 0, joined.err.constData());
    QCOMPARE(MediaFixtures::videoFrameCount(m_folder->filePath("burnin_proxies/A001_proxy.mp4")),
             MediaFixtures::videoFrameCount(m_source));
}

void CliFarmTest::leaseKeepsOthersAway_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    // The exit codes differ: asking for a plan of the held source fails with 1, while a run over
    // the folder passes the source by and still ends with 0.
    QTest::newRow("a second plan") << QStringList{"--plan", "A001.MOV"} << 1 << QByteArray("left alone");
    QTest::newRow("a -r run that does not wait")
        << QStringList{"-r", "--no-wait", "."} << 0 << QByteArray("held by another process");
}

void CliFarmTest::leaseKeepsOthersAway()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    QVERIFY(!plan().isEmpty());
    // One finished part gives the other process something it could spoil; the plan and the part
    // are compared byte for byte afterwards.
    QCOMPARE(runSteps({2}).size(), 1);
    const QByteArray planText = readAll(m_planPath);
    const QByteArray part = readAll(partOf(2));

    const Finished other = runCli(arguments, m_folder->path());
    QCOMPARE(other.exitCode, exitCode);
    QVERIFY2((other.out + other.err).contains(said), (other.out + other.err).constData());
    QCOMPARE(readAll(m_planPath), planText);
    QCOMPARE(readAll(partOf(2)), part);
    QVERIFY(!QFileInfo::exists(m_folder->filePath("burnin_proxies/A001_proxy.mp4")));
}

// A plan whose processes all stopped for longer than the lease lasts is
// given up: a run takes the source, and the old plan cannot be joined.
void CliFarmTest::staleLeaseIsTakenOver()
{
    QVERIFY(!plan().isEmpty());
    QCOMPARE(runSteps({2}).size(), 1);
    // Sets the plan file's access and modification times back by 172800 s, which ages the lease
    // without any waiting.
    const struct utimbuf twoDaysAgo{time(nullptr) - 2 * 86400, time(nullptr) - 2 * 86400};
    QCOMPARE(::utime(QFile::encodeName(m_planPath).constData(), &twoDaysAgo), 0);

    // The same command that finds the source held in leaseKeepsOthersAway(); only the age of the
    // plan file differs.
    const Finished run = runCli({"-r", "--no-wait", "."}, m_folder->path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(MediaFixtures::videoFrameCount(m_folder->filePath("burnin_proxies/A001_proxy.mp4")),
             MediaFixtures::videoFrameCount(m_source));
    QVERIFY(!QFileInfo::exists(m_planPath));
    QVERIFY(!QFileInfo::exists(partOf(2)));
    QCOMPARE(runCli({"--join", m_planPath}, m_folder->path()).exitCode, 1);
}

// "change" names what is done after planning, with an empty string for nothing; "step" is a list
// so that it can be appended to the arguments.
void CliFarmTest::stepsRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("step");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("the source changed since the plan")
        << "source" << QStringList{"2"} << QByteArray("source changed since it was planned");
    QTest::newRow("a step the plan does not have") << "" << QStringList{"5"} << QByteArray("the plan has no step 5");
    QTest::newRow("the plan was abandoned") << "abandon" << QStringList{"2"} << QByteArray("cannot read the plan");
    QTest::newRow("another user's step") << "user" << QStringList{"2"} << QByteArray("no plan of this user's");
}

void CliFarmTest::stepsRefused()
{
    QFETCH(QString, change);
    QFETCH(QStringList, step);
    QFETCH(QByteArray, said);
    // Open to every user, as a farm's shared folder is.
    QVERIFY(QFile::setPermissions(m_folder->path(), QFile::permissions(m_folder->path()) | QFile::ReadOther
                                                        | QFile::ExeOther));
    // Planning comes before the change, so that each row meets a plan that was good when it was
    // made.
    QVERIFY(!plan().isEmpty());
    QString launcher = program;
    QStringList launcherArguments;
    if (change == "source") {
        QFile source(m_source);
        QVERIFY(source.open(QIODevice::Append));
        QCOMPARE(source.write("more"), 4);
    } else if (change == "abandon") {
        QCOMPARE(runCli({"--abandon", m_planPath}, m_folder->path()).exitCode, 0);
    } else if (change == "user") {
        // setpriv switches user and then runs the program with the remaining arguments. Switching
        // to nobody needs root's rights, so this row depends on the test running as root.
        launcher = "setpriv";
        launcherArguments = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", program};
    }
    const Finished refused = CliProcess::run(
        launcher, launcherArguments + QStringList{"--run-step", m_planPath} + step, m_folder->path(), nodeEnvironment());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(said), refused.err.constData());
    // A refused step must leave no part. Listing a folder that does not exist gives an empty list
    // too, so this also holds if the folder went with an abandoned plan.
    QVERIFY(QDir(m_folder->filePath("burnin_proxies/.frameloom/A001.parts")).entryList(QDir::Files).isEmpty());
}

void CliFarmTest::abandonRemovesThePlansWorkOnly()
{
    QVERIFY(!plan().isEmpty());
    QCOMPARE(runSteps({2}).size(), 1);
    // Checked first, so that the part's absence further down can only come from abandoning.
    QVERIFY(QFileInfo::exists(partOf(2)));
    // A file that is no part of the plan, put in the output folder to show that abandoning does
    // not clear the whole folder.
    const QString notes = m_folder->filePath("burnin_proxies/notes.txt");
    QFile notesFile(notes);
    QVERIFY(notesFile.open(QIODevice::WriteOnly));
    notesFile.close();

    const Finished abandoned = runCli({"--json", "--abandon", m_planPath}, m_folder->path());
    QCOMPARE(abandoned.exitCode, 0);
    QCOMPARE(onlyEvent(abandoned.out).value("event").toString(), "abandoned");
    QVERIFY(!QFileInfo::exists(m_planPath));
    QVERIFY(!QFileInfo::exists(partOf(2)));
    QVERIFY(QFileInfo::exists(notes));
    QVERIFY(QFileInfo::exists(m_source));

    // The source is free again; once its proxy is made, there is nothing to plan.
    const Finished run = runCli({"A001.MOV"}, m_folder->path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(QFileInfo::exists(m_folder->filePath("burnin_proxies/A001_proxy.mp4")));
    const Finished again = runCli({"--plan", "A001.MOV"}, m_folder->path());
    QCOMPARE(again.exitCode, 0);
    // Nothing to plan is a success with empty standard output, so a script that reads the plan's
    // path from there gets none; the reason goes to the error stream.
    QCOMPARE(again.out, QByteArray());
    QVERIFY(again.err.contains("its proxy is there already"));
    // m_planPath is still the abandoned plan's path, as runCli() does not change it.
    QVERIFY(!QFileInfo::exists(m_planPath));
}

// Makes a QCoreApplication, which is enough for processes and files and needs no display.
QTEST_GUILESS_MAIN(CliFarmTest)
#include "tst_clifarm.moc"
