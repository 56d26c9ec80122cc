// What a question to the storage costs when a helper process asks it
// (StorageQuery::status, a fork each time) against stat(2) asked by the
// program's own thread, measured side by side (A B A B ...), the median of
// each side. A job asks three such questions (its folder's listing, and its
// source's status before the probe and before the proxy is kept), so a few
// milliseconds each are nothing beside its probe and encode.
//
// The cost of a fork grows with the memory the process has touched, so the
// program's own size is stood in for by residentMiB of touched memory.
//
// Usage: bench_storagequery [residentMiB [rounds]]   (256 MiB and 5 rounds
// of 200 questions unless told)

#include "platform/StorageQuery.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int questionsPerRound = 200;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// Milliseconds a question took on average over one round.
double millisecondsEach(const std::function<void()>& question)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < questionsPerRound; ++i)
        question();
    return double(clock.nsecsElapsed()) / 1e6 / questionsPerRound;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int residentMiB = argc > 1 ? std::max(0, QByteArray(argv[1]).toInt()) : 256;
    const int rounds = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;
    // Touched, so that every page is the process's own, as the program's heap is.
    const QByteArray resident(qsizetype(residentMiB) * 1024 * 1024, '\1');
    const QString path = QCoreApplication::applicationFilePath();
    const QByteArray name = QFile::encodeName(path);

    std::printf("%d MiB resident; %d rounds of %d questions each, medians\n", residentMiB, rounds, questionsPerRound);
    QList<double> ownThread;
    QList<double> helper;
    for (int round = 1; round <= rounds; ++round) {
        ownThread << millisecondsEach([&name] {
            struct stat info {};
            ::stat(name.constData(), &info);
        });
        helper << millisecondsEach([&path] { StorageQuery::status(path, {}); });
        std::printf("round %d: own thread %.4f ms, helper %.4f ms a question\n", round, ownThread.last(),
                    helper.last());
    }
    std::printf("own thread %.4f ms, helper %.4f ms a question; helper / own thread = %.0f; %.2f ms for the three "
                "questions of a job\n",
                median(ownThread), median(helper), median(helper) / median(ownThread), 3 * median(helper));
    return 0;
}
