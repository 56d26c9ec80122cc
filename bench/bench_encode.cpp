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

#include "BenchRuns.h"

#include "engine/RunController.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

using namespace BenchRuns;

void compare(const char* title, const QStringList& sources, const QString& plainFolder, int rounds)
{
    double plain = std::numeric_limits<double>::max();
    double program = plain;
    for (int round = 1; round <= rounds; ++round) {
        // The plain side's time holds its probes too.
        plain = std::min(plain, secondsOf([&] { runPlain(plainArguments(sources, plainFolder)); }));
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

    std::printf("encodes at once: %d; best of %d rounds each; preset %s\n", RunController::defaultMaxEncodes(), rounds,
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
