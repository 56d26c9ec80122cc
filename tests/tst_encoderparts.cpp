#include "TestEnvironment.h"

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "media/ChunkPlan.h"
#include "media/DecimalText.h"
#include "media/EncoderArguments.h"
#include "media/FrameTimecode.h"
#include "media/ProgressParsing.h"
#include "media/StderrTail.h"

#include <QTest>

#include <cmath>
#include <limits>

using OptionalSeconds = std::optional<double>;
Q_DECLARE_METATYPE(OptionalSeconds)
Q_DECLARE_METATYPE(QualityPreset)

namespace {

QString describe(const std::optional<QList<Chunk>>& plan)
{
    if (!plan)
        return QStringLiteral("no plan");
    QStringList chunks;
    for (const Chunk& chunk : *plan) {
        chunks << QStringLiteral("%1@%2+%3")
                      .arg(chunk.index)
                      .arg(DecimalText::shortest(chunk.offsetSeconds),
                           DecimalText::shortest(chunk.lengthSeconds));
    }
    return chunks.join(QLatin1Char(' '));
}

void compareSeconds(const OptionalSeconds& actual, const OptionalSeconds& expected)
{
    QCOMPARE(actual.has_value(), expected.has_value());
    if (expected)
        QVERIFY2(std::abs(*actual - *expected) < 1e-9, qPrintable(QString::number(*actual, 'g', 17)));
}

} // namespace

// The pure parts of the encoder runs: reading progress lines, the kept error
// lines, the argument lists, the chunk plan and the chunk counters.
class EncoderPartsTest : public QObject {
    Q_OBJECT

private slots:
    void parseTime_data();
    void parseTime();
    void parseSpeed_data();
    void parseSpeed();
    void progressRule_data();
    void progressRule();

    void tailKeepsTheNewestLines();
    void tailSplitsTextIntoLines();

    void argumentLists_data();
    void argumentLists();
    void joinArguments();
    void secondsText_data();
    void secondsText();

    void chunkPlan_data();
    void chunkPlan();

    void frameTimecode_data();
    void frameTimecode();
};

void EncoderPartsTest::parseTime_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptionalSeconds>("expected");
    QTest::newRow("with fraction") << "time=00:01:30.50" << OptionalSeconds(90.5);
    QTest::newRow("progress line")
        << "frame= 2880 fps=96 q=-0.0 size=   30464kB time=00:02:00.00 bitrate=2051.3kbits/s speed=4.01x"
        << OptionalSeconds(120.0);
    QTest::newRow("hours") << "time=02:00:00.04" << OptionalSeconds(7200.04);
    QTest::newRow("N/A") << "time=N/A bitrate=N/A speed=N/A" << OptionalSeconds();
    QTest::newRow("no fraction") << "time=00:01:30" << OptionalSeconds();
    QTest::newRow("warning") << "[aac @ 0x1] Too many bits 8832 > 6144 per frame requested" << OptionalSeconds();
}

void EncoderPartsTest::parseTime()
{
    QFETCH(QString, line);
    QFETCH(OptionalSeconds, expected);
    compareSeconds(BurnInEngine::parseTimeSeconds(line), expected);
}

void EncoderPartsTest::parseSpeed_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<OptionalSeconds>("expected");
    QTest::newRow("decimal") << "time=00:02:00.00 bitrate=2051.3kbits/s speed=4.01x" << OptionalSeconds(4.01);
    QTest::newRow("spaces after equals") << "speed=   4x" << OptionalSeconds(4.0);
    QTest::newRow("N/A") << "speed=N/A" << OptionalSeconds();
    QTest::newRow("two points") << "speed=1.2.3x" << OptionalSeconds();
    QTest::newRow("no speed") << "time=00:00:01.00" << OptionalSeconds();
}

void EncoderPartsTest::parseSpeed()
{
    QFETCH(QString, line);
    QFETCH(OptionalSeconds, expected);
    compareSeconds(BurnInEngine::parseSpeed(line), expected);
}

void EncoderPartsTest::progressRule_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<double>("progress");
    QTest::addColumn<OptionalSeconds>("eta");

    QTest::newRow("single pass") << "time=00:02:00.00 bitrate=2051.3kbits/s speed=4.01x" << 600.0 << 0 << 1 << true
                                 << 0.2 << OptionalSeconds(480.0 / 4.01);
    QTest::newRow("second of three chunks") << "time=00:00:45.00 speed=3x" << 90.0 << 1 << 3 << true << 0.5
                                            << OptionalSeconds(45.0);
    QTest::newRow("short last chunk") << "time=00:00:10.00 speed=2x" << 20.0 << 2 << 3 << true << 2.5 / 3.0
                                      << OptionalSeconds(5.0);
    QTest::newRow("beyond the length") << "time=00:10:30.00 speed=2x" << 600.0 << 0 << 1 << true << 1.0
                                       << OptionalSeconds(0.0);
    QTest::newRow("speed N/A") << "time=00:01:00.00 speed=N/A" << 120.0 << 0 << 1 << true << 0.5 << OptionalSeconds();
    QTest::newRow("speed 0") << "time=00:01:00.00 speed=0x" << 120.0 << 0 << 1 << true << 0.5 << OptionalSeconds();
    QTest::newRow("unknown duration") << "time=00:01:00.00 speed=2x" << 0.0 << 0 << 1 << false << 0.0
                                      << OptionalSeconds();
    QTest::newRow("no time") << "Press [q] to stop" << 120.0 << 0 << 1 << false << 0.0 << OptionalSeconds();
}

void EncoderPartsTest::progressRule()
{
    QFETCH(QString, line);
    QFETCH(double, length);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, reported);
    QFETCH(double, progress);
    QFETCH(OptionalSeconds, eta);

    const auto report = ProgressParsing::reportForLine(line, {length, index, count, 90.0});
    QCOMPARE(report.has_value(), reported);
    if (!report)
        return;
    QVERIFY(std::abs(report->progress - progress) < 1e-9);
    compareSeconds(report->etaSeconds, eta);
}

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
    QTest::addColumn<qint64>("audioCount");
    QTest::addColumn<bool>("isChunk");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("standard, two audio streams")
        << QualityPreset::standard << qint64(2) << false
        << QStringList{"-y", "-loglevel", "warning", "-stats", "-i", "/in/A001.MOV", "-filter_complex", "GRAPH",
                       "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "2M",
                       "-maxrate", "2.8M", "-bufsize", "4M", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
                       "-ar", "48000", "-ac", "2", "-timecode", "01:00:00:00", "-movflags", "+faststart",
                       "/out/file.mp4"};
    QTest::newRow("smaller, one audio stream")
        << QualityPreset::smaller << qint64(1) << false
        << QStringList{"-y", "-loglevel", "warning", "-stats", "-i", "/in/A001.MOV", "-filter_complex", "GRAPH",
                       "-map", "[v]", "-map", "[a]", "-c:v", "libx264", "-preset", "veryfast", "-b:v", "1.2M",
                       "-maxrate", "1.7M", "-bufsize", "2.4M", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k",
                       "-ar", "48000", "-ac", "2", "-timecode", "01:00:00:00", "-movflags", "+faststart",
                       "/out/file.mp4"};
    QTest::newRow("tiny chunk without audio")
        << QualityPreset::tiny << qint64(0) << true
        << QStringList{"-y", "-loglevel", "warning", "-stats", "-ss", "180.0", "-i", "/in/A001.MOV", "-t", "20.0",
                       "-filter_complex", "GRAPH", "-map", "[v]", "-c:v", "libx264", "-preset", "veryfast", "-b:v",
                       "700k", "-maxrate", "1M", "-bufsize", "1.4M", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                       "/out/file.mp4"};
}

void EncoderPartsTest::argumentLists()
{
    QFETCH(QualityPreset, preset);
    QFETCH(qint64, audioCount);
    QFETCH(bool, isChunk);
    QFETCH(QStringList, expected);

    const EncoderArguments::EncodeInput input{"/in/A001.MOV", "GRAPH", audioCount, proxyFormatFor(preset)};
    const QStringList arguments = isChunk ? EncoderArguments::chunk(input, 180.0, 20.0, "/out/file.mp4")
                                          : EncoderArguments::singlePass(input, "01:00:00:00", "/out/file.mp4");
    QCOMPARE(arguments, expected);
}

void EncoderPartsTest::joinArguments()
{
    const QString list = "/out/.chunks_A001/concat.txt";
    const QString joined = "/out/.chunks_A001/.tmp_A001_proxy.mp4";
    QCOMPARE(EncoderArguments::join(list, "01:00:00:00", joined),
             QStringList({"-y", "-loglevel", "warning", "-f", "concat", "-safe", "0", "-i", list, "-c", "copy",
                          "-timecode", "01:00:00:00", joined}));
}

void EncoderPartsTest::secondsText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("whole") << 90.0 << "90.0";
    QTest::newRow("hundreds") << 180.0 << "180.0";
    QTest::newRow("fraction") << 37.52 << "37.52";
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("a week") << 604800.0 << "604800.0";
}

void EncoderPartsTest::secondsText()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(DecimalText::shortest(seconds), expected);
}

void EncoderPartsTest::chunkPlan_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("expected");
    QTest::newRow("180 s") << 180.0 << "0@0.0+90.0 1@90.0+90.0";
    QTest::newRow("180.5 s") << 180.5 << "0@0.0+90.0 1@90.0+90.0 2@180.0+0.5";
    QTest::newRow("200 s") << 200.0 << "0@0.0+90.0 1@90.0+90.0 2@180.0+20.0";
    QTest::newRow("90 s") << 90.0 << "0@0.0+90.0";
    QTest::newRow("short") << 37.52 << "0@0.0+37.52";
    QTest::newRow("zero") << 0.0 << "";
    QTest::newRow("negative") << -3.0 << "";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "no plan";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "no plan";
    QTest::newRow("absurd") << 1e12 << "no plan";
}

void EncoderPartsTest::chunkPlan()
{
    QFETCH(double, duration);
    QFETCH(QString, expected);
    QCOMPARE(describe(planChunks(duration, 90.0)), expected);
}

void EncoderPartsTest::frameTimecode_data()
{
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<qint64>("fps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("90 s at 25") << "01:00:00:00" << qint64(2250) << qint64(25) << "01:01:30:00";
    QTest::newRow("180 s at 25") << "01:00:00:00" << qint64(4500) << qint64(25) << "01:03:00:00";
    // 90 s of 30000/1001 hold 2698 frames, not 2700.
    QTest::newRow("90 s at 29.97") << "01:00:00:00" << qint64(2698) << qint64(30) << "01:01:29:28";
    QTest::newRow("frame field normalised") << "00:00:00:45" << qint64(0) << qint64(25) << "00:00:01:20";
    QTest::newRow("past 99 hours") << "99:59:59:24" << qint64(1) << qint64(25) << "100:00:00:00";
    QTest::newRow("drop-frame minute") << "00:00:59;29" << qint64(1) << qint64(30) << "00:01:00;02";
    QTest::newRow("drop-frame tenth minute") << "00:09:59;29" << qint64(1) << qint64(30) << "00:10:00;00";
    QTest::newRow("drop-frame ten minutes") << "00:00:00;00" << qint64(17982) << qint64(30) << "00:10:00;00";
    QTest::newRow("drop-frame hour unchanged") << "01:00:00;00" << qint64(0) << qint64(30) << "01:00:00;00";
    QTest::newRow("drop-frame across a chunk") << "00:00:59;00" << qint64(1019) << qint64(30) << "00:01:33;01";
    QTest::newRow("drop-frame at 59.94") << "00:00:59;59" << qint64(1) << qint64(60) << "00:01:00;04";
    QTest::newRow("drop-frame point separator") << "00:00:59.29" << qint64(1) << qint64(30) << "00:01:00;02";
    QTest::newRow("drop-frame at 25 unchanged") << "01:00:00;00" << qint64(2250) << qint64(25) << "01:00:00;00";
    QTest::newRow("rate 0 unchanged") << "01:00:00:00" << qint64(2250) << qint64(0) << "01:00:00:00";
    QTest::newRow("N/A unchanged") << "N/A" << qint64(2250) << qint64(25) << "N/A";
    QTest::newRow("three fields unchanged") << "01:00:00" << qint64(2250) << qint64(25) << "01:00:00";
}

void EncoderPartsTest::frameTimecode()
{
    QFETCH(QString, timecode);
    QFETCH(qint64, frames);
    QFETCH(qint64, fps);
    QFETCH(QString, expected);
    QCOMPARE(FrameTimecode::advance(timecode, frames, fps), expected);
}

int main(int argc, char** argv)
{
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    EncoderPartsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_encoderparts.moc"
