/*
 * Compares the return values of small parsing, formatting and argument-building functions with
 * fixed tables. For a table-driven test, QTest runs the slot ending in _data first, then calls the
 * slot of the same name once per row, and QFETCH reads the row's cells by column name and type. An
 * empty optional stands for "nothing found" or "nothing to set", so the tables check that case
 * apart from a real zero. The expected argument lists are compared in order, because ffmpeg
 * applies an option to the next input or output file that follows it.
 */
#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "media/DecimalText.h"
#include "media/EncoderArguments.h"
#include "media/FailureCause.h"
#include "media/ProgressParsing.h"
#include "media/StderrTail.h"
#include "media/TrackTimescale.h"

#include <QTest>

#include <cmath>

using OptionalSeconds = std::optional<double>;
// QTest stores table cells by metatype, so a type used in addColumn and QFETCH is declared here.
// The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(OptionalSeconds)
using OptionalScale = std::optional<qint64>;
// A scale is a whole number of ticks per second. Empty means that no scale is to be forced on the
// muxer.
Q_DECLARE_METATYPE(OptionalScale)
Q_DECLARE_METATYPE(FailureKind)
Q_DECLARE_METATYPE(ToolRun::Ending)
Q_DECLARE_METATYPE(QualityPreset)

namespace {

// A failing QCOMPARE or QVERIFY2 returns from this helper, not from the test slot that called it.
// The callers therefore make it their last statement; code placed after it would still run
// following a failure.
void compareSeconds(const OptionalSeconds& actual, const OptionalSeconds& expected)
{
    // Presence is compared first, so that a mismatch returns before *actual is read from an empty
    // optional.
    QCOMPARE(actual.has_value(), expected.has_value());
    // Two empty optionals are a match and need no further check. Two values may differ by less
    // than 1e-9, since a sum such as 2 * 3600 + 0.04 need not give the same last bits as the
    // literal 7200.04. The message prints 17 significant digits, enough to tell any two doubles
    // apart.
    if (expected)
        QVERIFY2(std::abs(*actual - *expected) < 1e-9, qPrintable(QString::number(*actual, 'g', 17)));
}

} // namespace

// The pure parts of the encoder runs: reading progress lines, the kept error
// lines and the argument lists.
class EncoderPartsTest : public QObject {
    Q_OBJECT

private slots:
    // QTest finds a table by name: the data slot must be called exactly like its test plus _data.
    // Slots run in the order they are declared here, not in the order of their definitions.
    void parseTime_data();
    void parseTime();
    void parseSpeed_data();
    void parseSpeed();
    void parseFrameCount_data();
    void parseFrameCount();

    void tailKeepsTheNewestLines();
    void tailSplitsTextIntoLines();

    void argumentLists_data();
    void argumentLists();
    void joinArguments();
    void secondsText_data();
    void secondsText();
    void encodeFailuresNameTheirCause_data();
    void encodeFailuresNameTheirCause();
    void trackTimescaleHoldsTheWholeSource_data();
    void trackTimescaleHoldsTheWholeSource();
    void ratesNeverAboveTheSource_data();
    void ratesNeverAboveTheSource();
};

void EncoderPartsTest::parseTime_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptionalSeconds>("expected");
    // One minute and 30.50 seconds: 0 * 3600 + 1 * 60 + 30.5 = 90.5.
    QTest::newRow("with fraction") << "time=00:01:30.50" << OptionalSeconds(90.5);
    QTest::newRow("progress line")
        << "frame= 2880 fps=96 q=-0.0 size=   30464kB time=00:02:00.00 bitrate=2051.3kbits/s speed=4.01x"
        << OptionalSeconds(120.0);
    // The hours field counts 3600 each: 2 * 3600 + 0 * 60 + 0.04 = 7200.04.
    QTest::newRow("hours") << "time=02:00:00.04" << OptionalSeconds(7200.04);
    // ffmpeg prints N/A while it has no time yet. That must come back as empty and not as 0, which
    // would read as a real position.
    QTest::newRow("N/A") << "time=N/A bitrate=N/A speed=N/A" << OptionalSeconds();
    // The time needs its fraction to be accepted; the same clock value with .50 after it is the
    // first row.
    QTest::newRow("no fraction") << "time=00:01:30" << OptionalSeconds();
    // A warning full of numbers but without a time= field must not be taken for progress.
    QTest::newRow("warning") << "[aac @ 0x1] Too many bits 8832 > 6144 per frame requested" << OptionalSeconds();
}

void EncoderPartsTest::parseTime()
{
    QFETCH(QString, line);
    QFETCH(OptionalSeconds, expected);
    compareSeconds(BurnInEngine::parseTimeSeconds(line), expected);
}

// Speed is a plain ratio, not seconds, but it has the same optional double type and so shares
// compareSeconds.
void EncoderPartsTest::parseSpeed_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptionalSeconds>("expected");
    QTest::newRow("decimal") << "time=00:02:00.00 bitrate=2051.3kbits/s speed=4.01x" << OptionalSeconds(4.01);
    // ffmpeg pads short numbers with spaces after the equals sign, so these have to be skipped. An
    // integer without a decimal point is accepted too.
    QTest::newRow("spaces after equals") << "speed=   4x" << OptionalSeconds(4.0);
    QTest::newRow("N/A") << "speed=N/A" << OptionalSeconds();
    // A malformed number gives nothing at all, rather than the 1.2 or 2.3 that could be cut out of
    // it.
    QTest::newRow("two points") << "speed=1.2.3x" << OptionalSeconds();
    QTest::newRow("no speed") << "time=00:00:01.00" << OptionalSeconds();
}

void EncoderPartsTest::parseSpeed()
{
    QFETCH(QString, line);
    QFETCH(OptionalSeconds, expected);
    compareSeconds(BurnInEngine::parseSpeed(line), expected);
}

void EncoderPartsTest::parseFrameCount_data()
{
    QTest::addColumn<QString>("line");
    // The expected count is a plain qint64 in which -1 stands for "no count found", since no frame
    // count is negative.
    QTest::addColumn<qint64>("expected");
    QTest::newRow("padded") << "frame= 2697 fps=240 q=28.0 size=  1024kB time=00:01:29.98 speed=8.0x" << qint64(2697);
    QTest::newRow("no padding") << "frame=12 fps=0.0 q=0.0 size=0kB time=00:00:00.40" << qint64(12);
    QTest::newRow("none") << "Press [q] to stop" << qint64(-1);
    // The text frame= also ends the word keyframe=, so the search must check what stands before
    // it.
    QTest::newRow("inside another word") << "keyframe=3" << qint64(-1);
}

void EncoderPartsTest::parseFrameCount()
{
    QFETCH(QString, line);
    QFETCH(qint64, expected);
    QCOMPARE(ProgressParsing::parseFrameCount(line).value_or(-1), expected);
}

// Overfills the tail with 40 numbered lines to find out which ones it keeps and in what order.
void EncoderPartsTest::tailKeepsTheNewestLines()
{
    StderrTail tail;
    QStringList all;
    for (int i = 1; i <= 40; ++i) {
        all << QStringLiteral("error line %1").arg(i);
        tail.append(all.last());
    }
    QCOMPARE(tail.lines(), all.mid(15));
    QCOMPARE(tail.text(), all.mid(15).join(QLatin1Char('\n')));
}

// One append may carry several lines. Blank ones are dropped, a closing newline adds no empty
// entry, an empty string adds nothing, and the order holds across calls.
void EncoderPartsTest::tailSplitsTextIntoLines()
{
    StderrTail tail;
    tail.append(QStringLiteral("first\n\nsecond\n"));
    tail.append(QString());
    tail.append(QStringLiteral("third"));
    QCOMPARE(tail.lines(), QStringList({"first", "second", "third"}));
}

void EncoderPartsTest::argumentLists_data()
{
    QTest::addColumn<QualityPreset>("preset");
    // Two streams and one stream both give a single "-map [a]", because the filter graph mixes the
    // sound into one output. With 0 the sound options are left out altogether.
    QTest::addColumn<qint64>("audioCount");
    QTest::addColumn<bool>("isChunk");
    // The picture's threads; 0 leaves them to ffmpeg.
    QTest::addColumn<int>("threads");
    QTest::addColumn<QStringList>("expected");

    // A whole encode in one pass. The peak rate is 1.4 times the target (2M to 2.8M) and the
    // buffer twice the target (2M to 4M). With 0 threads no thread option appears anywhere in the
    // list.
    QTest::newRow("standard, two audio streams")
        << QualityPreset::standard << qint64(2) << false << 0
        << QStringList{"-y", "-loglevel", "warning", "-stats", "-i", "/in/A001.MOV", "-filter_complex", "GRAPH",
                       "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "2M",
                       "-maxrate", "2.8M", "-bufsize", "4M", "-pix_fmt", "yuv420p", "-fps_mode", "passthrough",
                       "-enc_time_base:v", "-1", "-c:a", "aac", "-b:a", "128k",
                       "-ar", "48000", "-ac", "2", "-timecode", "01:00:00:00", "-metadata",
                       "comment=Frameloom proxy of A001.MOV", "-movflags", "+faststart", "/out/file.mp4"};
    QTest::newRow("smaller, one audio stream")
        << QualityPreset::smaller << qint64(1) << false << 0
        << QStringList{"-y", "-loglevel", "warning", "-stats", "-i", "/in/A001.MOV", "-filter_complex", "GRAPH",
                       "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "1.2M",
                       "-maxrate", "1.7M", "-bufsize", "2.4M", "-pix_fmt", "yuv420p", "-fps_mode", "passthrough",
                       "-enc_time_base:v", "-1", "-c:a", "aac", "-b:a", "96k",
                       "-ar", "48000", "-ac", "2", "-timecode", "01:00:00:00", "-metadata",
                       "comment=Frameloom proxy of A001.MOV", "-movflags", "+faststart", "/out/file.mp4"};
    // A chunk seeks with -ss before -i, which makes it an input option, and ends by frame count
    // with -frames:v. It carries no timecode and no comment; those are written when the chunks are
    // joined.
    QTest::newRow("tiny middle chunk")
        << QualityPreset::tiny << qint64(0) << true << 0
        << QStringList{"-y", "-loglevel", "warning", "-stats", "-ss", "89.989900", "-i", "/in/A001.MOV", "-frames:v",
                       "2697", "-filter_complex", "GRAPH", "-map", "[v]", "-c:v", "libx264", "-preset", "veryfast",
                       "-b:v", "700k", "-maxrate", "1M", "-bufsize", "1.4M", "-pix_fmt", "yuv420p", "-fps_mode",
                       "passthrough", "-enc_time_base:v", "-1", "-movflags", "+faststart", "/out/file.mp4"};
    // The filters' and the decoder's threads before the input, the encoder's before the output.
    QTest::newRow("tiny middle chunk, two threads each")
        << QualityPreset::tiny << qint64(0) << true << 2
        << QStringList{"-y", "-loglevel", "warning", "-stats", "-ss", "89.989900", "-filter_complex_threads", "2",
                       "-threads", "2", "-i", "/in/A001.MOV", "-frames:v", "2697", "-filter_complex", "GRAPH", "-map",
                       "[v]", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "700k", "-maxrate", "1M", "-bufsize",
                       "1.4M", "-pix_fmt", "yuv420p", "-threads", "2", "-fps_mode", "passthrough", "-enc_time_base:v",
                       "-1", "-movflags", "+faststart", "/out/file.mp4"};
    // Without a seek the thread options come straight after -stats. The encoder's own -threads
    // still stands among the video options, ahead of the sound options.
    QTest::newRow("smaller, one audio stream, three threads each")
        << QualityPreset::smaller << qint64(1) << false << 3
        << QStringList{"-y", "-loglevel", "warning", "-stats", "-filter_complex_threads", "3", "-threads", "3", "-i",
                       "/in/A001.MOV", "-filter_complex", "GRAPH", "-map", "[v]", "-map", "[a]", "-c:v", "libx264",
                       "-preset", "veryfast", "-b:v", "1.2M", "-maxrate", "1.7M", "-bufsize", "2.4M", "-pix_fmt",
                       "yuv420p", "-threads", "3", "-fps_mode", "passthrough", "-enc_time_base:v", "-1", "-c:a", "aac",
                       "-b:a", "96k", "-ar", "48000", "-ac", "2", "-timecode", "01:00:00:00", "-metadata",
                       "comment=Frameloom proxy of A001.MOV", "-movflags", "+faststart", "/out/file.mp4"};
}

void EncoderPartsTest::argumentLists()
{
    QFETCH(QualityPreset, preset);
    QFETCH(qint64, audioCount);
    QFETCH(bool, isChunk);
    QFETCH(int, threads);
    QFETCH(QStringList, expected);

    // The members are filled by position, so a change to their order in EncodeInput has to be
    // followed here. GRAPH is a placeholder that the builders pass through untouched, which keeps
    // the graph's text out of this test.
    const EncoderArguments::EncodeInput input{
        "/in/A001.MOV", "GRAPH", audioCount, proxyFormatFor(preset), "A001.MOV", {}, QString(), threads};
    // The chunk takes its start as ready-made text and its length as a number of frames, matching
    // the -ss and -frames:v values in the table. The single pass takes the timecode instead.
    const QStringList arguments =
        isChunk ? EncoderArguments::videoChunk(input, QString("89.989900"), qint64(2697), "/out/file.mp4")
                : EncoderArguments::singlePass(input, "01:00:00:00", "/out/file.mp4");
    QCOMPARE(arguments, expected);
}

void EncoderPartsTest::joinArguments()
{
    const QString list = "/out/.chunks_A001/concat.txt";
    const QString joined = "/out/.chunks_A001/.tmp_A001_proxy.mp4";
    // Chunks without separate sound are joined from a list by the concat demuxer. "-safe 0" lets
    // it accept absolute paths, and "-c copy" moves the packets without encoding them again. The
    // empty settings text adds no description tag. In the next check, mid(13, 6) skips the 13
    // arguments up to and including "copy", so it starts at -timecode and covers the two metadata
    // pairs.
    QCOMPARE(EncoderArguments::join(list, std::nullopt, "01:00:00:00", "A001.MOV", "", std::nullopt, joined),
             QStringList({"-y", "-loglevel", "warning", "-progress", "pipe:1", "-f", "concat", "-safe", "0", "-i", list,
                          "-c", "copy",
                          "-timecode", "01:00:00:00", "-metadata", "comment=Frameloom proxy of A001.MOV",
                          "-movflags", "+faststart", joined}));
    // The joined proxy keeps the settings it was made with.
    QCOMPARE(EncoderArguments::join(list, std::nullopt, "01:00:00:00", "A001.MOV", "tiny, no burn-in", std::nullopt,
                                    joined)
                 .mid(13, 6),
             QStringList({"-timecode", "01:00:00:00", "-metadata", "comment=Frameloom proxy of A001.MOV",
                          "-metadata", "description=Frameloom settings: tiny, no burn-in"}));
    const QString audio = "/out/.chunks_A001/audio.m4a";
    // Sound is a second input here. -itsoffset acts on the next -i, so 0.5 shifts the joined
    // picture and -10.0 shifts the sound; swapping the two values would move the wrong stream.
    // With two inputs the maps name the picture of input 0 and the sound of input 1. The offsets
    // are written with a decimal point even when whole.
    QCOMPARE(EncoderArguments::join(list, EncoderArguments::SoundPlace{audio, 0.5, -10.0}, "01:00:00:00", "A001.MOV",
                                    "", std::nullopt, joined),
             QStringList({"-y", "-loglevel", "warning", "-progress", "pipe:1", "-copyts", "-itsoffset", "0.5", "-f",
                          "concat", "-safe", "0", "-i", list, "-itsoffset", "-10.0", "-i", audio, "-map", "0:v:0",
                          "-map", "1:a:0", "-c", "copy", "-timecode", "01:00:00:00", "-metadata",
                          "comment=Frameloom proxy of A001.MOV", "-movflags", "+faststart", joined}));
}

void EncoderPartsTest::encodeFailuresNameTheirCause_data()
{
    QTest::addColumn<ToolRun::Ending>("ending");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<FailureKind>("kind");
    using Ending = ToolRun::Ending;
    // The telling phrase sits in the middle of the first of two lines, so it has to be searched
    // for within the text. The reason names the output folder, not the file.
    QTest::newRow("full disk")
        << Ending::exited << "[mp4 @ 0x1] av_interleaved_write_frame(): No space left on device\nConversion failed!"
        << "encode error: disk full: no space left in /out" << FailureKind::diskFull;
    // A used-up quota has a reason of its own but shares the kind diskFull.
    QTest::newRow("quota") << Ending::exited << "Error writing trailer: Disk quota exceeded"
                           << "encode error: disk quota used up in /out" << FailureKind::diskFull;
    QTest::newRow("read-only storage") << Ending::exited << "/out/x.mp4: Read-only file system"
                                       << "encode error: /out is on read-only storage" << FailureKind::cannotWrite;
    // The words mention a missing file, yet the ending decides: a tool that did not start gives
    // toolMissing.
    QTest::newRow("not started") << Ending::couldNotStart << "Cannot start /x/ffmpeg: No such file or directory"
                                 << "encode error: ffmpeg could not be started" << FailureKind::toolMissing;
    QTest::newRow("stuck storage") << Ending::didNotEnd << "the tool did not end: storage not responding"
                                   << "encode error: storage not responding" << FailureKind::toolStuck;
    // With no known phrase in the words the reason stays the bare "encode error", and the details
    // are left to the failure's detail.
    QTest::newRow("anything else") << Ending::exited << "Error while decoding stream #0:0"
                                   << "encode error" << FailureKind::toolFailed;
}

void EncoderPartsTest::encodeFailuresNameTheirCause()
{
    QFETCH(ToolRun::Ending, ending);
    QFETCH(QString, words);
    QFETCH(QString, reason);
    QFETCH(FailureKind, kind);
    const Failure failure = FailureCause::ofEncode(ending, words, "/out");
    QCOMPARE(failure.reason, reason);
    QCOMPARE(failure.kind, kind);
    // The tool's own words stay whole in the detail.
    QCOMPARE(failure.detail, words);
}

// The expected scales keep ticks per second times length below 2^31 = 2147483648. Where the
// source's own time base stays under that, the result is empty. Otherwise it is the frame rate's
// numerator, doubled as long as the length still fits.
void EncoderPartsTest::trackTimescaleHoldsTheWholeSource_data()
{
    QTest::addColumn<QString>("timeBase");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<OptionalScale>("expected");
    // The muxer's own scale, 600 doubled to 19200, holds a day.
    QTest::newRow("phone clip, 1/600") << "1/600" << "30000/1001" << 40.0 << OptionalScale();
    QTest::newRow("an hour at 1/90000") << "1/90000" << "30000/1001" << 3600.0 << OptionalScale();
    // 90000 ticks a second end at 6.6 h; a power-of-two multiple of 30000 keeps every 29.97 frame exact.
    QTest::newRow("eight hours at 1/90000") << "1/90000" << "30000/1001" << 28800.0 << OptionalScale(60000);
    // 1000000 * 2700 s is 2.7 billion and too much. 30000 * 16 = 480000 gives 1296000000 ticks;
    // one more doubling, 960000, would give 2592000000 and overflow.
    QTest::newRow("45 minutes at 1/1000000") << "1/1000000" << "30000/1001" << 2700.0 << OptionalScale(480000);
    // With a numerator of 1 the scale is a pure power of two: 2^19 = 524288 gives 1258291200 ticks
    // in 2400 s, while 2^20 would give 2516582400.
    QTest::newRow("40 minutes at 1/1000000, 1 fps") << "1/1000000" << "1/1" << 2400.0 << OptionalScale(524288);
    // Without a usable rate there is nothing to multiply, so the scale comes from the length
    // alone. 720632 * 2700 = 1945706400 leaves some room below 2^31.
    QTest::newRow("a rate that is no rate") << "1/1000000" << "0/0" << 2700.0 << OptionalScale(720632);
    // The numerator itself, 1000000, already overflows at 2700 s before any doubling, so the
    // result is the same as for a rate that cannot be used.
    QTest::newRow("a rate too fine for the length")
        << "1/1000000" << "1000000/33367" << 2700.0 << OptionalScale(720632);
}

void EncoderPartsTest::trackTimescaleHoldsTheWholeSource()
{
    QFETCH(QString, timeBase);
    QFETCH(QString, rate);
    QFETCH(double, seconds);
    QFETCH(OptionalScale, expected);
    // The optionals compare exactly: two empty ones are equal, and an empty one never equals a
    // number.
    QCOMPARE(TrackTimescale::forProxy(timeBase, rate, seconds), expected);
}

void EncoderPartsTest::secondsText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    // Whole numbers get a ".0", so the text reads as a decimal in any case.
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("whole") << 90.0 << "90.0";
    QTest::newRow("hundreds") << 180.0 << "180.0";
    QTest::newRow("fraction") << 37.52 << "37.52";
    QTest::newRow("half") << 0.5 << "0.5";
    // The sum is not the double nearest to 0.3. Shortening it to "0.3" would read back as another
    // number, so all 17 digits are needed.
    QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
    // Large round values must stay in plain notation, without an exponent.
    QTest::newRow("a week") << 604800.0 << "604800.0";
}

void EncoderPartsTest::secondsText()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(DecimalText::shortest(seconds), expected);
}

// The settings are isolated before the application object and the test exist, so no test code runs
// ahead of that. qExec returns the number of failures, which makes 0 the exit code of a passing
// run.
int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    EncoderPartsTest test;
    return QTest::qExec(&test, argc, argv);
}

// The picture's target is the source's rate less the preset's sound rate, kept between a quarter
// of the preset's rate and the preset's rate itself. The peak and the buffer shrink in the same
// proportion.
void EncoderPartsTest::ratesNeverAboveTheSource_data()
{
    QTest::addColumn<int>("preset");
    // -1: not known.
    QTest::addColumn<double>("sourceKbps");
    QTest::addColumn<QStringList>("rates");
    const int standard = static_cast<int>(QualityPreset::standard);
    const int tiny = static_cast<int>(QualityPreset::tiny);
    QTest::newRow("a source's rate not known") << standard << -1.0 << QStringList{"2M", "2.8M", "4M", "128k"};
    QTest::newRow("a camera file far above the preset") << standard << 50000.0 << QStringList{"2M", "2.8M", "4M", "128k"};
    // 567 - 64 for the sound leaves 503. The peak is 503 * 1000 / 700 = 718.6, rounded to 719k,
    // and the buffer 503 * 1400 / 700 = 1006, which from a thousand up is written in M.
    QTest::newRow("a 320x180 source of 567 kbit/s, less its sound")
        << tiny << 567.0 << QStringList{"503k", "719k", "1.006M", "64k"};
    // The upper edge: 764 - 64 = 700 is exactly the preset's own rate, so nothing changes.
    QTest::newRow("just at the preset with its sound") << tiny << 764.0 << QStringList{"700k", "1M", "1.4M", "64k"};
    // 100 - 128 is below zero, so the floor applies: 2000 / 4 = 500, with the peak 2800 / 4 = 700
    // and the buffer 4000 / 4 = 1000, written 1M.
    QTest::newRow("a quarter of the preset at least") << standard << 100.0
                                                      << QStringList{"500k", "700k", "1M", "128k"};
}

void EncoderPartsTest::ratesNeverAboveTheSource()
{
    QFETCH(int, preset);
    QFETCH(double, sourceKbps);
    QFETCH(QStringList, rates);
    // The table's -1 becomes an empty optional here; passed on as a number it would count as a
    // real rate. Spelling out std::optional<double> gives both branches of the conditional a
    // common type.
    const ProxyFormat format = proxyFormatFor(static_cast<QualityPreset>(preset),
                                              sourceKbps < 0 ? std::nullopt : std::optional<double>(sourceKbps));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QStringList{format.videoBitrate, format.maxRate, format.bufferSize, format.audioBitrate}), rates);
    // A low source rate may change the bitrates but not the picture's width.
    QCOMPARE(format.width, proxyFormatFor(static_cast<QualityPreset>(preset)).width);
}

#include "tst_encoderparts.moc"
