/*
 * Turns the way an ffmpeg or ffprobe run ended, and what the tool printed, into a Failure. Both
 * entry points keep one order: the ending is judged first, and the printed words are searched only
 * when the ending gives no cause. The first cause found sets the kind and is added to the short
 * reason. The tool's full words go into the detail whether or not a cause was found.
 */
#include "media/FailureCause.h"

#include <QList>

namespace FailureCause {

namespace {

struct Cause {
    FailureKind kind;
    QString words;
};

// The first of the tool's messages that words hold, in the order given.
std::optional<Cause> firstSaid(const QString& words, const QList<std::pair<QString, Cause>>& messages)
{
    for (const auto& [message, cause] : messages) {
        if (words.contains(message, Qt::CaseInsensitive))
            return cause;
    }
    return std::nullopt;
}

// Gives a cause only where the ending explains the failure by itself. A run that exited, crashed
// or was stopped yields nothing, which sends the callers on to the tool's words.
std::optional<Cause> ofEnding(ToolRun::Ending ending, const QString& tool)
{
    switch (ending) {
    case ToolRun::Ending::couldNotStart:
        return Cause{FailureKind::toolMissing, QStringLiteral("%1 could not be started").arg(tool)};
    case ToolRun::Ending::madeNoProgress:
        return Cause{FailureKind::toolStuck, QStringLiteral("%1 made no progress").arg(tool)};
    // Reads the same to the user as storageNotAnswering but has another kind, so a script can
    // still tell the two endings apart.
    case ToolRun::Ending::didNotEnd:
        return Cause{FailureKind::toolStuck, QStringLiteral("storage not responding")};
    case ToolRun::Ending::storageNotAnswering:
        return Cause{FailureKind::storageFailed, QStringLiteral("storage not responding")};
    case ToolRun::Ending::exited:
    case ToolRun::Ending::crashed:
    case ToolRun::Ending::stopped:
        break;
    }
    return std::nullopt;
}

// Without a cause the reason stays bare and the kind is the caller's fallback. With one, "encode
// error" becomes, for example, "encode error: disk quota used up in /out".
Failure withCause(const QString& reason, const std::optional<Cause>& cause, FailureKind otherwise,
                  const QString& detail)
{
    if (!cause)
        return {otherwise, reason, detail};
    return {cause->kind, reason + QStringLiteral(": ") + cause->words, detail};
}

// A QuickTime or MP4 file is a row of boxes, each its length and then its
// type; a camera writes one of these first.
bool startsLikeQuickTime(const QByteArray& fileStart)
{
    static const QList<QByteArray> firstBoxes = {"ftyp", "moov", "mdat", "wide", "free", "skip", "uuid", "pnot"};
    // Bytes 0 to 3 hold the box length and bytes 4 to 7 its type, so a type can be compared only
    // once 8 bytes are there.
    return fileStart.size() >= 8 && firstBoxes.contains(fileStart.mid(4, 4));
}

// ffprobe finds no index in any file that is not a finished QuickTime file.
std::optional<Cause> withoutIndex(const QByteArray& fileStart)
{
    if (fileStart.isEmpty())
        return Cause{FailureKind::sourceIncomplete, QStringLiteral("the file is empty")};
    if (startsLikeQuickTime(fileStart))
        return Cause{FailureKind::sourceIncomplete,
                     QStringLiteral("not a complete video file (its index is missing; the copy may be unfinished)")};
    return Cause{FailureKind::notAVideo, QStringLiteral("not a video file")};
}

} // namespace

Failure ofEncode(ToolRun::Ending ending, const QString& words, const QString& outputFolder)
{
    std::optional<Cause> cause = ofEnding(ending, QStringLiteral("ffmpeg"));
    if (!cause)
        cause = firstSaid(words, {
            {QStringLiteral("No space left on device"),
             {FailureKind::diskFull, QStringLiteral("disk full: no space left in %1").arg(outputFolder)}},
            {QStringLiteral("Disk quota exceeded"),
             {FailureKind::diskFull, QStringLiteral("disk quota used up in %1").arg(outputFolder)}},
            {QStringLiteral("Read-only file system"),
             {FailureKind::cannotWrite, QStringLiteral("%1 is on read-only storage").arg(outputFolder)}},
        });
    return withCause(QStringLiteral("encode error"), cause, FailureKind::toolFailed, words);
}

Failure ofProbe(ToolRun::Ending ending, const QString& words, const QByteArray& fileStart)
{
    std::optional<Cause> cause = ofEnding(ending, QStringLiteral("ffprobe"));
    if (!cause)
        cause = firstSaid(words, {
            {QStringLiteral("No such file or directory"),
             {FailureKind::sourceGone, QStringLiteral("the file is gone")}},
            {QStringLiteral("Permission denied"),
             {FailureKind::sourceUnreadable, QStringLiteral("no permission to read the file")}},
        });
    // Must come before the general messages below: ffprobe also prints "Invalid data found when
    // processing input" for such a file, and matching that first would report an unfinished copy
    // as not a video file.
    if (!cause && words.contains(QStringLiteral("moov atom not found")))
        cause = withoutIndex(fileStart);
    if (!cause)
        cause = firstSaid(words, {
            {QStringLiteral("Invalid data found when processing input"),
             {FailureKind::notAVideo, QStringLiteral("not a video file")}},
            {QStringLiteral("could not find a valid video stream"),
             {FailureKind::notAVideo, QStringLiteral("no video in the file")}},
        });
    // Words that match nothing blame the source here, whereas an encode falls back to toolFailed.
    return withCause(QStringLiteral("could not read metadata"), cause, FailureKind::sourceUnreadable, words);
}

} // namespace FailureCause
