// Cost of taking a folder into the queue and working the queue controls, per
// job, at two sizes. Growth should be linear: the cost per job at 10,000 jobs
// at most 1.5 times that at 1,000.

#include "engine/BurnInEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int rounds = 5;

// A folder of count empty files named clip_NNNNN.mov.
void fillFolder(const QString& path, int count)
{
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(path).filePath(QString::asprintf("clip_%05d.mov", i)));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("Cannot create %s", qPrintable(file.fileName()));
    }
}

// Nanoseconds for one enqueue of the folder, select none, select all and
// clear, on a fresh engine.
qint64 timeOneRound(const QUrl& folder, int expectedJobs)
{
    BurnInEngine engine;
    QElapsedTimer timer;
    timer.start();
    engine.enqueue({folder});
    engine.setAllSelected(false);
    engine.setAllSelected(true);
    engine.clearCompleted();
    const qint64 elapsed = timer.nsecsElapsed();
    if (engine.jobs().size() != expectedJobs)
        qFatal("Expected %d jobs, got %lld", expectedJobs, static_cast<long long>(engine.jobs().size()));
    return elapsed;
}

// The best of several rounds, in nanoseconds.
qint64 bestTime(int count)
{
    QTemporaryDir folder;
    fillFolder(folder.path(), count);
    const QUrl url = QUrl::fromLocalFile(folder.path());
    qint64 best = std::numeric_limits<qint64>::max();
    for (int round = 0; round < rounds; ++round)
        best = std::min(best, timeOneRound(url, count));
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // The engine reads the remembered preset; keep the user's settings out of it.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QCoreApplication app(argc, argv);

    const qint64 small = bestTime(1000);
    const qint64 large = bestTime(10000);
    const double smallPerJob = small / 1000.0 / 1000.0;
    const double largePerJob = large / 10000.0 / 1000.0;

    std::printf("enqueue folder, select none, select all, clear (best of %d rounds)\n", rounds);
    std::printf("  1,000 files:  %8.3f ms total, %6.3f us per job\n", small / 1e6, smallPerJob);
    std::printf("  10,000 files: %8.3f ms total, %6.3f us per job\n", large / 1e6, largePerJob);
    std::printf("  cost per job at 10,000 / at 1,000: %.2f (target <= 1.5)\n", largePerJob / smallPerJob);
    return 0;
}
