#include "media/EncodePlan.h"

#include "media/DecimalText.h"
#include "media/EncoderArguments.h"
#include "media/FilterGraph.h"
#include "media/FrameRate.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace EncodePlanning {

namespace {

// Where each frame of the source starts, from the container's start: at the
// constant rate, or from the source's own frame times.
class FrameClock {
public:
    explicit FrameClock(const ProbedMetadata& meta)
        : m_meta(meta)
        , m_rate(FrameRate::parse(meta.rate))
    {
    }

    // A count beyond any real recording only means the container misstates it.
    bool isKnown() const
    {
        constexpr qint64 mostFrames = qint64(1) << 31;
        const bool hasTimes = m_meta.frameTimes.size() == m_meta.frameCount;
        return m_meta.frameCount > 0 && m_meta.frameCount <= mostFrames && (hasTimes || m_rate);
    }

    double start(qint64 frame) const
    {
        if (!isConstantRate())
            return m_meta.frameTimes[frame];
        return m_meta.videoStart + m_rate->frameStart(frame);
    }

    bool isConstantRate() const { return m_meta.frameTimes.size() != m_meta.frameCount; }

    // Until the next frame starts; the last frame of a source without a
    // constant rate lasts as long as the one before it.
    double length(qint64 frame) const
    {
        const qint64 next = isConstantRate() || frame + 1 < m_meta.frameCount ? frame + 1 : frame;
        return start(next) - start(next - 1);
    }

    // From the first frame's start to the last frame's end.
    double span() const
    {
        if (isConstantRate())
            return m_rate->frameStart(m_meta.frameCount);
        return start(m_meta.frameCount - 1) + length(m_meta.frameCount - 1) - start(0);
    }

    // The first frame of every chunk: a keyframe, the first one at or after
    // each of the points that cut the source into chunks of equal length (in
    // frames at a constant rate, else in time). A seek to the start of
    // any other frame may land on the keyframe that follows it: a leading
    // frame of an open GOP is stored after its keyframe, and ffmpeg 5.1 then
    // returns the keyframe first (shown with framemd5 on an H.264 MOV). A
    // seek to a keyframe's own start returns that keyframe; its leading
    // frames belong to the chunk before, which decodes them as it reads on.
    // Not every frame ffprobe marks as a keyframe is one a decoder starts
    // on (an intra-refresh recovery point is not), so the seeks are tried
    // on the source before the plan is used.
    QList<qint64> chunkStarts(qint64 chunkCount) const
    {
        QList<qint64> starts{0};
        const bool byCount = isConstantRate();
        const qint64 perChunk = (m_meta.frameCount + chunkCount - 1) / chunkCount;
        const double perChunkSeconds = span() / static_cast<double>(chunkCount);
        qsizetype key = 0;
        for (qint64 chunk = 1; chunk < chunkCount; ++chunk) {
            const auto beforeCut = [&](qint64 keyFrame) {
                return byCount ? keyFrame < chunk * perChunk
                               : start(keyFrame) - start(0) < static_cast<double>(chunk) * perChunkSeconds;
            };
            while (key < m_meta.keyFrames.size()
                   && (m_meta.keyFrames[key] <= starts.last() || beforeCut(m_meta.keyFrames[key])))
                ++key;
            if (key == m_meta.keyFrames.size() || m_meta.keyFrames[key] >= m_meta.frameCount)
                break;
            starts.append(m_meta.keyFrames[key]);
        }
        return starts;
    }

private:
    const ProbedMetadata& m_meta;
    std::optional<FrameRate> m_rate;
};

QString partFileName(qint64 index)
{
    return QString::asprintf("part_%04lld.mp4", static_cast<long long>(index));
}

EncodeStep wholeSourceStep(const EncodeRequest& request, const PlanPaths& paths, const QString& fontPath)
{
    EncodeStep step;
    step.kind = EncodeStep::Kind::wholeSource;
    step.frameCount = request.meta.frameCount;
    step.elapsedOffset = -request.meta.videoStart;
    step.outputPath = paths.tmpPath;
    step.arguments = EncoderArguments::singlePass(request.wholeInput(step.elapsedOffset, fontPath), request.meta.tc,
                                                  step.outputPath);
    return step;
}

EncodeStep chunkStep(const EncodeRequest& request, const FrameClock& clock, qint64 index, qint64 first,
                     qint64 count, const QString& chunkFolder, const QString& fontPath)
{
    EncodeStep step;
    step.kind = EncodeStep::Kind::videoChunk;
    step.index = index;
    step.firstFrame = first;
    step.frameCount = count;
    step.outputPath = QDir(chunkFolder).filePath(partFileName(index));
    const bool isLast = first + count == request.meta.frameCount;
    const std::optional<QString> seek = first == 0 ? std::nullopt : std::optional(seekText(clock.start(first)));
    // After a seek the filters see times counted from the seek point; with
    // this the counters read on every frame what one uninterrupted pass does.
    step.elapsedOffset = seek ? seek->toDouble() - request.meta.videoStart : -request.meta.videoStart;
    if (seek) {
        const double frameAfterSeek = clock.start(first) - seek->toDouble();
        const double halfFrame = clock.length(first) / 2.0;
        step.landing = SeekLanding{*seek, frameAfterSeek - halfFrame, frameAfterSeek + halfFrame};
    }
    const std::optional<qint64> limit = isLast ? std::nullopt : std::optional(count);
    step.arguments =
        EncoderArguments::videoChunk(request.pictureInput(step.elapsedOffset, fontPath), seek, limit, step.outputPath);
    return step;
}

// Each part followed by its exact length: the concat demuxer otherwise places
// the next part by this one's length rounded to milliseconds, and the picture
// drifts from the sound at every join. Parts are named relative to the list,
// which lies beside them: the list cannot hold a line break, and the chunk
// folder's name holds whatever the source's name holds.
QByteArray concatListText(const QList<EncodeStep>& chunks, const FrameClock& clock)
{
    QByteArray text;
    for (const EncodeStep& chunk : chunks) {
        text += "file '" + QFileInfo(chunk.outputPath).fileName().toUtf8() + "'\n";
        if (&chunk != &chunks.last()) {
            const double length = clock.start(chunk.firstFrame + chunk.frameCount) - clock.start(chunk.firstFrame);
            text += "duration " + DecimalText::shortest(length).toUtf8() + "\n";
        }
    }
    return text;
}

// The sound file keeps the source's own times; the parts count from the first
// frame. Whichever starts first starts the proxy, as in a single pass.
std::optional<EncoderArguments::SoundPlace> soundPlace(const ProbedMetadata& meta, const std::optional<QString>& path)
{
    if (!path)
        return std::nullopt;
    const double pictureDelay = std::max(0.0, meta.videoStart - meta.audioStart);
    return EncoderArguments::SoundPlace{*path, pictureDelay, pictureDelay - (meta.containerStart + meta.videoStart)};
}

} // namespace

QString seekText(double seconds)
{
    const double microseconds = std::floor(seconds * 1e6 - 0.5);
    return QString::asprintf("%.6f", std::max(microseconds, 0.0) / 1e6);
}

qint64 chunkCount(double sourceSeconds, double chunkSeconds, int encodesAtOnce)
{
    const qint64 fewest = static_cast<qint64>(std::ceil(sourceSeconds / chunkSeconds - 1e-9));
    if (fewest < 2)
        return 1;
    const qint64 encodes = std::max(1, encodesAtOnce);
    const qint64 filling = (fewest + encodes - 1) / encodes * encodes;
    const qint64 most = std::max(fewest, static_cast<qint64>(sourceSeconds / (chunkSeconds * shortestChunkShare)));
    return std::min(filling, most);
}

EncodePlan plan(const EncodeRequest& request, const PlanPaths& paths, double chunkSeconds, const QString& fontPath,
                int encodesAtOnce)
{
    const FrameClock clock(request.meta);
    const QList<qint64> starts =
        clock.isKnown() ? clock.chunkStarts(chunkCount(clock.span(), chunkSeconds, encodesAtOnce)) : QList<qint64>{0};
    if (starts.size() < 2)
        return oneStep(request, paths, fontPath);

    EncodePlan plan;
    plan.outputFolder = QFileInfo(paths.finalPath).path();
    plan.totalFrames = request.meta.frameCount;
    plan.isChunked = true;
    plan.chunkFolder = paths.chunkFolder;
    plan.workFolder = paths.workFolder;
    QList<EncodeStep> chunks;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qint64 end = i + 1 < starts.size() ? starts[i + 1] : request.meta.frameCount;
        chunks.append(chunkStep(request, clock, i, starts[i], end - starts[i], paths.chunkFolder, fontPath));
    }
    plan.steps = chunks;

    const QDir folder(paths.chunkFolder);
    std::optional<QString> audioPath;
    if (request.meta.audioCount >= 1) {
        // The sound in one pass: encoded per chunk it would restart loudness
        // normalisation at every join and leave an AAC priming packet there.
        EncodeStep audio;
        audio.kind = EncodeStep::Kind::audio;
        audio.outputPath = folder.filePath(u"audio.m4a"_s);
        audio.soundStart = request.meta.containerStart + request.meta.audioStart;
        audio.soundSeconds = request.meta.duration - request.meta.audioStart;
        audio.pipePath = folder.filePath(u"sound.nut"_s);
        audio.feedArguments = EncoderArguments::soundFeed(request.sourcePath, request.soundFilter(), audio.pipePath);
        audio.arguments = EncoderArguments::soundEncode(audio.pipePath, request.format, audio.outputPath);
        plan.steps.prepend(audio);
        audioPath = audio.outputPath;
    }
    plan.concatListPath = folder.filePath(u"concat.txt"_s);
    plan.concatList = concatListText(chunks, clock);
    // Not named after the proxy, whose name may use up all a file name may hold.
    plan.finishedPath = folder.filePath(u"joined.mp4"_s);
    plan.joinArguments =
        EncoderArguments::join(plan.concatListPath, soundPlace(request.meta, audioPath), request.meta.tc,
                               request.originName(), request.madeWith, request.pictureTimes().trackTimescale,
                               plan.finishedPath);
    return plan;
}

EncodePlan oneStep(const EncodeRequest& request, const PlanPaths& paths, const QString& fontPath)
{
    EncodePlan plan;
    plan.outputFolder = QFileInfo(paths.finalPath).path();
    plan.totalFrames = request.meta.frameCount;
    plan.steps.append(wholeSourceStep(request, paths, fontPath));
    plan.finishedPath = paths.tmpPath;
    plan.workFolder = paths.workFolder;
    return plan;
}

} // namespace EncodePlanning
