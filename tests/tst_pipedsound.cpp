/*
 * Tests the sound pass that runs as two ffmpeg processes, one filtering into a pipe and one
 * encoding from it. The first test runs the sound step of a real plan through EncodeSteps and
 * compares the decoded result with that of a single ffmpeg. The others build a step by hand and
 * call PipedSound::run() directly, to let one side fail or to stop both while they are blocked.
 * After a failure or a stop, no child process and no pipe may be left over.
 */
#include "MediaFixtures.h"
#include "PlanRunner.h"
#include "TestEnvironment.h"
#include "engine/PresetFormat.h"
#include "media/EncodeSteps.h"
#include "media/EncoderArguments.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/PipedSound.h"
#include "media/ProcessRunner.h"
#include "media/StopToken.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Processes whose parent is this test: every tool a step started must be gone
// when the step returns.
int childrenLeft()
{
    // Entries of /proc that are no process mostly have no readable stat file and are skipped. A
    // child that has ended but was not yet waited for keeps its entry, so it still counts.
    const QString self = QString::number(getpid());
    int children = 0;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile stat(u"/proc/%1/stat"_s.arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(stat.readAll());
        // pid (name) state ppid ...: the name may hold spaces, not a ')'.
        const QStringList fields = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
        // "812 (my tool) S 640 ..." is cut to "S 640 ...", so the parent is field 1. A process
        // that vanished before the read leaves too few fields, which the size check catches.
        if (fields.size() > 1 && fields[1] == self)
            ++children;
    }
    return children;
}

// Hashes the decoded samples and not the file, so differences in the container do not count. A
// failed decode gives an empty result; callers must check for it, or two failures would compare as
// equal.
QByteArray decodedSound(const QString& path)
{
    QByteArray pcm;
    if (!MediaFixtures::runTool(FFmpegLocator::ffmpegPath(),
                                {u"-v"_s, u"error"_s, u"-i"_s, path, u"-map"_s, u"0:a:0"_s, u"-f"_s, u"f32le"_s, u"-"_s},
                                &pcm))
        return {};
    return QCryptographicHash::hash(pcm, QCryptographicHash::Md5).toHex();
}

// The sound pass as one ffmpeg that filters and encodes, as it ran before it
// was split in two.
QString soundInOneProcess(const QString& source, const QString& filter, const ProxyFormat& format,
                          const QString& outputPath)
{
    // -copyts keeps the source's timestamps, so a late or early start of the sound reaches the
    // output. The filter has to name its result [a], which is what gets mapped.
    const bool made = MediaFixtures::runTool(
        FFmpegLocator::ffmpegPath(),
        {u"-y"_s, u"-v"_s, u"error"_s, u"-copyts"_s, u"-i"_s, source, u"-filter_complex"_s, filter, u"-map"_s,
         u"[a]"_s, u"-c:a"_s, u"aac"_s, u"-b:a"_s, format.audioBitrate, u"-ar"_s, u"48000"_s, u"-ac"_s, u"2"_s,
         outputPath});
    return made ? outputPath : QString();
}

// Where a file's sound starts, as a player and the join read it.
QString soundStart(const QString& path)
{
    return MediaFixtures::probeEntry(path, u"stream=start_time,duration_ts"_s, u"a:0"_s);
}

// A failed probe gives a default ProbedMetadata instead of an error, so callers have to check a
// value they expect.
ProbedMetadata probed(const QString& source)
{
    const MetadataProbe::Result result = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&result);
    return meta ? *meta : ProbedMetadata{};
}

} // namespace

class PipedSoundTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void soundIsTheSameAsInOneProcess_data();
    void soundIsTheSameAsInOneProcess();
    void eitherFailingEndsBoth_data();
    void eitherFailingEndsBoth();
    void stopEndsBothWhileTheyWait();

private:
    // A four-second 1001-rate source with one 44.1 kHz sound track, for the failures.
    QString plainSource();

    // Lasts for the whole run and holds the shared plain.mov. The tests write their results to
    // folders of their own, so one row never sees another's leftovers.
    QTemporaryDir m_dir;
};

void PipedSoundTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A tool left waiting would otherwise only be ended after a minute.
    ProcessRunner::setStallSecondsForTesting(20);
}

QString PipedSoundTest::plainSource()
{
    // Made on the first call and reused after that. An empty result means that ffmpeg failed.
    const QString path = m_dir.filePath(u"plain.mov"_s);
    if (QFile::exists(path))
        return path;
    // The two generated inputs have no end of their own; -t 4 ends the file.
    const bool made = MediaFixtures::runTool(
        FFmpegLocator::ffmpegPath(),
        {u"-y"_s, u"-v"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc2=size=160x90:rate=30000/1001"_s,
         u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:sample_rate=44100"_s, u"-t"_s, u"4"_s, u"-c:v"_s,
         u"libx264"_s, u"-preset"_s, u"ultrafast"_s, u"-c:a"_s, u"aac"_s, path});
    return made ? path : QString();
}

void PipedSoundTest::soundIsTheSameAsInOneProcess_data()
{
    // ffmpeg's inputs, before the output options: the picture first, then
    // each sound track, offsets given with -itsoffset.
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("tracks");
    const QString picture = u"testsrc2=size=160x90:rate=30000/1001"_s;
    const QStringList lavfi = {u"-f"_s, u"lavfi"_s, u"-i"_s};
    // -itsoffset applies to the input that follows it, here the sound, which then starts 0.5 s
    // after the picture.
    QTest::newRow("44.1 kHz starting after the picture")
        << (lavfi + QStringList{picture, u"-itsoffset"_s, u"0.5"_s} + lavfi
            + QStringList{u"sine=frequency=440:sample_rate=44100"_s})
        << 1;
    // The offset is on the picture, so the sound comes first by 0.3 s.
    QTest::newRow("48 kHz starting before the picture")
        << (QStringList{u"-itsoffset"_s, u"0.3"_s} + lavfi + QStringList{picture} + lavfi
            + QStringList{u"sine=frequency=440:sample_rate=48000"_s})
        << 1;
    // Only the second track is moved, by 0.25 s, so the two differ in start as well as in sample
    // rate.
    QTest::newRow("two tracks at 44.1 and 48 kHz, one late")
        << (lavfi + QStringList{picture} + lavfi + QStringList{u"sine=frequency=440:sample_rate=44100"_s}
            + QStringList{u"-itsoffset"_s, u"0.25"_s} + lavfi
            + QStringList{u"sine=frequency=660:sample_rate=48000"_s})
        << 2;
}

void PipedSoundTest::soundIsTheSameAsInOneProcess()
{
    QFETCH(QStringList, inputs);
    QFETCH(int, tracks);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"source.mov"_s);
    QStringList arguments = QStringList{u"-y"_s, u"-v"_s, u"error"_s} + inputs;
    // Input 0 is the picture, hence the <=: two tracks map 0:0, 1:0 and 2:0.
    for (int track = 0; track <= tracks; ++track)
        arguments << u"-map"_s << u"%1:0"_s.arg(track);
    // -g 15 puts at most 15 pictures between key frames, 0.5005 s at this rate, so even four
    // seconds hold several.
    arguments << u"-t"_s << u"4"_s << u"-c:v"_s << u"libx264"_s << u"-g"_s << u"15"_s << u"-preset"_s << u"ultrafast"_s
              << u"-c:a"_s
              << u"aac"_s << source;
    QVERIFY(MediaFixtures::runTool(FFmpegLocator::ffmpegPath(), arguments));
    const ProbedMetadata meta = probed(source);
    QCOMPARE(meta.audioCount, tracks);

    const QString proxy = dir.filePath(u"proxy.mp4"_s);
    const EncodePlan plan = PlanRunner::planFor(source, meta, QualityPreset::tiny, false, proxy, 1.5);
    // The test needs a plan in which the sound is a step of its own; the next checks rely on it
    // being the first.
    QVERIFY(plan.isChunked);
    const EncodeStep& sound = plan.steps.first();
    QCOMPARE(sound.kind, EncodeStep::Kind::audio);
    // Only this one step is run, so the folder for its output has to be made here.
    QVERIFY(QDir().mkpath(plan.chunkFolder));
    QList<double> shares;
    const std::optional<Failure> failed =
        EncodeSteps::run(plan, 0, [&shares](double share) { shares.append(share); }, nullptr);
    QVERIFY2(!failed, failed ? qPrintable(failed->detail) : "");
    QVERIFY(!QFileInfo::exists(sound.pipePath));
    // Its progress comes from the encoding ffmpeg, which sees the sound's times.
    QVERIFY(!shares.isEmpty());
    // The last report has to pass 0.8; it need not be exactly 1.
    QVERIFY2(shares.last() > 0.8, qPrintable(QString::number(shares.last())));

    // Built from the same source, metadata and preset as the plan, so that the reference differs
    // in the number of processes and not in its settings.
    const EncodeRequest request{source, meta, proxyFormatFor(QualityPreset::tiny), false};
    const QString whole =
        soundInOneProcess(source, request.soundFilter(), request.format, dir.filePath(u"whole.m4a"_s));
    QVERIFY(!whole.isEmpty());
    const QByteArray wholeSound = decodedSound(whole);
    QVERIFY(!wholeSound.isEmpty());
    QCOMPARE(decodedSound(sound.outputPath), wholeSound);
    // Raw samples carry no timestamps, so a shifted start would go unnoticed by the hash and is
    // compared separately.
    QCOMPARE(soundStart(sound.outputPath), soundStart(whole));
}

void PipedSoundTest::eitherFailingEndsBoth_data()
{
    QTest::addColumn<bool>("feedFails");
    QTest::addColumn<QString>("toolWords");
    // Each fails before it opens the pipe, where the other waits in its open.
    QTest::newRow("the feed's filter does not exist") << true << u"No such filter"_s;
    QTest::newRow("the encoder's option does not exist") << false << u"Unrecognized option"_s;
}

void PipedSoundTest::eitherFailingEndsBoth()
{
    QFETCH(bool, feedFails);
    QFETCH(QString, toolWords);
    const QString source = plainSource();
    QVERIFY(!source.isEmpty());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    EncodeStep step;
    step.kind = EncodeStep::Kind::audio;
    step.soundSeconds = 4.0;
    step.pipePath = dir.filePath(u"sound.nut"_s);
    step.outputPath = dir.filePath(u"audio.m4a"_s);
    // anull passes the sound through unchanged, so in the encoder's row nothing is wrong with the
    // feed.
    const QString filter = feedFails ? u"[0:a:0]nosuchfilter[a]"_s : u"[0:a:0]anull[a]"_s;
    step.feedArguments = EncoderArguments::soundFeed(source, filter, step.pipePath);
    step.arguments = EncoderArguments::soundEncode(step.pipePath, proxyFormatFor(QualityPreset::tiny), step.outputPath);
    // ffmpeg rejects an unknown option while reading its command line, before it opens any file.
    if (!feedFails)
        step.arguments.prepend(u"-nosuchoption"_s);

    QStringList encoderLines;
    const PipedSound::Ends ends =
        PipedSound::run(step, [&encoderLines](const QString& line) { encoderLines.append(line); }, nullptr, -1);
    // Neither may count as a success: one failed by itself and the other was ended because of it.
    QCOMPARE(ends.feed.succeeded(), false);
    QCOMPARE(ends.encode.succeeded(), false);
    // The other one was ended, not left waiting until it counted as stalled.
    QVERIFY(ends.feed.ending != ToolRun::Ending::madeNoProgress);
    QVERIFY(ends.encode.ending != ToolRun::Ending::madeNoProgress);
    QCOMPARE(ends.encoderFailedFirst, !feedFails);
    // The feed's message is looked for in what telling() picks from the two ends, the encoder's in
    // the lines handed to the callback.
    const QString words = feedFails ? PipedSound::telling(ends).stderrText : encoderLines.join(u'\n');
    QVERIFY2(words.contains(toolWords), qPrintable(words));
    // Checked once, without waiting: the processes must already be gone when run() returns.
    QCOMPARE(childrenLeft(), 0);
    QVERIFY(!QFileInfo::exists(step.pipePath));
    QVERIFY(!QFileInfo::exists(step.outputPath));
}

void PipedSoundTest::stopEndsBothWhileTheyWait()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A source that never delivers a byte: the feed waits on it, the encoder
    // in the pipe's open.
    const QString silent = dir.filePath(u"silent.nut"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(silent).constData(), 0600), 0);
    // On Linux, opening a named pipe for reading and writing does not wait for a partner. While
    // this descriptor is open a reader gets no end of file and just blocks; O_CLOEXEC keeps the
    // started tools from inheriting it.
    const int holder = ::open(QFile::encodeName(silent).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(holder >= 0);
    EncodeStep step;
    step.kind = EncodeStep::Kind::audio;
    step.soundSeconds = 4.0;
    step.pipePath = dir.filePath(u"sound.nut"_s);
    step.outputPath = dir.filePath(u"audio.m4a"_s);
    step.feedArguments = EncoderArguments::soundFeed(silent, u"[0:a:0]anull[a]"_s, step.pipePath);
    step.arguments = EncoderArguments::soundEncode(step.pipePath, proxyFormatFor(QualityPreset::tiny), step.outputPath);

    StopToken stop;
    PipedSound::Ends ends;
    // run() blocks until both tools have ended, so it gets a thread of its own while this one
    // watches and then asks for the stop.
    std::thread pass([&] { ends = PipedSound::run(step, [](const QString&) {}, &stop, -1); });
    // Both are started and waiting once the pipe is there and two tools run.
    QTRY_COMPARE(childrenLeft(), 2);
    stop.requestStop();
    // The thread writes ends, so it may be read only after the join. The silent pipe also stays
    // open until then, so that its closing cannot be what ends the feed.
    pass.join();
    ::close(holder);
    QCOMPARE(ends.feed.ending, ToolRun::Ending::stopped);
    // How the encoder ended is left open, except that it must not have succeeded or waited long
    // enough to count as stalled.
    QVERIFY(!ends.encode.succeeded());
    QVERIFY(ends.encode.ending != ToolRun::Ending::madeNoProgress);
    QCOMPARE(childrenLeft(), 0);
    QVERIFY(!QFileInfo::exists(step.pipePath));
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    // No GUI application is needed, as nothing here draws.
    QCoreApplication app(argc, argv);
    PipedSoundTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pipedsound.moc"
