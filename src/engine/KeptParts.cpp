/*
 * Carries finished video chunks from a stopped job over to a later one through a folder that
 * outlives the job's work folder. binding() digests what the chunks depend on; keep() stores that
 * digest before it moves any chunk in, and take() moves chunks back only when the digest it is
 * given equals the stored one. Both reach the folder through a descriptor that openOwnFolder() has
 * checked. keep() clears the folder before it starts, take() once it is done.
 */
#include "engine/KeptParts.h"

#include "media/VideoFrames.h"
#include "platform/NoFollow.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KeptParts {

namespace {

const QString bindingName = QStringLiteral("binding");
// A binding is 64 hex digits, so this reads it whole, and a longer file still compares unequal.
constexpr qsizetype bindingMaxBytes = 256;

QString folderOf(const OutputLocations& out)
{
    return out.workArea + QLatin1Char('/') + out.workPrefix + QStringLiteral("kept");
}

// Chunks only: the sound pass and a single pass are made whole again.
bool isKeptKind(const EncodeStep& step)
{
    return step.kind == EncodeStep::Kind::videoChunk;
}

// A part has the same file name in both folders, so the plan alone is enough to find it again.
QString partName(const EncodeStep& step)
{
    return QFileInfo(step.outputPath).fileName();
}

// The kept folder, open, when it is this user's own and nobody else's to look into.
FileDescriptor openOwnFolder(const OutputLocations& out)
{
    FileDescriptor folder = NoFollow::open(out.outDir, folderOf(out), O_RDONLY | O_DIRECTORY);
    struct stat info {};
    // Checked on the open descriptor, so the folder that passes is the one used afterwards. Mode
    // 0700 passes; 0750 does not, as 0750 & 077 leaves 050.
    if (!folder.isOpen() || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return FileDescriptor();
    return folder;
}

bool writeBinding(const OutputLocations& out, const QByteArray& binding)
{
    const QString path = folderOf(out) + QLatin1Char('/') + bindingName;
    // O_EXCL fails on a binding that already exists, so the folder must have been cleared first,
    // as keep() does.
    FileDescriptor file = NoFollow::open(out.outDir, path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    return file.isOpen() && ::write(file.get(), binding.constData(), size_t(binding.size())) == binding.size();
}

// Empty when the file cannot be opened; take() rules out an empty binding beforehand, so the two
// never match.
QByteArray readBinding(int folder)
{
    FileDescriptor file(::openat(folder, QFile::encodeName(bindingName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return file.isOpen() ? NoFollow::readAt(file.get(), 0, bindingMaxBytes) : QByteArray();
}

// Also false when no part of that name was kept, which take() treats as a step still to be done.
bool moveOut(int keptFolder, const EncodeStep& step)
{
    const QByteArray name = QFile::encodeName(partName(step));
    return ::renameat(keptFolder, name.constData(), AT_FDCWD, QFile::encodeName(step.outputPath).constData()) == 0;
}

// Reads the step's output path, so the part must have been moved there first.
bool holdsItsFrames(const EncodeStep& step, const EncodePlan& plan, const StopToken* stop)
{
    return VideoFrames::summary(step.outputPath, stop, plan.workFolder).count == step.frameCount;
}

} // namespace

QByteArray binding(const SourceIdentity& source, const QString& settings, const EncodePlan& plan)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(source.text().toUtf8() + '\n' + settings.toUtf8() + '\n');
    for (const EncodeStep& step : plan.steps) {
        if (!isKeptKind(step))
            continue;
        // The work folder is a new one each run; everything else must be the same.
        const QStringList arguments = QStringList(step.arguments).replaceInStrings(plan.chunkFolder, QStringLiteral("@"));
        // The same frames cut into other chunks give another digest.
        digest.addData(QStringLiteral("%1 %2 %3\n").arg(step.index).arg(step.firstFrame).arg(step.frameCount).toUtf8());
        // The separator keeps the arguments "a b", "c" apart from "a", "b c".
        digest.addData(arguments.join(QChar(0x1f)).toUtf8() + '\n');
    }
    return digest.result().toHex();
}

qsizetype keep(const OutputLocations& out, const QByteArray& binding, const EncodePlan& plan,
               const QList<qsizetype>& finished)
{
    // Earlier parts go even when nothing new can be kept, and the new binding needs an empty
    // place.
    discard(out);
    // Parts bound to nothing could never be taken.
    if (finished.isEmpty() || binding.isEmpty() || !NoFollow::makeFolder(out.outDir, folderOf(out), 0700) || !writeBinding(out, binding))
        return 0;
    const FileDescriptor folder = openOwnFolder(out);
    if (!folder.isOpen())
        return 0;
    qsizetype kept = 0;
    for (const qsizetype index : finished) {
        const EncodeStep& step = plan.steps[index];
        const QByteArray name = QFile::encodeName(partName(step));
        // A chunk that cannot be moved is left out of the count and does not stop the others.
        if (isKeptKind(step)
            && ::renameat(AT_FDCWD, QFile::encodeName(step.outputPath).constData(), folder.get(), name.constData()) == 0)
            ++kept;
    }
    // A binding without parts is of no use to a later run.
    if (kept == 0)
        discard(out);
    return kept;
}

QList<qsizetype> take(const OutputLocations& out, const QByteArray& binding, const EncodePlan& plan,
                      const StopToken* stop)
{
    QList<qsizetype> taken;
    const FileDescriptor folder = openOwnFolder(out);
    // Another user's parts are neither taken nor removed: they are no parts of this job.
    if (!folder.isOpen())
        return taken;
    if (plan.isChunked && !binding.isEmpty() && readBinding(folder.get()) == binding) {
        for (qsizetype index = 0; index < plan.steps.size(); ++index) {
            const EncodeStep& step = plan.steps[index];
            if (!isKeptKind(step) || !moveOut(folder.get(), step))
                continue;
            // The count is taken after the move; a part that fails it is deleted from the output
            // path and its index is not returned.
            if (holdsItsFrames(step, plan, stop))
                taken.append(index);
            else
                QFile::remove(step.outputPath);
        }
    }
    // Reached on a binding that differs too, so parts that do not match are cleared here.
    discard(out);
    return taken;
}

void discard(const OutputLocations& out)
{
    // Anything but a folder in that place is left alone.
    if (NoFollow::kindOf(out.outDir, folderOf(out)) == NoFollow::Kind::folder)
        NoFollow::removeTree(out.outDir, folderOf(out));
}

void discardFor(const QString& sourcePath, const QString& proxyPath)
{
    // The locations are worked out again from the proxy's path: "/out/a.mov" gives the name
    // "a.mov" and the folder "/out".
    const QFileInfo proxy(proxyPath);
    discard(OutputLocations::forProxyName(sourcePath, proxy.fileName(), proxy.path()));
}

} // namespace KeptParts
