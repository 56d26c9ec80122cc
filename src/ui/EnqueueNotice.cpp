/*
 * Turns the counts of an EnqueueOutcome into one sentence, or into nothing when there is nothing
 * to say. Both public functions read only the outcome they are given and keep no state between
 * calls. text() joins a part for the added files with one for the skipped items, which the helpers
 * above it word; restoredText() has wording of its own and gives no reasons for a loss.
 */
#include "ui/EnqueueNotice.h"

#include <QStringList>

namespace {

QString addedPart(int added)
{
    if (added == 0)
        return QStringLiteral("No files added");
    return added == 1 ? QStringLiteral("1 file added") : QStringLiteral("%1 files added").arg(added);
}

QString notVideoReason(int count)
{
    return count == 1 ? QStringLiteral("not a video file") : QStringLiteral("not video files");
}

// One reason alone reads without its count ("2 items skipped: already in the
// queue"); several each carry theirs ("1 not a video file, 1 not found").
QString reasonsPart(const EnqueueOutcome& outcome)
{
    struct Reason {
        int count;
        QString text;
    };
    // Only counts above zero get an entry, so the list's size tells how many kinds of skip there
    // were. The order of the checks is the order in the sentence. A kind of skip without a branch
    // here would be counted by the caller but not named.
    QList<Reason> reasons;
    if (outcome.notVideo > 0)
        reasons.append({outcome.notVideo, notVideoReason(outcome.notVideo)});
    if (outcome.alreadyQueued > 0)
        reasons.append({outcome.alreadyQueued, QStringLiteral("already in the queue")});
    if (outcome.missing > 0)
        reasons.append({outcome.missing, QStringLiteral("not found")});
    if (outcome.unnamable > 0)
        reasons.append({outcome.unnamable, QStringLiteral("name not valid UTF-8")});
    if (outcome.unlistable > 0)
        reasons.append({outcome.unlistable, QStringLiteral("folder could not be listed")});
    if (reasons.size() == 1)
        return reasons.first().text;
    QStringList counted;
    for (const Reason& reason : reasons)
        counted.append(QStringLiteral("%1 %2").arg(reason.count).arg(reason.text));
    return counted.join(QStringLiteral(", "));
}

} // namespace

namespace EnqueueNotice {

std::optional<QString> text(const EnqueueOutcome& outcome)
{
    // With 2 added and 1 not a video this ends as "2 files added; 1 item skipped: not a video
    // file".
    const int skipped = outcome.skipped();
    // A folder whose videos are all in sub-folders gets an offer instead.
    if (skipped == 0)
        return outcome.added > 0 || outcome.inSubfolders > 0
            ? std::nullopt
            : std::optional<QString>(QStringLiteral("No video files found"));
    const QString items = skipped == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(skipped);
    return addedPart(outcome.added) + QStringLiteral("; ") + items + QStringLiteral(" skipped: ")
        + reasonsPart(outcome);
}

std::optional<QString> restoredText(const EnqueueOutcome& outcome)
{
    const int lost = outcome.skipped();
    if (outcome.added == 0 && lost == 0)
        return std::nullopt;
    const QString back = outcome.added == 1
        ? QStringLiteral("1 file waiting from last time is back in the queue")
        : QStringLiteral("%1 files waiting from last time are back in the queue").arg(outcome.added);
    if (lost == 0)
        return back;
    // From here on something was lost. Without this case, 0 added and 2 lost would begin with "0
    // files waiting from last time are back".
    if (outcome.added == 0)
        return lost == 1 ? QStringLiteral("The file waiting from last time could not be found again")
                         : QStringLiteral("The %1 files waiting from last time could not be found again").arg(lost);
    return back + QStringLiteral("; %1 could not be found again").arg(lost);
}

} // namespace EnqueueNotice
