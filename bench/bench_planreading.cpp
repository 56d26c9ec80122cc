// What planning reads of a long source before its first encode: the picture
// stream's frames taken from a MOV's own index (its sample tables, read from
// the movie box alone) against the packets read with ffprobe as before (a
// few reads around the cuts for a constant rate, every packet for a variable
// one); then what a run does from Go to its first encode: the probe, and the
// seeks of the plan's chunks tried. Two sources: the benchmarks' 1920x1080 30000/1001 source with two
// sound tracks, and a phone-like copy of it with jittered frame times on a
// 1/600 timescale and B-frames. Side by side (A B A B ...), a cold cache
// before every read, medians: the time, the ffprobe runs and the bytes read
// from the device (the block reads of this process and its children).
//
// Usage: bench_planreading [folder [seconds [rounds]]]   (the sources are made
// in folder once and reused; 360 s and 3 rounds unless told)

#include "BenchRuns.h"

#include "engine/PresetFormat.h"
#include "media/EncodePlan.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/SeekCheck.h"
#include "media/VideoFrames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

namespace {

using namespace BenchRuns;

constexpr double chunkSeconds = 90.0;
constexpr int encodesAtOnce = 4;

QString makePhoneCopy(const QString& source)
{
    const QString path = QFileInfo(source).path() + "/phone_" + QFileInfo(source).completeBaseName() + ".mov";
    if (QFile::exists(path))
        return path;
    std::printf("Making the phone-like copy %s ...\n", qPrintable(path));
    std::fflush(stdout);
    const QString partial = path + ".part.mov";
    const int status = QProcess::execute(
        FFmpegLocator::ffmpegPath(),
        {"-v", "error", "-y", "-i", source, "-map", "0:v", "-map", "0:a:0", "-vf",
         "settb=1/600,setpts='(N+0.2*sin(N))/30/TB'", "-fps_mode", "passthrough", "-enc_time_base", "1/600",
         "-video_track_timescale", "600", "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "60", "-c:a",
         "copy", partial});
    if (status != 0 || !QFile::rename(partial, path))
        qFatal("Could not make the phone-like copy");
    return path;
}

// The picture stream's header as the probe reads it; without its stream id
// the frames are read with ffprobe, as before the index was read.
VideoFrames::Header headerOf(const QString& path, bool withStreamId)
{
    QProcess probe;
    probe.start(FFmpegLocator::ffprobePath(),
                {"-v", "error", "-select_streams", "v:0", "-show_streams", "-show_format", "-of", "json", path});
    probe.waitForFinished(-1);
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonObject video = root.value("streams").toArray().first().toObject();
    const double start = video.value("start_time").toString().toDouble();
    return {0,
            video.value("avg_frame_rate").toString(),
            video.value("r_frame_rate") == video.value("avg_frame_rate"),
            root.value("format").toObject().value("start_time").toString().toDouble(),
            video.value("nb_frames").toString().toLongLong(),
            start + video.value("duration").toString().toDouble(),
            withStreamId ? video.value("id").toString() : QString()};
}

qint64 blocksRead()
{
    qint64 blocks = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage {};
        ::getrusage(who, &usage);
        blocks += usage.ru_inblock;
    }
    return blocks;
}

struct Reading {
    double seconds = 0.0;
    double mib = 0.0;
    double probeRuns = 0;
    qint64 frames = 0;
};

Reading readFrames(const QString& source, const VideoFrames::Header& header, const QString& runLog)
{
    QFile::remove(runLog);
    dropCached(source);
    const qint64 blocksBefore = blocksRead();
    Reading reading;
    reading.seconds = secondsOf([&] {
        const VideoFrames::Result result = VideoFrames::read(source, header, nullptr, chunkSeconds, encodesAtOnce);
        if (const auto* frames = std::get_if<VideoFrames::Frames>(&result))
            reading.frames = frames->count;
    });
    reading.mib = double(blocksRead() - blocksBefore) * 512.0 / 1048576.0;
    QFile log(runLog);
    reading.probeRuns = log.open(QIODevice::ReadOnly) ? double(log.readAll().count('\n')) : 0.0;
    return reading;
}

double medianOf(const QList<Reading>& readings, double Reading::*field)
{
    QList<double> values;
    for (const Reading& reading : readings)
        values.append(reading.*field);
    return median(values);
}

void measure(const QString& source, int rounds, const QString& scratch)
{
    const QString runLog = scratch + "/probe_runs";
    const VideoFrames::Header listed = headerOf(source, false);
    const VideoFrames::Header indexed = headerOf(source, true);
    std::printf("%s: %.0f MiB, %lld frames at %s\n", qPrintable(QFileInfo(source).fileName()),
                double(QFileInfo(source).size()) / 1048576.0, static_cast<long long>(indexed.declaredPackets),
                qPrintable(indexed.rateText));
    QList<Reading> before;
    QList<Reading> after;
    for (int round = 1; round <= rounds; ++round) {
        before << readFrames(source, listed, runLog);
        after << readFrames(source, indexed, runLog);
        std::printf("  round %d: packets read %6.2f s %3.0f ffprobe runs %7.1f MiB | index %6.2f s %3.0f runs %7.1f MiB"
                    " (%lld and %lld frames)\n",
                    round, before.last().seconds, before.last().probeRuns, before.last().mib,
                    after.last().seconds, after.last().probeRuns, after.last().mib,
                    static_cast<long long>(before.last().frames), static_cast<long long>(after.last().frames));
        std::fflush(stdout);
    }
    std::printf("  medians: packets read %.3f s, %.0f runs, %.1f MiB; index %.3f s, %.0f runs, %.1f MiB; "
                "index / packets = %.3f of the time\n",
                medianOf(before, &Reading::seconds), medianOf(before, &Reading::probeRuns), medianOf(before, &Reading::mib),
                medianOf(after, &Reading::seconds), medianOf(after, &Reading::probeRuns), medianOf(after, &Reading::mib),
                medianOf(after, &Reading::seconds) / medianOf(before, &Reading::seconds));
}

// From Go to the first encode, as a run plans the source: the probe (its
// frames from the index) and the seeks of the plan's chunks tried, cold.
void measureUntilFirstEncode(const QString& source, const QString& scratch)
{
    dropCached(source);
    const qint64 blocksBefore = blocksRead();
    MetadataProbe::Result probed;
    const double probeSeconds =
        secondsOf([&] { probed = MetadataProbe::probe(source, nullptr, chunkSeconds, encodesAtOnce); });
    const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probed);
    if (!meta)
        qFatal("Could not probe %s", qPrintable(source));
    const qint64 blocksProbed = blocksRead();
    const EncodeRequest request{source, *meta, proxyFormatFor(preset), true};
    const PlanPaths paths{scratch + "/A_proxy.mp4", scratch + "/.tmp_A_proxy.mp4", scratch + "/.chunks_A"};
    qsizetype chunks = 0;
    const double checkSeconds = secondsOf([&] {
        const EncodePlan plan = SeekCheck::checkedPlan(request, paths, chunkSeconds,
                                                       FFmpegLocator::overlayFontPath(), nullptr, encodesAtOnce);
        chunks = std::count_if(plan.steps.begin(), plan.steps.end(),
                               [](const EncodeStep& step) { return step.kind != EncodeStep::Kind::audio; });
    });
    std::printf("  until the first encode: probe %.3f s (%.1f MiB), %lld chunks' seeks tried %.3f s (%.1f MiB)\n",
                probeSeconds, double(blocksProbed - blocksBefore) * 512.0 / 1048576.0,
                static_cast<long long>(chunks), checkSeconds,
                double(blocksRead() - blocksProbed) * 512.0 / 1048576.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path()).filePath("long");
    const double seconds = argc > 2 ? QByteArray(argv[2]).toDouble() : 360.0;
    const int rounds = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 3;
    QDir().mkpath(folder);
    const QString source = makeSource(folder, QString("long_%1s.mov").arg(seconds), seconds);
    const QString phone = makePhoneCopy(source);

    // ffprobe through a wrapper that notes each run.
    const QString wrapper = scratch.filePath("ffprobe");
    QFile script(wrapper);
    if (!script.open(QIODevice::WriteOnly)
        || script.write(QString("#!/bin/sh\necho run >> '%1'\nexec '%2' \"$@\"\n")
                            .arg(scratch.filePath("probe_runs"), FFmpegLocator::ffprobePath())
                            .toUtf8())
            < 0)
        qFatal("Could not write the ffprobe wrapper");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FFmpegLocator::overrideToolPathsForTesting(FFmpegLocator::ffmpegPath(), wrapper);

    std::printf("planning reads, %g s sources, cold cache before every read, %d rounds each, medians\n", seconds,
                rounds);
    measure(source, rounds, scratch.path());
    measureUntilFirstEncode(source, scratch.path());
    measure(phone, rounds, scratch.path());
    measureUntilFirstEncode(phone, scratch.path());
    return 0;
}
