// frameloom-cli on what camera cards and shared storage hold: read-only
// sources sent to an output folder, namesakes from several folders meeting
// there, card layouts searched through, paths without videos, and several
// processes meeting a broken source.
#include "CliProcess.h"
#include "CsvReader.h"
#include "MediaFixtures.h"
#include "RunnerFixtures.h"
#include "TestEnvironment.h"

#include "media/ProxyOrigin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace CliProcess;
using namespace RunnerFixtures;

namespace {

const QString program = QStringLiteral(FRAMELOOM_CLI_PROGRAM);
// AppleDouble's magic number, then what a Mac writes after it.
const QByteArray appleDouble = QByteArray::fromHex("00051607") + QByteArray::fromHex("00020000") + QByteArray(4088, '\0');

// A render node's: no display, no session bus, the smallest proxies.
QProcessEnvironment nodeEnvironment()
{
    QProcessEnvironment environment = headlessEnvironment();
    environment.insert("FRAMELOOM_PRESET", "tiny");
    return environment;
}

void startCli(QProcess& process, const QStringList& arguments, const QString& workingFolder)
{
    CliProcess::start(process, program, arguments, workingFolder, nodeEnvironment());
}

Finished runCli(const QStringList& arguments, const QString& workingFolder)
{
    return CliProcess::run(program, arguments, workingFolder, nodeEnvironment());
}

// The sources of the events of one kind, in the order they came.
QStringList sourcesOf(const QList<QJsonObject>& events, const QString& kind)
{
    QStringList sources;
    for (const QJsonObject& event : events) {
        if (event.value("event") == kind)
            sources.append(event.value("source").toString());
    }
    return sources;
}

// The records of folder's manifest, its header first.
std::optional<QList<QStringList>> manifestRecords(const QString& folder)
{
    return CsvReader::records(readFile(folder + "/manifest.csv"));
}

// Everything a folder holds, hidden entries too, sorted.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class CliCardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readOnlySourceIntoAnOutputFolder();
    void namesakesFromTwoFoldersShareAnOutputFolder();
    void cardLayoutSearchedThrough();
    void cardMountedAgainInsideItselfIsSearchedOnce();
    void pathsWithoutVideo_data();
    void pathsWithoutVideo();
    void processesMeetingABrokenSource();
    void nameQtCannotCarryIsNotLostSilently();
    void listNamesWhatARunTakes_data();
    void listNamesWhatARunTakes();

private:
    QString clip(const QString& name) const { return m_clips.filePath(name); }

    QTemporaryDir m_clips;
};

void CliCardsTest::initTestCase()
{
    QVERIFY(makeClip(clip("two.mov"), 2, 5));
    QVERIFY(makeClip(clip("three.mov"), 3, 5));
}

void CliCardsTest::readOnlySourceIntoAnOutputFolder()
{
    QTemporaryDir card;
    QVERIFY(QFile::copy(clip("two.mov"), card.filePath("A001.MOV")));
    const QMap<QString, QByteArray> before = fileDigests(card.path());
    const QString whyNot = makeContentReadOnly(card.path());
    if (!whyNot.isEmpty())
        QSKIP(qPrintable("the card cannot be made read-only: " + whyNot));
    const auto writable = qScopeGuard([&card] { makeWritable(card.path()); });
    QTemporaryDir elsewhere;
    const QString out = elsewhere.filePath("proxies");

    // Beside the source nothing can be written.
    const Finished beside = runCli({card.filePath("A001.MOV")}, elsewhere.path());
    QCOMPARE(beside.exitCode, 1);
    QVERIFY2(beside.err.contains("cannot write to " + QFile::encodeName(card.filePath("burnin_proxies"))),
             beside.err.constData());

    const Finished run = runCli({"-o", out, card.filePath("A001.MOV")}, elsewhere.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(MediaFixtures::videoFrameCount(out + "/A001_proxy.mp4"), 10);
    const std::optional<QList<QStringList>> manifest = manifestRecords(out);
    QVERIFY(manifest);
    QCOMPARE(manifest->size(), 2);
    QCOMPARE(manifest->last().mid(0, 2), QStringList({"A001.MOV", "A001_proxy.mp4"}));
    QCOMPARE(entriesOf(out), QStringList({"A001_proxy.mp4", "manifest.csv"}));
    QCOMPARE(fileDigests(card.path()), before);
    QVERIFY(!QFileInfo::exists(card.filePath("burnin_proxies")));

    // The next run finds it made, and writes nothing.
    const Finished again = runCli({"--output", out, card.path()}, elsewhere.path());
    QCOMPARE(again.exitCode, 0);
    QVERIFY2(again.out.contains("A001.MOV: skipped (Already done)"), again.out.constData());
    QCOMPARE(manifestRecords(out).value_or(QList<QStringList>()).size(), 2);
}

void CliCardsTest::namesakesFromTwoFoldersShareAnOutputFolder()
{
    // Two phones, both with an IMG_0001.MOV, each of its own length.
    QTemporaryDir root;
    QVERIFY(QDir().mkpath(root.filePath("phoneA/DCIM/100APPLE")));
    QVERIFY(QDir().mkpath(root.filePath("phoneB/DCIM/100APPLE")));
    const QString first = root.filePath("phoneA/DCIM/100APPLE/IMG_0001.MOV");
    const QString second = root.filePath("phoneB/DCIM/100APPLE/IMG_0001.MOV");
    QVERIFY(QFile::copy(clip("two.mov"), first));
    QVERIFY(QFile::copy(clip("three.mov"), second));
    const QString out = root.filePath("proxies");

    const Finished run = runCli({"--json", "-o", out, "phoneB/DCIM/100APPLE", "phoneA/DCIM/100APPLE"}, root.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());

    // Each source its own proxy, and each proxy says which source it is.
    QHash<QString, QString> proxyOf;
    for (const QJsonObject& event : jsonEvents(run.out)) {
        if (event.value("event") == "done")
            proxyOf.insert(event.value("source").toString(), event.value("proxy").toString());
    }
    QCOMPARE(proxyOf.size(), 2);
    QVERIFY(proxyOf.value(first) != proxyOf.value(second));
    QCOMPARE(proxyOf.value(first), out + "/IMG_0001_proxy.mp4");
    QCOMPARE(MediaFixtures::videoFrameCount(proxyOf.value(first)), 10);
    QCOMPARE(MediaFixtures::videoFrameCount(proxyOf.value(second)), 15);
    QCOMPARE(ProxyOrigin::read(proxyOf.value(first), nullptr), std::optional<QString>(first));
    QCOMPARE(ProxyOrigin::read(proxyOf.value(second), nullptr), std::optional<QString>(second));
    QCOMPARE(manifestRecords(out).value_or(QList<QStringList>()).size(), 3);

    // Run again, one phone alone: its proxy is found under the name it was given.
    const Finished again = runCli({"--json", "-o", out, "phoneB/DCIM/100APPLE"}, root.path());
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(sourcesOf(jsonEvents(again.out), "skipped"), QStringList{second});
    QCOMPARE(entriesOf(out).size(), 3);
}

void CliCardsTest::cardLayoutSearchedThrough()
{
    QTemporaryDir card;
    const QStringList clips = {"DCIM/100CANON/MVI_0002.MOV", "DCIM/100CANON/MVI_0010.MOV", "PRIVATE/M4ROOT/CLIP/C0001.MP4"};
    for (const QString& name : clips) {
        QVERIFY(QDir().mkpath(QFileInfo(card.filePath(name)).path()));
        QVERIFY(QFile::copy(clip("two.mov"), card.filePath(name)));
    }
    // What a Mac leaves beside a clip, a hidden folder, an earlier run's
    // output and a link back up to the card, which would never end.
    QVERIFY(writeFile(card.filePath("DCIM/100CANON/._MVI_0002.MOV"), appleDouble));
    QVERIFY(QDir().mkpath(card.filePath(".Trashes/501")));
    QVERIFY(QFile::copy(clip("two.mov"), card.filePath(".Trashes/501/deleted.mov")));
    QVERIFY(QDir().mkpath(card.filePath("DCIM/burnin_proxies")));
    QVERIFY(QFile::copy(clip("two.mov"), card.filePath("DCIM/burnin_proxies/old_proxy.mp4")));
    QVERIFY(QFile::link(card.path(), card.filePath("DCIM/100CANON/loop")));

    // One level only: nothing there, and the user is told where the videos are.
    const Finished shallow = runCli({card.path()}, card.path());
    QCOMPARE(shallow.exitCode, 3);
    QVERIFY2(shallow.err.contains("3 in sub-folders: add -r"), shallow.err.constData());

    const QString out = card.filePath("proxies");
    const Finished run = runCli({"--json", "-r", "-o", out, card.path()}, card.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QList<QJsonObject> events = jsonEvents(run.out);
    QStringList expected;
    for (const QString& name : clips)
        expected.append(card.filePath(name));
    QCOMPARE(sourcesOf(events, "queued"), expected);
    // Encoded at once, they end in any order.
    QStringList done = sourcesOf(events, "done");
    done.sort();
    QCOMPARE(done, expected);

    // The output folder inside the card is not searched: its proxies are no sources.
    const Finished again = runCli({"--json", "-r", "-o", out, card.path()}, card.path());
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(sourcesOf(jsonEvents(again.out), "skipped"), expected);

    // Beside each source's own folder without --output.
    const Finished beside = runCli({"-r", card.filePath("PRIVATE")}, card.path());
    QCOMPARE(beside.exitCode, 0);
    QCOMPARE(MediaFixtures::videoFrameCount(card.filePath("PRIVATE/M4ROOT/CLIP/burnin_proxies/C0001_proxy.mp4")), 10);
}

// A card reader's folder bound again inside the card (mount --bind), as a
// backup or a sync tool may leave it: each clip is still one source.
void CliCardsTest::cardMountedAgainInsideItselfIsSearchedOnce()
{
    QTemporaryDir card;
    QVERIFY(QDir().mkpath(card.filePath("DCIM/100CANON")));
    QVERIFY(QFile::copy(clip("two.mov"), card.filePath("DCIM/100CANON/MVI_0002.MOV")));
    QVERIFY(QDir().mkpath(card.filePath("BACKUP/card")));
    if (QProcess::execute("mount", {"--bind", card.path(), card.filePath("BACKUP/card")}) != 0)
        QSKIP("A folder cannot be bound here (mount --bind needs root)");
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {card.filePath("BACKUP/card")}); });
    // The clip is there twice, by two paths.
    QVERIFY(QFileInfo::exists(card.filePath("BACKUP/card/DCIM/100CANON/MVI_0002.MOV")));

    const QString out = card.filePath("proxies");
    const Finished run = runCli({"--json", "-r", "-o", out, card.path()}, card.path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QList<QJsonObject> events = jsonEvents(run.out);
    QCOMPARE(sourcesOf(events, "queued"), QStringList{card.filePath("DCIM/100CANON/MVI_0002.MOV")});
    QCOMPARE(sourcesOf(events, "done"), QStringList{card.filePath("DCIM/100CANON/MVI_0002.MOV")});
    QCOMPARE(entriesOf(out).size(), 2);
}

void CliCardsTest::pathsWithoutVideo_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("an empty folder") << QStringList();
    QTest::newRow("a folder of notes") << QStringList{"notes.txt"};
    QTest::newRow("only an AppleDouble file") << QStringList{"._A001.MOV"};
}

void CliCardsTest::pathsWithoutVideo()
{
    QFETCH(QStringList, files);
    QTemporaryDir folder;
    QVERIFY(QDir().mkpath(folder.filePath("card")));
    for (const QString& name : files)
        QVERIFY(writeFile(folder.filePath("card/" + name), name.startsWith("._") ? appleDouble : "text"));

    const Finished run = runCli({"card"}, folder.path());
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.err, QByteArray("frameloom-cli: no video file in 'card'\n"));
    QVERIFY(!QFileInfo::exists(folder.filePath("card/burnin_proxies")));
}

void CliCardsTest::processesMeetingABrokenSource()
{
    constexpr int processCount = 3;
    RunFolder folder;
    QVERIFY(writeFile(folder.path("BROKEN.MOV"), QByteArray(4096, 'x')));
    QVERIFY(QFile::copy(clip("two.mov"), folder.path("good.mov")));
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < processCount; ++i) {
        processes.push_back(std::make_unique<QProcess>());
        startCli(*processes.back(), {"--json", folder.path()}, folder.path());
    }
    for (const std::unique_ptr<QProcess>& process : processes) {
        const Finished run = finish(*process);
        // Each reports the failure, made here or by another process.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(sourcesOf(jsonEvents(run.out), "failed"), QStringList{folder.path("BROKEN.MOV")});
    }
    // The manifest's records of source; -1 when it is no CSV.
    const auto recordsFor = [&folder](const QString& source) {
        const std::optional<QList<QStringList>> manifest = folder.manifestRecords();
        if (!manifest)
            return qsizetype(-1);
        return qsizetype(std::count_if(manifest->cbegin(), manifest->cend(),
                                       [&source](const QStringList& record) { return record.value(0) == source; }));
    };
    QCOMPARE(recordsFor("BROKEN.MOV"), 1);
    QCOMPARE(recordsFor("good.mov"), 1);

    // A later run tries it again, and says so in the log.
    QTest::qWait(1100);
    const Finished later = runCli({folder.path("BROKEN.MOV")}, folder.path());
    QCOMPARE(later.exitCode, 1);
    QVERIFY2(later.err.contains("Invalid data found"), later.err.constData());
    QCOMPARE(recordsFor("BROKEN.MOV"), 2);
}

void CliCardsTest::nameQtCannotCarryIsNotLostSilently()
{
    RunFolder folder;
    QVERIFY(QFile::copy(clip("two.mov"), folder.path("good.mov")));
    const QByteArray badName = QFile::encodeName(folder.path()) + "/take\xe9.mov";
    QVERIFY(QFile::copy(clip("two.mov"), QFile::decodeName(QFile::encodeName(folder.path()) + "/tmp.mov")));
    QCOMPARE(::rename(QFile::encodeName(folder.path("tmp.mov")).constData(), badName.constData()), 0);

    const Finished run = runCli({folder.path()}, folder.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains("take\xEF\xBF\xBD.mov: skipped, its name is not valid UTF-8"), run.err.constData());
    QCOMPARE(MediaFixtures::videoFrameCount(folder.outPath("good_proxy.mp4")), 10);

    // A script learns it too: nothing failed, yet the run ends with status 1, and why.
    const Finished json = runCli({"--json", folder.path()}, folder.path());
    QCOMPARE(json.exitCode, 1);
    const QList<QJsonObject> events = CliProcess::jsonEvents(json.out);
    QVERIFY(!events.isEmpty());
    const QJsonObject summary = events.last();
    QCOMPARE(summary.value("event").toString(), QString("summary"));
    QCOMPARE(summary.value("failed").toInt(), 0);
    QCOMPARE(summary.value("exit_status").toInt(), 1);
    const QJsonArray problems = summary.value("problems").toArray();
    QCOMPARE(problems.size(), 1);
    QVERIFY(problems.first().toString().endsWith(".mov: skipped, its name is not valid UTF-8"));
}

void CliCardsTest::listNamesWhatARunTakes_data()
{
    QTest::addColumn<QStringList>("options");
    // Empty: one JSON object a source.
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("one a line") << QStringList{"--list", "-r"} << QByteArray("\n");
    QTest::newRow("ended by NUL, options run together") << QStringList{"--list", "-r0"} << QByteArray(1, '\0');
    QTest::newRow("one JSON object a source") << QStringList{"--list", "--json", "-r"} << QByteArray();
}

// A card as a Mac leaves it: AppleDouble files beside the clips, a trash, a
// folder of proxies made before; and a name with a line break in it.
void CliCardsTest::listNamesWhatARunTakes()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, end);
    QTemporaryDir folder;
    const QDir card(folder.filePath("card"));
    for (const QString& sub : QStringList{"PRIVATE/M4ROOT/CLIP", ".Trashes/501", "burnin_proxies", "B"})
        QVERIFY(QDir().mkpath(card.filePath(sub)));
    QVERIFY(QFile::copy(clip("two.mov"), card.filePath("PRIVATE/M4ROOT/CLIP/C0001.MP4")));
    QVERIFY(writeFile(card.filePath("PRIVATE/M4ROOT/CLIP/._C0001.MP4"), appleDouble));
    QVERIFY(QFile::copy(clip("two.mov"), card.filePath(".Trashes/501/C0000.MP4")));
    QVERIFY(QFile::copy(clip("two.mov"), card.filePath("burnin_proxies/A_proxy.mp4")));
    QVERIFY(writeFile(card.filePath("B/take\n2.mov"), "not a movie"));
    QVERIFY(writeFile(card.filePath("B/notes.txt"), "text"));

    const Finished listed = runCli(options + QStringList{"card"}, folder.path());
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.err, QByteArray());
    const QStringList sources{card.filePath("B/take\n2.mov"), card.filePath("PRIVATE/M4ROOT/CLIP/C0001.MP4")};
    if (end.isEmpty()) {
        const QList<QJsonObject> events = jsonEvents(listed.out);
        QCOMPARE(events.size(), sources.size());
        QCOMPARE(sourcesOf(events, "source"), sources);
    } else {
        QCOMPARE(listed.out, QFile::encodeName(sources[0]) + end + QFile::encodeName(sources[1]) + end);
    }
    // Nothing was made of them.
    QVERIFY(!QFileInfo::exists(card.filePath("B/burnin_proxies")));

    // The very sources a run takes.
    const Finished run = runCli({"--json", "-r", "card"}, folder.path());
    QCOMPARE(sourcesOf(jsonEvents(run.out), "queued"), sources);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    CliCardsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clicards.moc"
