// A card of tiny clips: 1920x1080 clips at 30000/1001, each with two audio
// streams, through the program's run against GNU parallel running the same
// plain ffmpeg command of each clip, as many at once as the program runs
// encodes (parallel -jN). Measured side by side (A B A B ...),
// the median of each side. On tiny clips the work around each encode (probes,
// checks, the manifest), not the encode, sets the program's pace. Target:
// program / parallel at most 1.0, on 200 one-second clips and on 60
// five-second clips.
//
// GNU parallel is installed with apt-get when it is missing (as root); the
// plain side's commands are written before its clock starts.
//
// Usage: bench_tinyclips [folder [clips [seconds [rounds]]]]   (the clips are
// made in folder once and reused; 200 one-second clips and 2 rounds unless told)

#include "BenchRuns.h"

#include "engine/RunController.h"
#include "media/FFmpegLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

using namespace BenchRuns;

QByteArray shellQuoted(const QString& word)
{
    QByteArray quoted = word.toUtf8();
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

bool hasGnuParallel()
{
    QProcess probe;
    probe.start("parallel", {"--version"});
    return probe.waitForFinished(-1) && probe.readAllStandardOutput().startsWith("GNU parallel");
}

void installGnuParallel()
{
    if (hasGnuParallel())
        return;
    std::printf("GNU parallel is missing: installing it with apt-get ...\n");
    std::fflush(stdout);
    if (QProcess::execute("apt-get", {"install", "-y", "-q", "parallel"}) != 0 || !hasGnuParallel())
        qFatal("GNU parallel could not be installed");
}

// One shell command a line, each clip's plain run into a proxy of its own.
QString writeCommands(const QList<QStringList>& plain, const QString& folder)
{
    const QString path = QDir(folder).filePath("commands.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("Could not write %s", qPrintable(path));
    for (qsizetype i = 0; i < plain.size(); ++i) {
        QStringList arguments = plain[i];
        arguments.last() = QDir(folder).filePath(QString("plain_%1.mp4").arg(i));
        QByteArray line = shellQuoted(FFmpegLocator::ffmpegPath()) + " -v error -y";
        for (const QString& argument : arguments)
            line += ' ' + shellQuoted(argument);
        file.write(line + "\n");
    }
    return path;
}

void runParallel(const QString& commands, int jobs)
{
    QProcess parallel;
    parallel.setStandardInputFile(commands);
    parallel.setStandardOutputFile(QProcess::nullDevice());
    parallel.start("parallel", {"--halt", "now,fail=1", "-j", QString::number(jobs)});
    if (!parallel.waitForFinished(-1) || parallel.exitStatus() != QProcess::NormalExit || parallel.exitCode() != 0)
        qFatal("parallel failed: %s", parallel.readAllStandardError().constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const int clipCount = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 200;
    const double clipSeconds = argc > 3 ? QByteArray(argv[3]).toDouble() : 1.0;
    const int rounds = argc > 4 ? std::max(1, QByteArray(argv[4]).toInt()) : 2;
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path())
                               .filePath(QString("tiny_%1s").arg(clipSeconds));
    installGnuParallel();
    QDir().mkpath(folder);
    QStringList clips;
    for (int i = 1; i <= clipCount; ++i)
        clips << makeSource(folder, QString("clip_%1.mov").arg(i, 3, 10, QChar('0')), clipSeconds);
    const QString commands = writeCommands(plainArguments(clips, scratch.path()), scratch.path());
    const int encodes = RunController::defaultMaxEncodes();

    std::printf("cores: %d; encodes at once: %d (parallel -j%d); %d rounds each, medians; preset %s\n",
                QThread::idealThreadCount(), encodes, encodes, rounds, qPrintable(QualityPresets::rawValue(preset)));
    std::fflush(stdout);
    QList<double> parallelSeconds;
    QList<double> programSeconds;
    for (int round = 1; round <= rounds; ++round) {
        parallelSeconds << secondsOf([&] { runParallel(commands, encodes); });
        programSeconds << secondsOf([&] { programRun(clips); });
        std::printf("round %d: parallel %8.2f s, program %8.2f s\n", round, parallelSeconds.last(),
                    programSeconds.last());
        std::fflush(stdout);
    }
    std::printf("%d %g-second clips: parallel -j%d %8.2f s, program %8.2f s, program / parallel = %.3f (target <= "
                "1.0)\n",
                clipCount, clipSeconds, encodes, median(parallelSeconds), median(programSeconds),
                median(programSeconds) / median(parallelSeconds));
    return 0;
}
