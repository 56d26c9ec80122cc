// The program's runs against plain ffmpeg runs of the same graph and
// options, measured side by side in one run (A B A B):
//   1. one 6-minute 1920x1080 source at 30000/1001 with two audio streams,
//      against one plain ffmpeg run of it;
//   2. six 1-minute sources of the same kind, against six plain runs one
//      after another.
// Targets: program / plain at most 0.5 on a machine with 8 or more cores,
// at most 1.05 pinned to two (taskset -c 0,1). Also prints the encodes kept
// at once and the peak memory of this process (ffmpeg runs as a child),
// which should stay flat in the source's length and the queue's size.
//
// Usage: bench_encode [folder [rounds]]   (the sources are made in folder
// once and reused; 2 rounds unless told)

#include "engine/BurnInEngine.h"
#include "engine/JobRunner.h"
#include "engine/PresetFormat.h"
#include "media/EncoderArguments.h"
#include "media/FFmpegLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QEventLoop>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr QualityPreset preset = QualityPreset::standard;

bool runFFmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(FFmpegLocator::ffmpegPath(), arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString makeSource(const QString& folder, const QString& name, double sourceSeconds)
{
    const QString path = QDir(folder).filePath(name);
    if (QFile::exists(path))
        return path;
    std::printf("Making the %g-second source %s ...\n", sourceSeconds, qPrintable(path));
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

double secondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// One plain ffmpeg run per source, one after another: the program's own
// graph and arguments, nothing around them.
void plainRuns(const QStringList& sources, const QString& outFolder)
{
    for (const QString& source : sources) {
        const std::optional<ProbedMetadata> meta = BurnInEngine::probe(QUrl::fromLocalFile(source));
        if (!meta)
            qFatal("Could not probe %s", qPrintable(source));
        const QString filter = BurnInEngine::buildFilter(QFileInfo(source).fileName(), meta->tc, "00:00:00:00",
                                                         meta->rate, meta->audioCount, meta->fileDate, preset, true,
                                                         QSize(meta->width, meta->height));
        const QStringList arguments =
            EncoderArguments::singlePass({source, filter, meta->audioCount, proxyFormatFor(preset)}, meta->tc,
                                         QDir(outFolder).filePath("plain.mp4"));
        if (!runFFmpeg(arguments))
            qFatal("The plain ffmpeg run failed");
    }
}

// The program's run over a queue of the sources, as the window starts it.
void programRun(const QStringList& sources)
{
    for (const QString& source : sources)
        QDir(QFileInfo(source).dir().filePath("burnin_proxies")).removeRecursively();
    BurnInEngine engine;
    engine.setQualityPreset(preset);
    for (const QString& source : sources)
        engine.enqueue({QUrl::fromLocalFile(source)});
    JobRunner runner(&engine);
    runner.setNotifiesCompletion(false);
    QEventLoop loop;
    QObject::connect(&runner, &JobRunner::runFinished, &loop, &QEventLoop::quit);
    runner.start();
    loop.exec();
    for (const ProxyJob& job : engine.jobs()) {
        if (job.status != JobStatus::done())
            qFatal("A job ended as %s: %s", qPrintable(job.status.label()), qPrintable(job.errorDetail.value_or("")));
    }
}

void compare(const char* title, const QStringList& sources, const QString& plainFolder, int rounds)
{
    double plain = std::numeric_limits<double>::max();
    double program = plain;
    for (int round = 1; round <= rounds; ++round) {
        plain = std::min(plain, secondsOf([&] { plainRuns(sources, plainFolder); }));
        program = std::min(program, secondsOf([&] { programRun(sources); }));
    }
    std::printf("%s: plain %8.2f s, program %8.2f s, program / plain = %.3f (target <= 0.5 on 8+ cores, "
                "<= 1.05 on 2)\n",
                title, plain, program, program / plain);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path();
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 2;
    const QString longFolder = QDir(folder).filePath("long");
    const QString shortFolder = QDir(folder).filePath("short");
    QDir().mkpath(longFolder);
    QDir().mkpath(shortFolder);
    const QStringList longSource = {makeSource(longFolder, "bench_6min.mov", 360.0)};
    QStringList shortSources;
    for (int i = 1; i <= 6; ++i)
        shortSources << makeSource(shortFolder, QString("bench_1min_%1.mov").arg(i), 60.0);

    std::printf("encodes at once: %d; best of %d rounds each; preset %s\n", JobRunner::defaultMaxEncodes(), rounds,
                qPrintable(QualityPresets::rawValue(preset)));
    const double memoryBefore = peakMemoryMiB();
    compare("one 6-minute source ", longSource, scratch.path(), rounds);
    const double memoryAfterLong = peakMemoryMiB();
    compare("six 1-minute sources", shortSources, scratch.path(), rounds);
    std::printf("peak memory of this process: %.1f MiB before, %.1f MiB after the long source, %.1f MiB after the "
                "six\n",
                memoryBefore, memoryAfterLong, peakMemoryMiB());
    return 0;
}
