#include "media/SeekCheck.h"

#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace SeekCheck {

namespace {

// The chunk's own seek, decoded up to the first frame it shows; that
// frame's time is kept in the source's own time base, not moved onto a grid
// of the frame rate. One decoder thread: with one for each core, the decoder
// takes in as many frames as it has threads before it shows the first.
bool lands(const EncodeRequest& request, const SeekLanding& landing, const StopToken* stop)
{
    const QString picture = u"0:v:"_s + QString::number(request.meta.videoStream);
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffmpegPath(),
                                           {u"-v"_s, u"error"_s, u"-ss"_s, landing.seek, u"-threads"_s, u"1"_s,
                                            u"-i"_s, request.sourcePath,
                                            u"-map"_s, picture, u"-frames:v"_s, u"1"_s, u"-enc_time_base"_s,
                                            u"-1"_s, u"-f"_s, u"framemd5"_s, u"-"_s},
                                           stop);
    if (!run.succeeded())
        return false;
    const std::optional<double> start = firstFrameStart(run.stdoutText);
    return start && *start >= landing.from && *start < landing.until;
}

// Up to tryAtOnce seeks are tried at once, each a short run on one core
// mostly spent starting ffmpeg: one after another they held back the first
// encode of a source of many chunks. None is started after one missed.
bool allLand(const EncodeRequest& request, const QList<SeekLanding>& landings, const StopToken* stop, int tryAtOnce)
{
    std::atomic<qsizetype> next = 0;
    std::atomic<bool> missed = false;
    const auto tryNext = [&] {
        for (qsizetype i = next++; i < landings.size() && !missed; i = next++) {
            if (!lands(request, landings[i], stop))
                missed = true;
        }
    };
    std::vector<std::thread> triers;
    const qsizetype triersNeeded = std::min<qsizetype>(std::max(1, tryAtOnce), landings.size());
    for (qsizetype i = 0; i < triersNeeded; ++i)
        triers.emplace_back(tryNext);
    for (std::thread& trier : triers)
        trier.join();
    return !missed;
}

// A time base such as 1/30000; nothing for any other text.
std::optional<double> secondsPerTick(QStringView fraction)
{
    const QList<QStringView> parts = fraction.trimmed().split(u'/');
    if (parts.size() != 2)
        return std::nullopt;
    bool numeratorOk = false;
    bool denominatorOk = false;
    const qint64 numerator = parts[0].toLongLong(&numeratorOk);
    const qint64 denominator = parts[1].toLongLong(&denominatorOk);
    if (!numeratorOk || !denominatorOk || numerator <= 0 || denominator <= 0)
        return std::nullopt;
    return double(numerator) / double(denominator);
}

} // namespace

EncodePlan checkedPlan(const EncodeRequest& request, const PlanPaths& paths, double chunkSeconds,
                       const QString& fontPath, const StopToken* stop, int encodesAtOnce)
{
    const EncodePlan plan = EncodePlanning::plan(request, paths, chunkSeconds, fontPath, encodesAtOnce);
    QList<SeekLanding> landings;
    for (const EncodeStep& step : plan.steps) {
        if (step.landing)
            landings.append(*step.landing);
    }
    if (!allLand(request, landings, stop, encodesAtOnce))
        return EncodePlanning::oneStep(request, paths, fontPath);
    return plan;
}

// The header line "#tb 0: 1/30000" gives the time base; the first line
// without a # is the first frame: stream, dts, pts, duration, size, hash.
std::optional<double> firstFrameStart(const QString& framemd5)
{
    std::optional<double> timeBase;
    for (const QStringView line : QStringView(framemd5).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"#tb 0:"))
            timeBase = secondsPerTick(line.mid(6));
        if (line.startsWith(u'#'))
            continue;
        const QList<QStringView> fields = line.split(u',');
        bool ok = false;
        const qint64 pts = fields.size() == 6 ? fields[2].trimmed().toLongLong(&ok) : 0;
        if (!ok || !timeBase)
            return std::nullopt;
        return double(pts) * *timeBase;
    }
    return std::nullopt;
}

} // namespace SeekCheck
