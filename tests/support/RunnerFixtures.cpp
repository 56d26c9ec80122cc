/*
 * Makes clips, drives a BurnInEngine to its end, and looks at what a run leaves behind in files,
 * manifest and processes. The second half makes storage fail on purpose: read-only folders and
 * files, a disk that is soon full, a limit on file size. As root these failures are made with
 * mounts in a private namespace, since permission bits do not stop root; otherwise with chmod.
 * makeWritable() undoes either kind and has to run under the same user as the call it undoes.
 */
#include "RunnerFixtures.h"

#include "CsvReader.h"
#include "MediaFixtures.h"

#include "engine/BurnInEngine.h"
#include "engine/ManifestLog.h"
#include "engine/RunController.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RunnerFixtures {

QStringList RunFolder::workFolders(const QString& stem) const
{
    const QDir area(outPath(".frameloom"));
    QStringList folders;
    // Each ? stands for exactly one character, so "clip" finds clip.a1b2c3 but not clip.a1. Hidden
    // entries are included for stems that begin with a dot.
    for (const QString& name : area.entryList({stem + ".??????"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        folders << area.filePath(name);
    return folders;
}

bool RunFolder::workFileExists(const QString& stem, const QString& name) const
{
    const QStringList folders = workFolders(stem);
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&name](const QString& folder) { return QFileInfo::exists(folder + '/' + name); });
}

QList<QByteArray> RunFolder::manifestLines() const
{
    QByteArray content = readFile(outPath("manifest.csv"));
    // Without this the final newline would add an empty last line. Empty lines further up are
    // kept, and a missing manifest gives an empty list.
    if (content.endsWith('\n'))
        content.chop(1);
    return content.isEmpty() ? QList<QByteArray>() : content.split('\n');
}

std::optional<QList<QStringList>> RunFolder::manifestRecords() const
{
    std::optional<QList<QStringList>> records = CsvReader::records(readFile(outPath("manifest.csv")));
    if (!records)
        return std::nullopt;
    for (QStringList& record : *records) {
        for (QString& text : record)
            text = ManifestLog::fieldValue(text);
    }
    return records;
}

bool makeClip(const QString& path, double seconds, int fps, bool withAudio)
{
    const QFileInfo file(path);
    MediaFixtures::SourceRecipe source;
    source.fileName = file.fileName();
    source.durationSeconds = seconds;
    source.rate = QString::number(fps);
    source.audioStreams = withAudio ? 1 : 0;
    // makeSource() returns folder, slash and name, so path must include its folder: a bare
    // "clip.mov" comes back as "./clip.mov" and does not compare equal.
    return MediaFixtures::makeSource(file.path(), source) == path;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty one; processesMentioning()
    // relies on this for processes that have just ended.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QMap<QString, QByteArray> fileDigests(const QString& folder)
{
    QMap<QString, QByteArray> digests;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // Left out, so that what happens in this folder does not change the result.
        if (name == "burnin_proxies")
            continue;
        const QString path = folder + '/' + name;
        struct stat info {};
        // lstat does not follow links, so a link to a file is marked as not regular too. Opening a
        // pipe to hash it could block forever.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            digests.insert(name, "not a regular file");
            continue;
        }
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(&file);
        digests.insert(name, hash.result().toHex());
    }
    return digests;
}

bool runToEnd(BurnInEngine& engine, int timeoutMs)
{
    RunController runner(&engine);
    // Watches from before the start, so that no change is missed.
    QSignalSpy runningChanged(&engine, &BurnInEngine::isRunningChanged);
    runner.start();
    if (!engine.isRunning())
        return false;
    while (engine.isRunning()) {
        // Each wait gets the full timeout, so it limits the time between two changes rather than
        // the whole run. The loop asks the engine again because a change alone does not prove that
        // the run is over.
        if (!runningChanged.wait(timeoutMs))
            return false;
    }
    return true;
}

QList<qint64> processesMentioning(const QString& text)
{
    QList<qint64> found;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == self)
            continue;
        QByteArray commandLine = readFile("/proc/" + entry + "/cmdline");
        // The kernel separates the arguments with null bytes; as spaces they let text match across
        // several arguments, such as "-i clip.mov".
        commandLine.replace('\0', ' ');
        if (QString::fromUtf8(commandLine).contains(text))
            found.append(pid);
    }
    return found;
}

namespace {

// Mounts of this process stay its own, and vanish with it.
bool enterPrivateMountNamespace()
{
    // Done once per process, and the result is kept for later calls. The recursive private setting
    // is needed because a new namespace inherits shared mounts, whose changes would spread back to
    // the system. Children started from this thread afterwards see the same mounts.
    static const bool entered = unshare(CLONE_NEWNS) == 0
        && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

} // namespace

QString makeReadOnly(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (geteuid() != 0)
        return chmod(path.constData(), 0555) == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (!enterPrivateMountNamespace())
        return QStringLiteral("running as root without the right to mount: %1").arg(std::strerror(errno));
    // As root the folder is covered by an empty disk, so its content is hidden until
    // makeWritable(). Use makeContentReadOnly() where the content has to stay visible.
    if (mount("frameloom-test", path.constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") != 0)
        return QStringLiteral("a read-only tmpfs cannot be mounted: %1").arg(std::strerror(errno));
    return QString();
}

namespace {

// A bind mount of path over itself, then made read-only: what is there stays,
// writes fail. Without root, the permission bits stand in.
QString bindReadOnly(const QString& path, mode_t unprivilegedMode)
{
    const QByteArray name = QFile::encodeName(path);
    if (geteuid() != 0)
        return chmod(name.constData(), unprivilegedMode) == 0 ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    if (!enterPrivateMountNamespace())
        return QStringLiteral("running as root without the right to mount: %1").arg(std::strerror(errno));
    // Two calls are needed: the kernel ignores the read-only flag while it makes a bind mount and
    // applies it only on the remount.
    if (mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0
        || mount(nullptr, name.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return QStringLiteral("a read-only bind mount cannot be made: %1").arg(std::strerror(errno));
    return QString();
}

} // namespace

QString makeFileReadOnly(const QString& path)
{
    return bindReadOnly(path, 0444);
}

QString makeContentReadOnly(const QString& folder)
{
    // Unlike a file, a folder needs its execute bits, or nothing inside could be reached.
    return bindReadOnly(folder, 0555);
}

QString mountSmallDisk(const QString& folder, qint64 bytes)
{
    if (geteuid() != 0)
        return QStringLiteral("only root can mount a small disk");
    if (!enterPrivateMountNamespace())
        return QStringLiteral("running as root without the right to mount: %1").arg(std::strerror(errno));
    // The kernel rounds the size up to whole pages: with pages of 4096 bytes, 5000 gives 8192.
    // Writes beyond that fail for lack of space. What the folder held before is hidden while the
    // disk is mounted.
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (mount("frameloom-test", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
              options.constData())
        != 0)
        return QStringLiteral("a tmpfs cannot be mounted: %1").arg(std::strerror(errno));
    return QString();
}

void makeWritable(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Sets fixed modes, not the ones the path had before.
    if (geteuid() != 0)
        chmod(path.constData(), QFileInfo(folder).isDir() ? 0755 : 0644);
    else
        umount2(path.constData(), MNT_DETACH);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_saved);
    // Ignored, SIGXFSZ stays ignored across exec, so a tool sees the write fail.
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, so the destructor can raise the limit
    // again without special rights. The limit holds for each file written by this process and by
    // children started meanwhile, so nested objects must end in reverse order.
    rlimit limit = m_saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes back before the handler; the other way round, a large write in between could
    // end the process.
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedHandler);
}

} // namespace RunnerFixtures
