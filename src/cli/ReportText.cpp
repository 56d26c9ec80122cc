/*
 * Composes the lines about jobs from values passed in, and leaves the printing to its callers.
 * Names are meant to come through displayName, which takes out control characters; startLine and
 * liveLine use the name as given. liveLine fits its parts to a width, while endLine and
 * failureDetails may return several lines.
 */
#include "cli/ReportText.h"

#include "media/FFmpegLocator.h"
#include "media/FFmpegVersion.h"

#include <QDir>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int barCells = 20;
const QString elision = u"..."_s;

QString bar(double progress)
{
    // Rounded down, so the bar is full only at 1.0: 0.42 gives 8.4 and fills 8 of 20 cells, 0.99
    // fills 19. The clamp keeps both lengths below from going negative.
    const int filled = std::clamp(static_cast<int>(std::floor(progress * barCells)), 0, barCells);
    return u'[' + QString(filled, u'=') + QString(barCells - filled, u' ') + u']';
}

QString percent(double progress)
{
    // Rounded down as well, so 0.999 shows 99%. Padding to three digits keeps the width the same
    // from 0% to 100%.
    const int shown = std::clamp(static_cast<int>(std::floor(progress * 100.0)), 0, 100);
    return u"%1%"_s.arg(shown, 3);
}

// A name or a tool's line may hold any character; printed as it is, a line
// break would break the one-line-per-event form, and an escape sequence
// would drive the terminal.
QString withoutControlCharacters(QString text)
{
    for (QChar& character : text) {
        // One character replaces one, so the length stays as it was.
        if (character.category() == QChar::Other_Control)
            character = u'?';
    }
    return text;
}

QString endText(const JobEvent& event, const QString& name)
{
    switch (event.kind) {
    case JobEvent::Kind::done:
        return name + u": done"_s;
    case JobEvent::Kind::skipped:
        return name + u": skipped ("_s + event.job.status.label() + u')';
    case JobEvent::Kind::failed:
        return name + u": failed: "_s + event.job.status.reason();
    case JobEvent::Kind::stopped:
        if (event.job.keptParts > 0)
            return name + u": stopped, %1 finished parts kept for the next run"_s.arg(event.job.keptParts);
        return name + u": stopped"_s;
    case JobEvent::Kind::heldElsewhere:
        return name + u": skipped (held by another process)"_s;
    default:
        return name;
    }
}

// The fewest characters of a name shown with its middle left out.
constexpr qsizetype minimumElidedName = 12;

// name in room characters: its start, "...", and its end with the extension.
QString elidedInTheMiddle(const QString& name, qsizetype room)
{
    // For "interview_take_two_final.MOV" in 20 characters, the extension is 4 long and 17
    // characters are kept. The end gets the larger of 4 + 2 and 17 / 2, which is 8, and the start
    // the other 9: "interview...inal.MOV". The upper limit of kept - 1 leaves the start at least
    // one character when the extension is long. Room must be well above the three dots, which
    // liveLine sees to.
    const qsizetype extension = std::max<qsizetype>(name.size() - name.lastIndexOf(u'.'), 0);
    const qsizetype kept = room - elision.size();
    const qsizetype end = std::min(std::max(extension + 2, kept / 2), kept - 1);
    return name.left(kept - end) + elision + name.right(end);
}

} // namespace

namespace ReportText {

QString displayName(const QString& source, const QString& workingFolder)
{
    const QString relative = QDir(workingFolder).relativeFilePath(source);
    // The slash matters: a folder inside whose name merely begins with two dots still counts as
    // inside. The path can stay absolute when no relative one exists, as between Windows drives.
    const bool inside = !relative.startsWith(u"../"_s) && !QDir::isAbsolutePath(relative);
    return withoutControlCharacters(inside ? relative : source);
}

QString remainingTime(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0.0)
        return QString();
    // Rounded before it is split, so 59.7 seconds become 60 and show as "1:00", never "0:60".
    // Minutes are padded to two digits only behind hours: 3723 seconds give "1:02:03".
    const long long total = std::llround(*seconds);
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    const long long rest = total % 60;
    const QString clock = hours > 0 ? u"%1:%2:%3"_s.arg(hours).arg(minutes, 2, 10, QChar(u'0')).arg(rest, 2, 10, QChar(u'0'))
                                    : u"%1:%2"_s.arg(minutes).arg(rest, 2, 10, QChar(u'0'));
    return clock + u" left"_s;
}

QString liveLine(const QString& name, double progress, std::optional<double> etaSeconds, int columns)
{
    QString numbers = u' ' + percent(progress);
    const QString time = remainingTime(etaSeconds);
    if (!time.isEmpty())
        numbers += u"  "_s + time;
    // At 42% with "0:42 left" the numbers take 16 characters and the bar with its gap 24. A name
    // of 28 then needs 68 columns to keep the bar; at 60 it loses the bar, and at 40 it is
    // shortened to 24.
    const QString withBar = u"  "_s + bar(progress) + numbers;
    if (name.size() + withBar.size() <= columns)
        return name + withBar;
    // The bar goes first, then the name's middle: its start and its
    // extension tell clips apart best.
    const qsizetype room = columns - numbers.size();
    if (room >= name.size())
        return name + numbers;
    if (room >= minimumElidedName)
        return elidedInTheMiddle(name, room) + numbers;
    // Too narrow even for a shortened name, so the line is cut at the right. The lower limit of 0
    // is needed because left() returns the whole string for a negative length.
    return (name + numbers).left(std::max(columns, 0));
}

qsizetype rowsTaken(const QList<qsizetype>& lineLengths, int columns)
{
    // Keeps a width of 0 from dividing by zero below. The division rounds up: 100 characters in 40
    // columns take 3 rows, and an empty line still takes one.
    const qsizetype width = std::max(columns, 1);
    qsizetype rows = 0;
    for (const qsizetype length : lineLengths)
        rows += std::max<qsizetype>(1, (length + width - 1) / width);
    return rows;
}

QString summaryLine(CompletionNotice::Counts counts, qsizetype stopped)
{
    if (stopped == 0)
        return CompletionNotice::bodyText(counts);
    // One job done, one failed, three stopped and two with kept parts give "1 done, 1 failed, 3
    // stopped (finished parts of 2 kept)."
    QString text = u"%1 done"_s.arg(counts.done);
    if (counts.failed > 0)
        text += u", %1 failed"_s.arg(counts.failed);
    text += u", %1 stopped"_s.arg(stopped);
    if (counts.withKeptParts > 0)
        text += u" (finished parts of %1 kept)"_s.arg(counts.withKeptParts);
    return text + u'.';
}

QString toolsLine()
{
    // All three texts go in with one arg() call, so a "%1" within a path is not taken for a
    // placeholder.
    return u"ffmpeg: %1 (%2)\nffprobe: %3\n"_s.arg(FFmpegLocator::ffmpegPath(), FFmpegVersion::versionLine(),
                                                   FFmpegLocator::ffprobePath());
}

QString startLine(const QString& name)
{
    return name + u": started"_s;
}

QString endLine(const JobEvent& event, const QString& name)
{
    // Cleaned before the notes are added, since cleaning the finished text would turn their line
    // breaks into question marks. Each note is cleaned on its own.
    QString line = withoutControlCharacters(endText(event, name));
    if (event.kind == JobEvent::Kind::done || event.kind == JobEvent::Kind::failed) {
        for (const QString& note : event.job.notes)
            line += u"\n    note: "_s + withoutControlCharacters(note);
    }
    return line;
}

QString failureDetails(const QList<ProxyJob>& jobs, const QString& workingFolder)
{
    QString text;
    for (const ProxyJob& job : jobs) {
        if (!job.status.isFailed())
            continue;
        text += endLine({JobEvent::Kind::failed, job}, displayName(job.sourcePath, workingFolder)) + u'\n';
        // Split before cleaning for the same reason: the detail's own line breaks must survive as
        // lines. Empty ones are left out.
        const QStringList lines = job.errorDetail.value_or(QString()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines)
            text += u"    "_s + withoutControlCharacters(line) + u'\n';
    }
    return text;
}

} // namespace ReportText
