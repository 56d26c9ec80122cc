// How close one long source comes to the machine's CPU limit: a 6-minute
// 1920x1080 source at 30000/1001 with two audio streams, once through one
// plain ffmpeg run of the program's graph and options (picture and sound in
// one pass), once through the program's run, side by side (A B A B ...).
// The CPU limit is the CPU-seconds of the plain run spread over every core
// this process may use: no program that does the same work can finish
// sooner. Printed: the limit over the program's wall time (1 is the limit;
// target at least 0.9 on 15 cores), and the program's CPU-seconds over the
// plain run's (the cost of cutting into chunks), medians of the rounds.
// Pin it to fewer cores with taskset; the program keeps as many encodes
// busy as the cores it may use allow.
//
// Usage: bench_cores [folder [rounds]]   (the source is made in folder once
// and reused; 3 rounds unless told)

#include "BenchRuns.h"

#include "engine/RunController.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <sys/resource.h>

namespace {

using namespace BenchRuns;

constexpr double sourceSeconds = 360.0;

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// This process's threads and the tools it waited for.
double cpuSecondsSoFar()
{
    return cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
}

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

struct Measured {
    double wall;
    double cpu;
};

Measured measure(const std::function<void()>& work)
{
    const double cpuBefore = cpuSecondsSoFar();
    const double wall = secondsOf(work);
    return {wall, cpuSecondsSoFar() - cpuBefore};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path()).filePath("long");
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 3;
    QDir().mkpath(folder);
    const QStringList source = {makeSource(folder, "bench_6min.mov", sourceSeconds)};
    const QList<QStringList> plain = plainArguments(source, scratch.path());
    const int cores = usableCores();

    std::printf("cores: %d; encodes at once: %d; %d rounds each, medians; preset %s\n", cores,
                RunController::defaultMaxEncodes(), rounds, qPrintable(QualityPresets::rawValue(preset)));
    std::fflush(stdout);
    QList<double> ofLimit;
    QList<double> cpuRatio;
    for (int round = 1; round <= rounds; ++round) {
        const Measured plainRun = measure([&] { runPlain(plain); });
        const Measured programRun = measure([&] { BenchRuns::programRun(source); });
        const double limit = plainRun.cpu / cores;
        ofLimit << limit / programRun.wall;
        cpuRatio << programRun.cpu / plainRun.cpu;
        std::printf("round %d: plain %7.2f s (%7.1f CPU-s, limit %6.2f s), program %7.2f s (%7.1f CPU-s): "
                    "limit / program %.3f\n",
                    round, plainRun.wall, plainRun.cpu, limit, programRun.wall, programRun.cpu, ofLimit.last());
        std::fflush(stdout);
    }
    std::printf("one 6-minute source on %d cores: CPU limit / program wall = %.3f (target >= 0.9 on 15 cores), "
                "program CPU / plain CPU = %.3f\n",
                cores, median(ofLimit), median(cpuRatio));
    return 0;
}
