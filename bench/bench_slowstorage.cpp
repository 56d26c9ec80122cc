// One long source on slow storage: a 1920x1080 source at 30000/1001 with two
// audio streams, read through a limit on the read rate of its device, with a
// cold cache before every run, through the program's run against one plain
// ffmpeg run of the same graph. Measured side by side (A B A B ...), the
// median of each side. Before the first encode the program plans the source;
// what it reads for that, the plain run need not. Target: program / plain at
// most 1.05 at 40 MiB/s.
//
// The limit is the block I/O controller's, on the device that holds the
// source: cgroup v2's io.max where the machine has it, else cgroup v1's
// blkio.throttle.read_bps_device, in a group of this benchmark's own that it
// moves itself into (so every tool it starts is held to it too) and removes
// at its end. Where neither can be set up (no root, no controller) it says so
// and measures without a limit. The cache is dropped for the source only.
//
// Usage: bench_slowstorage [folder [seconds [MiB/s [rounds]]]]   (the source is
// made in folder once and reused; 180 s, 40 MiB/s and 2 rounds unless told)

#include "BenchRuns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using namespace BenchRuns;

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

// The whole disk a file is on ("254:0"): the controller limits disks, not their partitions.
QByteArray diskOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    const QString device = QString("/sys/dev/block/%1:%2").arg(major(status.st_dev)).arg(minor(status.st_dev));
    QFile number(QFile::exists(device + "/partition") ? device + "/../dev" : device + "/dev");
    return number.open(QIODevice::ReadOnly) ? number.readAll().trimmed() : QByteArray();
}

// A group of this process's own in which reads from one disk are limited.
class ReadLimit {
public:
    ReadLimit(const QString& path, qint64 bytesPerSecond)
    {
        const QByteArray disk = diskOf(path);
        if (disk.isEmpty()) {
            m_problem = "the disk of the source is not known";
            return;
        }
        const QByteArray pid = QByteArray::number(::getpid());
        const QString name = "frameloom_bench_" + QString::fromLatin1(pid);
        const QByteArray rate = QByteArray::number(bytesPerSecond);
        QFile controllers("/sys/fs/cgroup/cgroup.controllers");
        if (controllers.open(QIODevice::ReadOnly) && controllers.readAll().split(' ').contains("io")) {
            m_parent = "/sys/fs/cgroup";
            m_group = m_parent + "/" + name;
            m_how = "cgroup v2 io.max";
            if (!QDir().mkdir(m_group) || !writeText(m_group + "/io.max", disk + " rbps=" + rate))
                m_problem = "cgroup v2 io.max could not be set";
        } else {
            m_parent = "/sys/fs/cgroup/blkio";
            m_group = m_parent + "/" + name;
            m_how = "cgroup v1 blkio.throttle.read_bps_device (this machine has no cgroup v2 io controller)";
            if (!QDir().mkdir(m_group)
                || !writeText(m_group + "/blkio.throttle.read_bps_device", disk + " " + rate))
                m_problem = "neither cgroup v2 io.max nor cgroup v1 blkio throttling could be set up here";
        }
        if (m_problem.isEmpty() && !writeText(m_group + "/cgroup.procs", pid))
            m_problem = "this process could not join its group " + m_group;
    }

    ~ReadLimit()
    {
        writeText(m_parent + "/cgroup.procs", QByteArray::number(::getpid()));
        QDir().rmdir(m_group);
    }

    QString problem() const { return m_problem; }
    QString how() const { return m_how; }

private:
    QString m_parent;
    QString m_group;
    QString m_how;
    QString m_problem;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    const QString folder = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : scratch.path()).filePath("long");
    const double seconds = argc > 2 ? QByteArray(argv[2]).toDouble() : 180.0;
    const double mibPerSecond = argc > 3 ? QByteArray(argv[3]).toDouble() : 40.0;
    const int rounds = argc > 4 ? std::max(1, QByteArray(argv[4]).toInt()) : 2;
    QDir().mkpath(folder);
    const QString source = makeSource(folder, QString("long_%1s.mov").arg(seconds), seconds);
    const QList<QStringList> plain = plainArguments({source}, scratch.path());

    const ReadLimit limit(source, qint64(mibPerSecond * 1024 * 1024));
    if (limit.problem().isEmpty())
        std::printf("reads limited to %g MiB/s through %s\n", mibPerSecond, qPrintable(limit.how()));
    else
        std::printf("NO READ LIMIT (%s): measured on the plain disk, cold cache\n", qPrintable(limit.problem()));
    std::printf("cores: %d; source %g s, %.0f MiB; %d rounds each, cold cache before every run, medians\n",
                QThread::idealThreadCount(), seconds, double(QFileInfo(source).size()) / 1048576.0, rounds);
    std::fflush(stdout);
    QList<double> plainSeconds;
    QList<double> programSeconds;
    for (int round = 1; round <= rounds; ++round) {
        dropCached(source);
        plainSeconds << secondsOf([&] { runPlain(plain); });
        dropCached(source);
        programSeconds << secondsOf([&] { programRun({source}); });
        std::printf("round %d: plain %8.2f s, program %8.2f s\n", round, plainSeconds.last(), programSeconds.last());
        std::fflush(stdout);
    }
    std::printf("slow storage: plain %8.2f s, program %8.2f s, program / plain = %.3f (target <= 1.05)\n",
                median(plainSeconds), median(programSeconds), median(programSeconds) / median(plainSeconds));
    return 0;
}
