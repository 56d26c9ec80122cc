/*
 * Tests SeekCheck at two levels: firstFrameStart() is fed frame checksum text written out by hand,
 * and checkedPlan() runs on short sources generated in a temporary folder. The plan tests make a
 * source, probe it, build the request and paths from the result and then ask for the checked plan.
 * Failures and overlapping runs are staged by pointing FFmpegLocator at another ffmpeg. That
 * override outlives the test that sets it, so it must go in after the preparation and be cleared
 * before the next test.
 */
#include "CameraSources.h"
#include "FakeTool.h"
#include "TestEnvironment.h"

#include "engine/PresetFormat.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/SeekCheck.h"
#include "media/StopToken.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// A chunked plan is kept only when every chunk's seek, tried with ffmpeg,
// shows the chunk's first frame first; anything else, a failed or stopped
// try included, encodes the source in one step.
class SeekCheckTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row, failed ones included. Without it
    // the next row would go on using a tool path inside a temporary folder that has already been
    // removed.
    void cleanup() { FFmpegLocator::overrideToolPathsForTesting(QString(), QString()); }

    void chunksStayOnlyWhereEverySeekLands_data();
    void chunksStayOnlyWhereEverySeekLands();
    void seeksAreTriedAtOnce();
    void firstFrameStart_data();
    void firstFrameStart();
};

void SeekCheckTest::chunksStayOnlyWhereEverySeekLands_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fault");
    // The expected result; encodes, the next column, is handed to checkedPlan() as its last
    // argument. The pairs of rows with 1 and 3 show that the verdict does not depend on it.
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<int>("encodes");
    QTest::newRow("closed GOP: every seek lands") << "closed GOP 59.94" << "" << true << 1;
    QTest::newRow("closed GOP, seeks tried three at once") << "closed GOP 59.94" << "" << true << 3;
    QTest::newRow("intra refresh: a seek shows a later frame") << "h264 intra refresh" << "" << false << 1;
    QTest::newRow("intra refresh, seeks tried three at once") << "h264 intra refresh" << "" << false << 3;
    QTest::newRow("ffmpeg missing") << "closed GOP 59.94" << "missing" << false << 3;
    QTest::newRow("ffmpeg decodes no frame") << "closed GOP 59.94" << "no frame" << false << 3;
    QTest::newRow("stopped") << "closed GOP 59.94" << "stopped" << false << 3;
}

void SeekCheckTest::chunksStayOnlyWhereEverySeekLands()
{
    QFETCH(QString, kind);
    QFETCH(QString, fault);
    QFETCH(bool, chunked);
    QFETCH(int, encodes);

    QTemporaryDir dir;
    const QString source = dir.filePath("source.mov");
    QVERIFY(CameraSources::make(kind, source));
    const MetadataProbe::Result probed = MetadataProbe::probe(source);
    // get_if gives null when the probe returned something other than metadata, so the check below
    // has to come before *meta is read.
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probed);
    QVERIFY(meta);
    const EncodeRequest request{source, *meta, proxyFormatFor(QualityPreset::tiny), false};
    const PlanPaths paths{dir.filePath("proxy.mp4"), dir.filePath(".tmp_proxy.mp4"), dir.filePath(".chunks")};
    const QString font = FFmpegLocator::overlayFontPath();
    // Unchecked, both kinds are cut at their keyframes.
    QVERIFY(EncodePlanning::plan(request, paths, 2.0, font).isChunked);

    // The faults are put in only now, after the source was made, probed and planned unchecked, so
    // a one-step plan can come only from checkedPlan().
    if (fault == "missing")
        FFmpegLocator::overrideToolPathsForTesting(dir.filePath("no-such-ffmpeg"), QString());
    if (fault == "no frame")
        FFmpegLocator::overrideToolPathsForTesting(
            writeFakeTool(dir.path(), "ffmpeg", "printf '#format: frame checksums\\n#tb 0: 1/60000\\n'"), QString());
    // The stop is requested before the call, so the outcome does not hang on timing.
    StopToken stop;
    if (fault == "stopped")
        stop.requestStop();

    const EncodePlan plan = SeekCheck::checkedPlan(request, paths, 2.0, font, &stop, encodes);
    QCOMPARE(plan.isChunked, chunked);
    // The fallback is one step over all of the source's frames, and its finished file is tmpPath
    // itself, with no chunks to join.
    if (!chunked) {
        QCOMPARE(plan.steps.size(), 1);
        QCOMPARE(plan.steps.first().kind, EncodeStep::Kind::wholeSource);
        QCOMPARE(plan.steps.first().frameCount, meta->frameCount);
        QCOMPARE(plan.finishedPath, paths.tmpPath);
    }
}

void SeekCheckTest::seeksAreTriedAtOnce()
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.mov");
    QVERIFY(CameraSources::make("closed GOP 59.94", source));
    const MetadataProbe::Result probed = MetadataProbe::probe(source);
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probed);
    QVERIFY(meta);
    const EncodeRequest request{source, *meta, proxyFormatFor(QualityPreset::tiny), false};
    const PlanPaths paths{dir.filePath("proxy.mp4"), dir.filePath(".tmp_proxy.mp4"), dir.filePath(".chunks")};
    // The real ffmpeg; each try waits up to 5 s for another to be under way,
    // and writes down how many it saw.
    const QString tries = dir.filePath("tries");
    // Each running try keeps one file here, named after its shell's process number, so counting
    // the files counts the tries under way.
    QVERIFY(QDir().mkpath(tries));
    // ffmpegPath() is evaluated before the override takes effect, so the script calls the real
    // tool and not itself. It runs ffmpeg as a child, so that it can remove its file afterwards,
    // and passes on ffmpeg's exit code, on which the verdict may rest. A try that stays alone
    // gives up after 50 waits of 0.1 s and writes 1.
    FFmpegLocator::overrideToolPathsForTesting(
        writeFakeTool(dir.path(), "ffmpeg",
                      QStringLiteral("touch '%1'/$$; n=0; seen=1\n"
                                     "while seen=$(ls '%1' | wc -l); [ $seen -lt 2 ] && [ $n -lt 50 ]; do "
                                     "sleep 0.1; n=$((n+1)); done\n"
                                     "echo $seen >> '%2'\n"
                                     "'%3' \"$@\"; code=$?; rm '%1'/$$; exit $code")
                          .arg(tries, dir.filePath("seen"), FFmpegLocator::ffmpegPath())),
        QString());

    const EncodePlan plan = SeekCheck::checkedPlan(request, paths, 2.0, FFmpegLocator::overlayFontPath(), nullptr, 4);

    QVERIFY(plan.isChunked);
    QFile seen(dir.filePath("seen"));
    QVERIFY(seen.open(QIODevice::ReadOnly));
    const QList<QByteArray> counts = seen.readAll().split('\n');
    // One try that saw another is enough. Tries made strictly one after the other would each write
    // 1.
    QVERIFY2(counts.contains("2") || counts.contains("3") || counts.contains("4"), counts.join(" ").constData());
}

void SeekCheckTest::firstFrameStart_data()
{
    QTest::addColumn<QString>("framemd5");
    // An empty optional means that no start can be told from the text.
    QTest::addColumn<std::optional<double>>("start");
    const QString header = "#format: frame checksums\n#version: 2\n#hash: MD5\n#tb 0: 1/30000\n"
                           "#media_type 0: video\n#codec_id 0: rawvideo\n#dimensions 0: 160x90\n#sar 0: 1/1\n"
                           "#stream#, dts,        pts, duration,     size, hash\n";
    QTest::newRow("on the seek point")
        << header + "0,          0,          0,     1001,    21600, b638ef25f41d183fd4e9026cb32d5e6e\n"
        << std::optional(0.0);
    // 8008 ticks of 1/30000 s are about 0.267 s, which is eight frames of 1001 ticks.
    QTest::newRow("eight frames late")
        << header + "0,       8008,       8008,     1001,    21600, d983c334147a81106a2a54d9ff5017d1\n"
        << std::optional(8008.0 / 30000.0);
    QTest::newRow("only the first frame counts")
        << header + "0,       1001,       1001,     1001,    21600, 1\n"
                    "0,       2002,       2002,     1001,    21600, 2\n"
        << std::optional(1001.0 / 30000.0);
    // With this base a tick is one frame: pts 3 gives 3 * 1001 / 60000 = 0.05005 s, so the
    // numerator has to be counted too.
    QString otherBase = header;
    otherBase.replace("#tb 0: 1/30000", "#tb 0: 1001/60000");
    QTest::newRow("time base of the frame rate") << otherBase + "0, 3, 3, 1, 21600, 1\n" << std::optional(0.05005);
    QTest::newRow("no frame") << header << std::optional<double>();
    // The frame line is there, but its pts cannot be turned into seconds without a base, so no
    // start is expected rather than 0.
    QString noBase = header;
    noBase.remove("#tb 0: 1/30000\n");
    QTest::newRow("no time base") << noBase + "0, 0, 0, 1001, 21600, 1\n" << std::optional<double>();
    QTest::newRow("nothing printed") << QString() << std::optional<double>();
}

void SeekCheckTest::firstFrameStart()
{
    QFETCH(QString, framemd5);
    QFETCH(std::optional<double>, start);
    const std::optional<double> found = SeekCheck::firstFrameStart(framemd5);
    // Compared first because QCOMPARE leaves the function on a mismatch, so *found is never read
    // from an empty optional. The doubles are then compared with Qt's small relative tolerance.
    QCOMPARE(found.has_value(), start.has_value());
    if (start)
        QCOMPARE(*found, *start);
}

int main(int argc, char** argv)
{
    // Called before the application object and the tests exist, which is why main() is written out
    // here instead of using QTEST_MAIN.
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    SeekCheckTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_seekcheck.moc"
