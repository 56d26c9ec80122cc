// Cost of the engine's encodes against a plain ffmpeg run of the same graph
// and options, on a 5-minute 1920x1080 source at 30000/1001 with two audio
// streams, measured side by side in one run. Targets: chunked / plain at most
// 1.05, single pass / plain at most 1.02. Also prints the peak memory of this
// process (the engine's side; ffmpeg runs as a child), before and after the
// encodes, which should not grow with the source's length.
//
// The three runs take turns, for several rounds, and the best time of each
// counts, so that other work on a shared machine disturbs the ratios less.
//
// Usage: bench_encode [folder [rounds]]   (the source is made in folder once
// and reused; 2 rounds unless told)

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "media/EncoderArguments.h"
#include "media/ProcessRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <thread>

namespace {

constexpr double sourceSeconds = 300.0;
constexpr QualityPreset preset = QualityPreset::standard;

bool runFFmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(FFmpegLocator::ffmpegPath(), arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString makeSource(const QString& folder)
{
    const QString path = QDir(folder).filePath("bench_source_1080p.mov");
    if (QFile::exists(path))
        return path;
    std::printf("Making the %g-second source in %s ...\n", sourceSeconds, qPrintable(folder));
    std::fflush(stdout);
    const QString seconds = QString::number(sourceSeconds);
    const QString partial = path + ".part.mov";
    if (!runFFmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30000/1001:duration=" + seconds, "-f",
                    "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + seconds, "-f", "lavfi", "-i",
                    "sine=frequency=660:sample_rate=48000:duration=" + seconds, "-map", "0:v", "-map", "1:a", "-map",
                    "2:a", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-timecode", "01:00:00:00",
                    partial})
        || !QFile::rename(partial, path))
        qFatal("Could not make the source");
    return path;
}

// The peak resident memory of this process so far, in MiB.
double peakMemoryMiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1.0;
}

// Seconds for one encode run by the engine on a thread of its own while the
// main thread's event loop applies the progress reports, as in the program.
double timeEngineRun(const std::function<EncodeResult()>& encode)
{
    QElapsedTimer timer;
    timer.start();
    EncodeResult result{false, QString()};
    QEventLoop loop;
    std::thread worker([&] {
        result = encode();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!result.success)
        qFatal("The engine's encode failed:\n%s", qPrintable(result.stderrTail));
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    const QString source = makeSource(folder);
    const QUrl sourceUrl = QUrl::fromLocalFile(source);
    const std::optional<ProbedMetadata> meta = BurnInEngine::probe(sourceUrl);
    if (!meta)
        qFatal("Could not probe the source");

    const QDir outDir(scratch.filePath("burnin_proxies"));
    QDir().mkpath(outDir.path());
    const auto out = [&](const QString& name) { return QUrl::fromLocalFile(outDir.filePath(name)); };
    BurnInEngine engine;
    engine.enqueue({sourceUrl});
    const QUuid id = engine.jobs().first().id;
    const double memoryBefore = peakMemoryMiB();

    // The plain run: the engine's own graph and arguments, nothing around them.
    const QString filter = BurnInEngine::buildFilter(sourceUrl.fileName(), meta->tc, "00:00:00:00", meta->rate,
                                                     meta->audioCount, meta->fileDate, preset, true,
                                                     QSize(meta->width, meta->height));
    const QStringList plainArguments = EncoderArguments::singlePass(
        {source, filter, meta->audioCount, proxyFormatFor(preset)}, meta->tc, outDir.filePath("plain.mp4"));
    const auto timePlainRun = [&] {
        QElapsedTimer timer;
        timer.start();
        if (!runFFmpeg(plainArguments))
            qFatal("The plain ffmpeg run failed");
        return timer.nsecsElapsed() / 1e9;
    };
    const auto timeChunked = [&] {
        return timeEngineRun([&] {
            return engine.runChunked(sourceUrl, *meta, QUrl::fromLocalFile(outDir.path()), out("chunked.mp4"), id,
                                     preset, true);
        });
    };
    const auto timeSinglePass = [&] {
        return timeEngineRun([&] {
            return engine.runSinglePass(sourceUrl, *meta, out("single.mp4"), out(".tmp_single.mp4"), id, preset, true);
        });
    };

    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 2;
    double plain = std::numeric_limits<double>::max();
    double chunked = plain;
    double single = plain;
    for (int round = 1; round <= rounds; ++round) {
        plain = std::min(plain, timePlainRun());
        chunked = std::min(chunked, timeChunked());
        single = std::min(single, timeSinglePass());
        std::printf("round %d of %d done\n", round, rounds);
        std::fflush(stdout);
    }

    std::printf("source: %g s, 1920x1080 at %s, %lld audio streams; preset %s\n", meta->duration,
                qPrintable(meta->rate), static_cast<long long>(meta->audioCount),
                qPrintable(QualityPresets::rawValue(preset)));
    std::printf("best of %d rounds each\n", rounds);
    std::printf("(c) plain ffmpeg:   %8.2f s\n", plain);
    std::printf("(a) chunked encode: %8.2f s   a/c = %.3f (target <= 1.05)\n", chunked, chunked / plain);
    std::printf("(b) single pass:    %8.2f s   b/c = %.3f (target <= 1.02)\n", single, single / plain);
    std::printf("peak memory of this process: %.1f MiB before the encodes, %.1f MiB after\n", memoryBefore,
                peakMemoryMiB());
    return 0;
}
