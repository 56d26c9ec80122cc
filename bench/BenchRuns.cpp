/*
 * Makes test videos with ffmpeg and encodes them in two ways that can be timed against each other.
 * The plain way builds one single-pass ffmpeg command per source and runs the commands in turn;
 * the other queues the sources in a BurnInEngine and lets a RunController work through them inside
 * a local event loop. Both take the same quality preset and start from the same files. A failed
 * step ends the process through qFatal, so a broken run yields no time. The timing, median and
 * memory helpers hold no state.
 */
#include "BenchRuns.h"

#include "engine/BurnInEngine.h"
#include "engine/PresetFormat.h"
#include "engine/RunController.h"
#include "media/EncoderArguments.h"
#include "media/FFmpegLocator.h"
#include "media/MetadataProbe.h"
#include "media/TimecodeRate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace BenchRuns {

namespace {

bool runFFmpeg(const QStringList& arguments)
{
    QProcess process;
    // Both outputs go to the null device; otherwise QProcess would collect ffmpeg's log in this
    // process, whose peak memory is measured too.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(FFmpegLocator::ffmpegPath(), arguments);
    // -1 waits without a time limit, as an encode may take minutes. A crashed process also counts
    // as finished, hence the checks of exit status and code. If ffmpeg cannot be started, the wait
    // itself returns false.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

QString makeSource(const QString& folder, const QString& name, double sourceSeconds)
{
    const QString path = QDir(folder).filePath(name);
    if (QFile::exists(path))
        return path;
    std::printf("Making the %g-second source %s ...\n", sourceSeconds, qPrintable(path));
    std::fflush(stdout);
    const QString seconds = QString::number(sourceSeconds);
    // ffmpeg writes under a second name and the file is renamed only once complete, so an
    // interrupted run leaves nothing that the exists check above would take for a finished source.
    // The name still ends in .mov because ffmpeg picks the container by it.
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

QList<QStringList> plainArguments(const QStringList& sources, const QString& outFolder)
{
    QList<QStringList> lists;
    for (const QString& source : sources) {
        const MetadataProbe::Result probeResult = MetadataProbe::probe(source);
        const ProbedMetadata* meta = std::get_if<ProbedMetadata>(&probeResult);
        if (!meta)
            qFatal("Could not probe %s: %s", qPrintable(source), qPrintable(std::get<Failure>(probeResult).detail));
        const QString filter = BurnInEngine::buildFilter(QFileInfo(source).fileName(), meta->tc, -meta->videoStart,
                                                         TimecodeRate::of(*meta), meta->audioCount, meta->fileDate,
                                                         preset, true, QSize(meta->width, meta->height));
        lists.append(EncoderArguments::singlePass({source, filter, meta->audioCount, proxyFormatFor(preset),
                                                   QFileInfo(source).fileName()},
                                                  meta->tc, QDir(outFolder).filePath("plain.mp4")));
    }
    return lists;
}

void runPlain(const QList<QStringList>& argumentLists)
{
    for (const QStringList& arguments : argumentLists) {
        if (!runFFmpeg(arguments))
            qFatal("The plain ffmpeg run failed");
    }
}

void programRun(const QStringList& sources)
{
    // Clears the proxies beside each source, so that every round starts without the output of the
    // one before.
    for (const QString& source : sources)
        QDir(QFileInfo(source).dir().filePath("burnin_proxies")).removeRecursively();
    BurnInEngine engine;
    engine.setQualityPreset(preset);
    for (const QString& source : sources)
        engine.enqueue({QUrl::fromLocalFile(source)});
    RunController runner(&engine);
    QEventLoop loop;
    QObject::connect(&runner, &RunController::runFinished, &loop, &QEventLoop::quit);
    runner.start();
    // exec blocks until runFinished quits the loop, so a caller timing this function gets the
    // whole run.
    loop.exec();
    // The end of the run says nothing about success, so each job's status is checked.
    for (const ProxyJob& job : engine.jobs()) {
        if (job.status != JobStatus::done())
            qFatal("A job ended as %s: %s", qPrintable(job.status.label()), qPrintable(job.errorDetail.value_or("")));
    }
}

double secondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

double median(QList<double> values)
{
    // values is a copy, so sorting leaves the caller's order alone. At least one value is needed.
    // With 1, 2, 3, 4 the middle index is 2 and the result is (2 + 3) / 2 = 2.5; with three values
    // it is the one at index 1.
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double peakMemoryMiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives the value in kB: "VmHWM: 204800 kB" becomes 204800 / 1024 = 200 MiB. -1
        // means that no value could be read.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1.0;
}

} // namespace BenchRuns
