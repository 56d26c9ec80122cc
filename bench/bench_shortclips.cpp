// A card of short clips: 60 five-second 1920x1080 clips at 30000/1001, each
// with two audio streams, through the program's run against the same 60
// through one plain ffmpeg run each, one after another. Measured side by side
// (A B A B ...), the median of each side. On short clips the work around each
// encode (probes, checks, the join, the manifest), not the encode, sets the
// program's pace. Target: program / plain at most 0.35 on a machine with 8 or
// more cores, at most 1.05 pinned to two (taskset -c 0,1).
//
// The plain side's arguments are made before its clock starts, so its time
// is ffmpeg's alone.
//
// Usage: bench_shortclips [folder [rounds]]   (the clips are made in folder
// once and reused; 2 rounds unless told)

#include "BenchRuns.h"

#include "engine/RunController.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

using namespace BenchRuns;

constexpr int clipCount = 60;
constexpr double clipSeconds = 5.0;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path()).filePath("clips");
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 2;
    QDir().mkpath(folder);
    QStringList clips;
    for (int i = 1; i <= clipCount; ++i)
        clips << makeSource(folder, QString("clip_%1.mov").arg(i, 3, 10, QChar('0')), clipSeconds);
    const QList<QStringList> plain = plainArguments(clips, scratch.path());

    std::printf("cores: %d; encodes at once: %d; %d rounds each, medians; preset %s\n", QThread::idealThreadCount(),
                RunController::defaultMaxEncodes(), rounds, qPrintable(QualityPresets::rawValue(preset)));
    std::fflush(stdout);
    QList<double> plainSeconds;
    QList<double> programSeconds;
    for (int round = 1; round <= rounds; ++round) {
        plainSeconds << secondsOf([&] { runPlain(plain); });
        programSeconds << secondsOf([&] { programRun(clips); });
        std::printf("round %d: plain %8.2f s, program %8.2f s\n", round, plainSeconds.last(), programSeconds.last());
        std::fflush(stdout);
    }
    std::printf("%d %g-second clips: plain %8.2f s, program %8.2f s, program / plain = %.3f (target <= 0.35 on 8+ "
                "cores, <= 1.05 on 2)\n",
                clipCount, clipSeconds, median(plainSeconds), median(programSeconds),
                median(programSeconds) / median(plainSeconds));
    return 0;
}
