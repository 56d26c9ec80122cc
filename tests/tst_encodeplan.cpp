/*
 * Feeds hand-made probe results to EncodePlanning and checks the plan that comes back; no media is
 * read and no ffmpeg is started. Small builders make a ProbedMetadata with a chosen rate, length
 * and keyframes, planOf turns it into an EncodePlan, and the tests read the steps, their ffmpeg
 * arguments, the concat list and the join arguments. Qt Test drives it through pairs of slots, a
 * _data slot filling rows that the slot of the same name then fetches. The remaining tests call
 * chunkCount, seekText, FrameRate::parse and EncodeSlots directly with plain numbers.
 */
#include "TestEnvironment.h"

#include "engine/EncodeSlots.h"
#include "engine/PresetFormat.h"
#include "media/DecimalText.h"
#include "media/EncodePlan.h"
#include "media/FrameRate.h"

#include <QTest>

namespace {

// Finished file, temporary file and work folder. A plan of one step writes straight to the
// temporary file, while a chunked plan keeps its parts, sound and list in the work folder, so the
// expected paths below repeat these strings.
const PlanPaths paths{"/out/A001_proxy.mp4", "/out/.tmp_A001_proxy.mp4", "/out/.chunks_A001"};

// Without an audioCount the plan has no sound step, which lets some tests read plan.steps as
// picture steps alone. The keyframe list stops at 100000 entries because one row asks for 2^40
// frames, which would otherwise fill memory. A count of 0 leaves the list empty.
ProbedMetadata constantRate(const QString& rate, qint64 frames, const QString& tc, qint64 audioCount = 0)
{
    ProbedMetadata meta;
    meta.tc = tc;
    meta.rate = rate;
    meta.audioCount = audioCount;
    meta.fileDate = "unavailable";
    meta.frameCount = frames;
    // Every frame a keyframe, as in intra sources, unless a test says otherwise.
    for (qint64 frame = 0; frame < std::min(frames, qint64(100000)); ++frame)
        meta.keyFrames.append(frame);
    return meta;
}

// A long-GOP source: a keyframe every gop frames, plus the ones listed.
ProbedMetadata longGop(const QString& rate, qint64 frames, qint64 gop, const QList<qint64>& extraKeys)
{
    // Starts from a silent source with a fixed timecode, then replaces its keyframe list. Walking
    // the frames upwards keeps the new list ascending, and a frame that is both a multiple of gop
    // and in extraKeys is added once. A gop beyond the last frame leaves frame 0 as the one
    // regular keyframe.
    ProbedMetadata meta = constantRate(rate, frames, "01:00:00:00");
    meta.keyFrames.clear();
    for (qint64 frame = 0; frame < frames; ++frame) {
        if (frame % gop == 0 || extraKeys.contains(frame))
            meta.keyFrames.append(frame);
    }
    return meta;
}

// With the defaults the number of chunks follows from the length alone: 5000 frames at 24000/1001
// last 208.5 s, and 208.5 / 90 rounded up is 3. Raising encodesAtOnce can split the same source
// further, as chunksFillTheEncodes shows.
EncodePlan planOf(const ProbedMetadata& meta, double chunkSeconds = 90.0, int encodesAtOnce = 1)
{
    const EncodeRequest request{"/in/A001.MOV", meta, proxyFormatFor(QualityPreset::tiny), true};
    return EncodePlanning::plan(request, paths, chunkSeconds, "/fonts/mono.ttf", encodesAtOnce);
}

QList<EncodeStep> chunksOf(const EncodePlan& plan)
{
    // A source with sound has its audio step first, so a position in plan.steps is not a chunk
    // number. The filter keeps plan order, and a plan made of one wholeSource step gives an empty
    // list.
    QList<EncodeStep> chunks;
    for (const EncodeStep& step : plan.steps) {
        if (step.kind == EncodeStep::Kind::videoChunk)
            chunks.append(step);
    }
    return chunks;
}

QString valueAfter(const QStringList& arguments, const QString& option)
{
    // Looks at the first occurrence only, which matters for options that may be repeated, such as
    // -i. A missing option and one that ends the list both give a null string, so callers cannot
    // tell the two apart.
    const qsizetype at = arguments.indexOf(option);
    return at < 0 || at + 1 >= arguments.size() ? QString() : arguments[at + 1];
}

} // namespace

// The encode plan, worked out from the probed facts alone: every source
// frame in exactly one chunk, each chunk's seek on its first frame's start,
// its counters on that frame's time.
class EncodePlanTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name through moc: the _data slot runs first, then its test runs
    // once per row. Renaming one of a pair without the other breaks the link. A slot with no _data
    // partner runs once.
    void chunksHoldEveryFrameOnce_data();
    void chunksHoldEveryFrameOnce();
    void shortOrUnknownSourcesAreOneStep_data();
    void shortOrUnknownSourcesAreOneStep();
    void chunksFillTheEncodes_data();
    void chunksFillTheEncodes();
    void chunksOfALongGopSourceEndTogether();
    void chunksStartOnKeyframes_data();
    void chunksStartOnKeyframes();
    void variableRateChunksFollowTheFrameTimes();
    void seeksMustLandOnTheirFirstFrames_data();
    void seeksMustLandOnTheirFirstFrames();
    void soundKeepsItsPlaceBesideThePicture_data();
    void soundKeepsItsPlaceBesideThePicture();
    void soundIsOnePassJoinedWithThePicture();
    void seekText_data();
    void seekText();
    void frameRates_data();
    void frameRates();
    void encodesAtOnce_data();
    void encodesAtOnce();
    void threadsPerEncode_data();
    void threadsPerEncode();
};

void EncodePlanTest::chunksHoldEveryFrameOnce_data()
{
    // Column names and types are a contract with the QFETCH lines of the test. The qint64 casts in
    // the rows are needed because Qt Test checks the type of what is streamed in against the
    // column, and a bare literal would be an int.
    QTest::addColumn<QString>("rate");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<qint64>("perChunk");
    QTest::addColumn<QStringList>("seeks");

    // As few chunks as keep each within 90 s, of equal whole frames; the last
    // holds what remains, never nothing.
    QTest::newRow("23.976, three chunks") << "24000/1001" << qint64(5000) << qint64(1667)
                                          << QStringList{"", "69.527791", "139.055582"};
    // 4321 frames at 24 fps last 180.04 s, just over two chunks, so there are three: 4321 / 3
    // rounded up is 1441, and the last holds 4321 - 2882 = 1439. Frame 1441 starts at 60.0416667
    // s, which becomes the seek 60.041666.
    QTest::newRow("24") << "24/1" << qint64(4321) << qint64(1441) << QStringList{"", "60.041666", "120.083332"};
    QTest::newRow("25, one frame more than two chunks") << "25/1" << qint64(4501) << qint64(1501)
                                                        << QStringList{"", "60.039999", "120.079999"};
    QTest::newRow("25, exactly two chunks") << "25/1" << qint64(4500) << qint64(2250)
                                            << QStringList{"", "89.999999"};
    QTest::newRow("29.97, three chunks") << "30000/1001" << qint64(8000) << qint64(2667)
                                         << QStringList{"", "88.988899", "177.977799"};
    QTest::newRow("29.97, one frame more than two chunks") << "30000/1001" << qint64(5395) << qint64(1799)
                                                           << QStringList{"", "60.026632", "120.053266"};
    QTest::newRow("50") << "50/1" << qint64(9001) << qint64(3001) << QStringList{"", "60.019999", "120.039999"};
    QTest::newRow("59.94") << "60000/1001" << qint64(10791) << qint64(3597)
                           << QStringList{"", "60.009949", "120.019899"};
}

void EncodePlanTest::chunksHoldEveryFrameOnce()
{
    QFETCH(QString, rate);
    QFETCH(qint64, frames);
    QFETCH(qint64, perChunk);
    QFETCH(QStringList, seeks);

    const EncodePlan plan = planOf(constantRate(rate, frames, "01:00:00:00"));
    QVERIFY(plan.isChunked);
    QCOMPARE(plan.totalFrames, frames);
    const QList<EncodeStep> chunks = chunksOf(plan);
    // QCOMPARE leaves the test on a mismatch, so the loop below can index seeks with the chunk
    // number without running past its end.
    QCOMPARE(chunks.size(), seeks.size());

    qint64 next = 0;
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const EncodeStep& chunk = chunks[i];
        const bool isLast = i == chunks.size() - 1;
        QCOMPARE(chunk.index, i);
        // Comparing each start with the running total rules out both gaps and overlaps between
        // neighbours. Together with the final check that the total equals frames, it proves that
        // no source frame is lost or encoded twice.
        QCOMPARE(chunk.firstFrame, next);
        QVERIFY(chunk.frameCount > 0);
        if (!isLast)
            QCOMPARE(chunk.frameCount, perChunk);
        next += chunk.frameCount;
        QCOMPARE(valueAfter(chunk.arguments, "-ss"), seeks[i]);
        // Every chunk but the last ends by its frame count; none by a time.
        QCOMPARE(valueAfter(chunk.arguments, "-frames:v"), isLast ? QString() : QString::number(perChunk));
        QVERIFY(!chunk.arguments.contains("-t"));
        // With passthrough ffmpeg hands frames on with their own timestamps instead of duplicating
        // or dropping some to hold a steady rate. Without it a limit given in output frames would
        // no longer match the same number of source frames.
        QCOMPARE(valueAfter(chunk.arguments, "-fps_mode"), QString("passthrough"));
        // The chunk number, padded to four digits, names the part: chunk 1 writes part_0001.mp4.
        // The concat list refers to the parts by these names, so index, order and file name have
        // to agree.
        QCOMPARE(chunk.arguments.last(), QString("/out/.chunks_A001/part_%1.mp4").arg(i, 4, 10, QChar('0')));
        // The picture alone: the sound is one pass of its own.
        QVERIFY(!valueAfter(chunk.arguments, "-filter_complex").contains("amix"));
    }
    QCOMPARE(next, frames);
    // The counters add back what the seek took off the frames' times.
    QCOMPARE(chunks.first().elapsedOffset, 0.0);
    for (qsizetype i = 1; i < chunks.size(); ++i)
        QCOMPARE(chunks[i].elapsedOffset, seeks[i].toDouble());
}

void EncodePlanTest::chunksFillTheEncodes_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("encodes");
    QTest::addColumn<qint64>("chunks");
    QTest::newRow("90 s is one step however many encodes") << 90.0 << 7 << qint64(1);
    QTest::newRow("6 minutes, one encode at a time") << 360.0 << 1 << qint64(4);
    QTest::newRow("6 minutes, two encodes (two cores)") << 360.0 << 2 << qint64(4);
    // Four chunks would satisfy the 90 s limit, but three encodes would then run three and leave
    // the fourth by itself. Six is the next multiple of three.
    QTest::newRow("6 minutes, three encodes: none left alone") << 360.0 << 3 << qint64(6);
    QTest::newRow("6 minutes, seven encodes (15 cores)") << 360.0 << 7 << qint64(7);
    // Filling seven encodes would cut 100 s into pieces of about 14 s. Three chunks are 33.3 s
    // each, while four would be 25 s and fall under the 30 s floor, so the floor wins over filling
    // the encodes.
    QTest::newRow("100 s, seven encodes: chunks of 30 s at the least") << 100.0 << 7 << qint64(3);
    QTest::newRow("91 s, two encodes") << 91.0 << 2 << qint64(2);
    // 10800 / 90 gives 120 chunks, and the next multiple of seven is 126.
    QTest::newRow("3 hours, seven encodes") << 10800.0 << 7 << qint64(126);
}

void EncodePlanTest::chunksFillTheEncodes()
{
    QFETCH(double, seconds);
    QFETCH(int, encodes);
    QFETCH(qint64, chunks);
    QCOMPARE(EncodePlanning::chunkCount(seconds, 90.0, encodes), chunks);
}

void EncodePlanTest::chunksOfALongGopSourceEndTogether()
{
    // Six minutes at 29.97, a keyframe every second, on a machine that keeps seven encodes busy.
    const qint64 gop = 30;
    // Cutting every 1542 frames (10789 / 7 rounded up) and moving each cut to the next multiple of
    // 30 gives starts such as 1560, 3090 and 4650. The chunks then hold between 1519 and 1560
    // frames, 41 apart, which is inside the bound of 60 checked below.
    const ProbedMetadata meta = longGop("30000/1001", 10789, gop, {});
    const QList<EncodeStep> chunks = chunksOf(planOf(meta, 90.0, 7));
    // Has to come before the iterators are used: on an empty list minmax_element returns the end,
    // and reading frameCount through it would be undefined.
    QCOMPARE(chunks.size(), 7);
    const auto [shortest, longest] = std::minmax_element(
        chunks.cbegin(), chunks.cend(),
        [](const EncodeStep& a, const EncodeStep& b) { return a.frameCount < b.frameCount; });
    // Each cut moves on by less than a keyframe interval.
    QVERIFY2(longest->frameCount - shortest->frameCount < 2 * gop,
             qPrintable(QString("chunks of %1 to %2 frames").arg(shortest->frameCount).arg(longest->frameCount)));
}

void EncodePlanTest::chunksStartOnKeyframes_data()
{
    QTest::addColumn<qint64>("gop");
    QTest::addColumn<QList<qint64>>("extraKeys");
    QTest::addColumn<QList<qint64>>("starts");
    // 6000 frames at 29.97 are three chunks of 2000: each cut moves on to the next keyframe.
    QTest::newRow("keyframes one frame after the cuts") << qint64(100000) << QList<qint64>{2001, 4001}
                                                        << QList<qint64>{0, 2001, 4001};
    QTest::newRow("keyframes every 250 frames") << qint64(250) << QList<qint64>{} << QList<qint64>{0, 2000, 4000};
    // The cuts at 2000 and 4000 are counted from the start of the source, not from the previous
    // chunk: they move to 3000 and 4500. Counting 2000 on from 3000 would give 5000 and a
    // different result.
    QTest::newRow("keyframes every 1500 frames") << qint64(1500) << QList<qint64>{} << QList<qint64>{0, 3000, 4500};
    QTest::newRow("keyframes on the cuts") << qint64(2000) << QList<qint64>{} << QList<qint64>{0, 2000, 4000};
    // Both cuts, 2000 and 4000, move on to the same keyframe at 5395. They collapse into one
    // start, since keeping both would leave an empty chunk between them.
    QTest::newRow("keyframes far apart make long chunks") << qint64(100000) << QList<qint64>{50, 5395}
                                                          << QList<qint64>{0, 5395};
    // The only keyframe besides frame 0 lies before the first cut, so neither cut has one to move
    // to and the source stays in one step.
    QTest::newRow("too few keyframes to cut") << qint64(100000) << QList<qint64>{50} << QList<qint64>{0};
}

void EncodePlanTest::chunksStartOnKeyframes()
{
    QFETCH(qint64, gop);
    QFETCH(QList<qint64>, extraKeys);
    QFETCH(QList<qint64>, starts);
    const ProbedMetadata meta = longGop("30000/1001", 6000, gop, extraKeys);
    const EncodePlan plan = planOf(meta);
    QList<qint64> firstFrames;
    // Reads plan.steps rather than chunksOf so that the unchunked row, whose single step is not a
    // videoChunk, still yields its start at frame 0. This works because longGop sources have no
    // sound and hence no audio step.
    for (const EncodeStep& step : plan.steps)
        firstFrames.append(step.firstFrame);
    QCOMPARE(firstFrames, starts);
    QCOMPARE(plan.isChunked, starts.size() > 1);
    for (const EncodeStep& chunk : chunksOf(plan)) {
        QVERIFY(meta.keyFrames.contains(chunk.firstFrame));
        const QString limit = valueAfter(chunk.arguments, "-frames:v");
        // The limit is checked only for chunks that stop before the end of the source. It must
        // follow the moved cuts: with keyframes every 1500 frames the first chunk holds 3000
        // frames, not 2000.
        if (chunk.firstFrame + chunk.frameCount < meta.frameCount)
            QCOMPARE(limit, QString::number(chunk.frameCount));
    }
}

void EncodePlanTest::shortOrUnknownSourcesAreOneStep_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<qint64>("frames");
    // 2697 frames at 30000/1001 last 89.9899 s, the longest whole number of frames that still fits
    // in 90 s.
    QTest::newRow("exactly one chunk of 29.97") << "30000/1001" << qint64(2697);
    QTest::newRow("frame count unknown") << "30000/1001" << qint64(0);
    QTest::newRow("rate unreadable") << "0/0" << qint64(9000);
    // At 25 fps 2^40 frames would run for over a thousand years. Chunking by that count would ask
    // for hundreds of millions of steps, so the plan must fall back to one.
    QTest::newRow("a count no recording has") << "25/1" << (qint64(1) << 40);
}

void EncodePlanTest::shortOrUnknownSourcesAreOneStep()
{
    QFETCH(QString, rate);
    QFETCH(qint64, frames);
    const EncodePlan plan = planOf(constantRate(rate, frames, "01:00:00:00", 2));
    QVERIFY(!plan.isChunked);
    QCOMPARE(plan.steps.size(), 1);
    const EncodeStep& step = plan.steps.first();
    QCOMPARE(step.kind, EncodeStep::Kind::wholeSource);
    // With a single step there is nothing to join, so the step writes the temporary file itself,
    // and carries the timecode and the mix of both sound tracks that a chunked plan leaves to
    // other commands.
    QCOMPARE(step.outputPath, paths.tmpPath);
    QCOMPARE(plan.finishedPath, paths.tmpPath);
    QVERIFY(!step.arguments.contains("-ss"));
    QCOMPARE(valueAfter(step.arguments, "-timecode"), QString("01:00:00:00"));
    QVERIFY(valueAfter(step.arguments, "-filter_complex").contains("amix=inputs=2"));
}

void EncodePlanTest::variableRateChunksFollowTheFrameTimes()
{
    // Frames a 30th of a second apart, every third held longer.
    ProbedMetadata meta = constantRate("30/1", 0, "00:00:00:00");
    // The first frame is at 0.5 s rather than 0 so that a mix-up between time in the file and time
    // since the first frame shows. Three frames take 0.1167 s, so 4000 frames last about 155.5 s
    // and need more than one chunk.
    double time = 0.5;
    meta.keyFrames.clear();
    for (int frame = 0; frame < 4000; ++frame) {
        meta.frameTimes.append(time);
        if (frame % 7 == 0)
            meta.keyFrames.append(frame);
        time += frame % 3 == 2 ? 0.05 : 1.0 / 30.0;
    }
    // The source was built with 0 frames, so the count and the start of the picture are taken from
    // the finished time list; the three have to agree.
    meta.frameCount = meta.frameTimes.size();
    meta.videoStart = meta.frameTimes.first();

    const EncodePlan plan = planOf(meta);
    const QList<EncodeStep> chunks = chunksOf(plan);
    QVERIFY(chunks.size() >= 2);
    qint64 next = 0;
    for (const EncodeStep& chunk : chunks) {
        QCOMPARE(chunk.firstFrame, next);
        next += chunk.frameCount;
        if (chunk.firstFrame == 0)
            continue;
        // The chunk starts on the first keyframe at or after its cut.
        const double start = meta.frameTimes[chunk.firstFrame];
        QCOMPARE(valueAfter(chunk.arguments, "-ss"), EncodePlanning::seekText(start));
        QVERIFY(meta.keyFrames.contains(chunk.firstFrame));
        // The seek counts from the start of the file, the burnt-in elapsed time from the first
        // frame. The offset is therefore the seek as written, rounding included, less videoStart;
        // using the unrounded start would shift the counters by up to about a microsecond.
        QCOMPARE(chunk.elapsedOffset, EncodePlanning::seekText(start).toDouble() - meta.videoStart);
    }
    QCOMPARE(next, meta.frameCount);
    // The concat list gives each part the exact span of its frames.
    const double firstSpan = meta.frameTimes[chunks[1].firstFrame] - meta.frameTimes[0];
    QVERIFY2(plan.concatList.contains("duration " + DecimalText::shortest(firstSpan).toUtf8() + "\n"),
             plan.concatList.constData());
}

void EncodePlanTest::seeksMustLandOnTheirFirstFrames_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("chunkSeconds");
    QTest::newRow("29.97, keyframes every 15") << "29.97" << 90.0;
    QTest::newRow("23.976, picture from 0.5 s") << "23.976 late" << 90.0;
    QTest::newRow("variable rate") << "vfr" << 90.0;
    // 90 frames last 3.5 s, so chunks of 2 s need one cut, at frame 45. The next keyframe is frame
    // 89, which leaves the second chunk with that frame alone and nothing after it to bound its
    // window.
    QTest::newRow("variable rate, the last frame a chunk of its own") << "vfr, last alone" << 2.0;
}

void EncodePlanTest::seeksMustLandOnTheirFirstFrames()
{
    QFETCH(QString, source);
    QFETCH(double, chunkSeconds);
    ProbedMetadata meta = longGop(source == "29.97" ? "30000/1001" : "24000/1001", 6000, 15, {});
    meta.videoStart = source == "23.976 late" ? 0.5 : 0.0;
    if (source.startsWith("vfr")) {
        // Frames a 30th of a second apart, every third held longer.
        meta.frameCount = source == "vfr" ? 4000 : 90;
        double time = 0.25;
        for (qint64 frame = 0; frame < meta.frameCount; ++frame) {
            meta.frameTimes.append(time);
            time += frame % 3 == 2 ? 0.05 : 1.0 / 30.0;
        }
        meta.videoStart = meta.frameTimes.first();
        if (source == "vfr, last alone")
            meta.keyFrames = {0, meta.frameCount - 1};
    }
    const std::optional<FrameRate> rate = FrameRate::parse(meta.rate);
    // Works out a frame's time independently of the plan: from the listed times when there are
    // any, otherwise from the rate counted on from videoStart. The rate is read only in the second
    // case, so it may differ from the real spacing of the vfr sources.
    const auto frameStart = [&](qint64 frame) {
        return meta.frameTimes.isEmpty() ? meta.videoStart + rate->frameStart(frame) : meta.frameTimes[frame];
    };

    const QList<EncodeStep> chunks = chunksOf(planOf(meta, chunkSeconds));
    QVERIFY(chunks.size() >= 2);
    // The first chunk starts with the source and does not seek, so it has no landing to check. The
    // loop skips it, which also makes firstFrame - 1 a valid frame below.
    QVERIFY(!chunks.first().landing);
    for (const EncodeStep& chunk : chunks.mid(1)) {
        QVERIFY(chunk.landing);
        const SeekLanding& landing = *chunk.landing;
        QCOMPARE(landing.seek, valueAfter(chunk.arguments, "-ss"));
        // After a seek ffmpeg counts each frame's time from the seek point.
        const auto afterSeek = [&](qint64 frame) { return frameStart(frame) - landing.seek.toDouble(); };
        const double first = afterSeek(chunk.firstFrame);
        QVERIFY2(landing.from <= first && first < landing.until,
                 qPrintable(QString("frame %1 at %2, window %3 to %4")
                                .arg(chunk.firstFrame).arg(first).arg(landing.from).arg(landing.until)));
        // The window has to single out one frame: the one before falls short of from, and the one
        // after is at or past until. A wider window would accept a seek that landed one frame off.
        // The last frame of the source has no successor to compare with.
        QVERIFY(afterSeek(chunk.firstFrame - 1) < landing.from);
        if (chunk.firstFrame + 1 < meta.frameCount)
            QVERIFY(afterSeek(chunk.firstFrame + 1) >= landing.until);
    }
}

void EncodePlanTest::soundIsOnePassJoinedWithThePicture()
{
    ProbedMetadata meta = constantRate("25/1", 5000, "01:00:00:00", 2);
    // Sound starts at 10.0 + 0.25 s on the file's own clock, and 10.25 * 48000 samples gives the
    // first_pts of 492000 expected below. Both tracks get the same value, so they are padded or
    // trimmed to a common start before amix.
    meta.containerStart = 10.0;
    meta.audioStart = 0.25;
    const EncodePlan plan = planOf(meta);
    QCOMPARE(plan.steps.first().kind, EncodeStep::Kind::audio);
    const EncodeStep& sound = plan.steps.first();
    const QStringList audio = sound.arguments;
    QCOMPARE(audio.last(), QString("/out/.chunks_A001/audio.m4a"));
    // The filtering ffmpeg feeds the encoding one through a pipe in the work folder.
    QCOMPARE(sound.pipePath, QString("/out/.chunks_A001/sound.nut"));
    // The last argument of the feeding command is its output and the -i of the encoding one its
    // input. Both must name the same pipe, or the second would wait for data that the first writes
    // elsewhere.
    QCOMPARE(sound.feedArguments.last(), sound.pipePath);
    QCOMPARE(valueAfter(audio, "-i"), sound.pipePath);
    QCOMPARE(valueAfter(sound.feedArguments, "-i"), QString("/in/A001.MOV"));
    // The pass keeps the source's own times: the tracks start where the earliest does in the file.
    QVERIFY(sound.feedArguments.contains("-copyts") && audio.contains("-copyts"));
    QCOMPARE(valueAfter(sound.feedArguments, "-filter_complex"),
             QString("[0:a:0]aresample=48000:async=1:first_pts=492000[s0];"
                     "[0:a:1]aresample=48000:async=1:first_pts=492000[s1];"
                     "[s0][s1]amix=inputs=2:duration=longest:normalize=0,loudnorm=I=-16:TP=-1.5:LRA=11[a]"));
    QVERIFY(!sound.feedArguments.contains("-ss"));

    // 5000 frames make chunks of 1667, and 1667 / 25 is 66.68 s. The last part has no duration
    // line, as no part follows whose start would depend on it.
    QCOMPARE(plan.concatList, QByteArray("file 'part_0000.mp4'\nduration 66.68\n"
                                         "file 'part_0001.mp4'\nduration 66.68\n"
                                         "file 'part_0002.mp4'\n"));
    QCOMPARE(plan.concatListPath, QString("/out/.chunks_A001/concat.txt"));
    QCOMPARE(plan.finishedPath, QString("/out/.chunks_A001/joined.mp4"));
    QCOMPARE(valueAfter(plan.joinArguments, "-timecode"), QString("01:00:00:00"));
    QVERIFY(plan.joinArguments.contains("/out/.chunks_A001/audio.m4a"));

    const EncodePlan silent = planOf(constantRate("25/1", 5000, "01:00:00:00", 0));
    QVERIFY(std::none_of(silent.steps.cbegin(), silent.steps.cend(),
                         [](const EncodeStep& step) { return step.kind == EncodeStep::Kind::audio; }));
    // Without sound the join has one input holding one picture stream, so there are no streams to
    // choose between. With sound there is a second input.
    QVERIFY(!silent.joinArguments.contains("-map"));
}

void EncodePlanTest::soundKeepsItsPlaceBesideThePicture_data()
{
    QTest::addColumn<double>("containerStart");
    QTest::addColumn<double>("videoStart");
    QTest::addColumn<double>("audioStart");
    QTest::addColumn<QString>("pictureDelay");
    QTest::addColumn<QString>("soundOffset");
    // The sound file keeps the source's own times; the parts count from the first frame.
    QTest::newRow("together") << 0.0 << 0.0 << 0.0 << "0.0" << "0.0";
    // The sound file itself starts at 0.5 s here, so its offset stays 0; adding the delay again
    // would count it twice.
    QTest::newRow("sound 0.5 s late") << 0.0 << 0.0 << 0.5 << "0.0" << "0.0";
    QTest::newRow("picture 0.5 s late") << 0.0 << 0.5 << 0.0 << "0.5" << "0.0";
    QTest::newRow("both from 10 s") << 10.0 << 0.0 << 0.0 << "0.0" << "-10.0";
    // The sound file begins at 10 s on the source's clock and -10 brings it to 0. The parts begin
    // at 0 and are moved to 0.25, so the picture trails the sound by the same 0.25 s as in the
    // source.
    QTest::newRow("picture late, from 10 s") << 10.0 << 0.25 << 0.0 << "0.25" << "-10.0";
}

void EncodePlanTest::soundKeepsItsPlaceBesideThePicture()
{
    QFETCH(double, containerStart);
    QFETCH(double, videoStart);
    QFETCH(double, audioStart);
    QFETCH(QString, pictureDelay);
    QFETCH(QString, soundOffset);
    ProbedMetadata meta = constantRate("25/1", 5000, "01:00:00:00", 1);
    meta.containerStart = containerStart;
    meta.videoStart = videoStart;
    meta.audioStart = audioStart;
    const QStringList join = planOf(meta).joinArguments;
    QVERIFY(join.contains("-copyts"));
    // ffmpeg applies input options to the next input, so position decides which file an offset
    // moves. The picture's offset must come before its concat format and the sound's directly
    // before its -i. The search matches whole arguments, so the path ending in concat.txt is not
    // mistaken for the format name.
    const qsizetype concat = join.indexOf("concat");
    const qsizetype audio = join.indexOf("/out/.chunks_A001/audio.m4a");
    QCOMPARE(join.indexOf("-itsoffset"), concat - 3);
    QCOMPARE(join[concat - 2], pictureDelay);
    QCOMPARE(join[audio - 3], QString("-itsoffset"));
    QCOMPARE(join[audio - 2], soundOffset);
    QVERIFY(planOf(meta).steps.first().arguments.contains("-copyts"));
}

void EncodePlanTest::seekText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << 0.0 << "0.000000";
    // A seek must not fall after the frame it aims for, or ffmpeg would skip that frame. Even an
    // exact time therefore moves back one microsecond, while 0 stays 0 as there is nothing before
    // it.
    QTest::newRow("whole microseconds move back one") << 90.0 << "89.999999";
    QTest::newRow("inside a microsecond rounds down") << 2697.0 * 1001.0 / 30000.0 << "89.989899";
    // 2158 * 1001 / 24000 is 90.0065833, yet the text ends in 582, not 583: dropping the fraction
    // alone is not enough when it is this small. A larger fraction, as in 60.0416667, is just cut
    // off to 60.041666.
    QTest::newRow("23.976 frame") << 2158.0 * 1001.0 / 24000.0 << "90.006582";
}

void EncodePlanTest::seekText()
{
    QFETCH(double, seconds);
    QFETCH(QString, expected);
    QCOMPARE(EncodePlanning::seekText(seconds), expected);
}

void EncodePlanTest::frameRates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("denominator");
    QTest::newRow("fraction") << "30000/1001" << qint64(30000) << qint64(1001);
    QTest::newRow("whole") << "25" << qint64(25) << qint64(1);
    // A numerator of 0 marks a text that must give no rate; the test reads it that way instead of
    // using a separate column.
    QTest::newRow("0/0") << "0/0" << qint64(0) << qint64(0);
    QTest::newRow("N/A") << "N/A" << qint64(0) << qint64(0);
    QTest::newRow("negative") << "-25/1" << qint64(0) << qint64(0);
}

void EncodePlanTest::frameRates()
{
    QFETCH(QString, text);
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    const std::optional<FrameRate> rate = FrameRate::parse(text);
    QCOMPARE(rate.has_value(), numerator > 0);
    // The values are compared only when a rate was parsed, since reading an empty optional is
    // undefined. The check above has already settled whether there should be one.
    if (rate) {
        QCOMPARE(rate->numerator, numerator);
        QCOMPARE(rate->denominator, denominator);
    }
}

void EncodePlanTest::encodesAtOnce_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<double>("gibibytes");
    QTest::addColumn<int>("expected");
    // The rows fit half the cores rounded down, but two encodes from two cores on, then no more
    // than one per whole GiB of memory, and at least one. So 15 cores give 7, and 64 cores with 4
    // GiB give 4 instead of 32.
    QTest::newRow("two cores: two, as one ffmpeg leaves them part idle") << 2 << 24.0 << 2;
    QTest::newRow("three cores") << 3 << 24.0 << 2;
    QTest::newRow("two cores, memory for one") << 2 << 1.5 << 1;
    QTest::newRow("one core") << 1 << 8.0 << 1;
    QTest::newRow("four cores") << 4 << 24.0 << 2;
    QTest::newRow("fifteen cores") << 15 << 24.0 << 7;
    QTest::newRow("many cores, little memory") << 64 << 4.0 << 4;
    QTest::newRow("too little memory for even one") << 8 << 0.5 << 1;
}

void EncodePlanTest::encodesAtOnce()
{
    QFETCH(int, cores);
    QFETCH(double, gibibytes);
    QFETCH(int, expected);
    // The product is formed in double, so 1.5 GiB keeps its half and the byte count does not
    // overflow an int before it is widened.
    QCOMPARE(EncodeSlots::forMachine(cores, static_cast<long long>(gibibytes * 1024 * 1024 * 1024)), expected);
}

void EncodePlanTest::threadsPerEncode_data()
{
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("encodes");
    QTest::addColumn<int>("expected");
    QTest::newRow("fifteen cores, seven encodes") << 15 << 7 << 2;
    QTest::newRow("sixteen cores, four encodes") << 16 << 4 << 4;
    QTest::newRow("one encode has every core") << 12 << 1 << 12;
    // 2 / 2 would leave one thread each, and 4 / 8 in the next row none. Both are raised to two,
    // so the threads together may exceed the cores.
    QTest::newRow("two cores, two encodes: still two each") << 2 << 2 << 2;
    QTest::newRow("more encodes than cores") << 4 << 8 << 2;
}

void EncodePlanTest::threadsPerEncode()
{
    QFETCH(int, cores);
    QFETCH(int, encodes);
    QFETCH(int, expected);
    QCOMPARE(EncodeSlots::threadsPerEncode(cores, encodes), expected);
}

int main(int argc, char** argv)
{
    // Runs ahead of the application object and the tests. qExec receives the command line, so
    // single tests or rows can be picked by name, and its result becomes the exit code, nonzero
    // when a test fails.
    isolateTestSettings();
    QCoreApplication app(argc, argv);
    EncodePlanTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_encodeplan.moc"
