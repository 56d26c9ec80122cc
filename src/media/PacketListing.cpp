/*
 * Runs ffprobe on one video stream and turns each line it prints into a start time and a keyframe
 * flag; a run that did not succeed gives a Failure instead of a list.
 */
#include "media/PacketListing.h"

#include "media/FailureCause.h"
#include "media/FFmpegLocator.h"
#include "media/ProcessRunner.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace PacketListing {

std::optional<Packet> presented(QStringView time, QStringView flags)
{
    bool ok = false;
    const double seconds = time.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || flags.contains(u'D'))
        return std::nullopt;
    return Packet{seconds, flags.contains(u'K')};
}

std::variant<QList<Packet>, Failure> list(const QString& path, qint64 videoStream, const QString& intervals,
                                          const StopToken* stop)
{
    const QString picture = u"v:"_s + QString::number(videoStream);
    QStringList arguments{u"-v"_s, u"error"_s, u"-select_streams"_s, picture};
    if (!intervals.isEmpty())
        arguments << u"-read_intervals"_s << intervals;
    arguments << u"-show_entries"_s << u"packet=pts_time,flags"_s << u"-of"_s << u"csv=p=0"_s << path;
    const ToolRun run = ProcessRunner::run(FFmpegLocator::ffprobePath(), arguments, stop);
    if (!run.succeeded()) {
        const QString words = run.problem().isEmpty() ? run.stderrText.trimmed() : run.problem();
        return FailureCause::ofProbe(run.ending,
                                     QStringLiteral("The frames of %1 could not be listed: %2").arg(path, words));
    }
    QList<Packet> packets;
    for (const QStringView line : QStringView(run.stdoutText).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype comma = line.indexOf(u',');
        if (comma < 0)
            continue;
        // From "0.040000,K__" this gets 0.040000 and K__: a key packet at 0.04 s. Further commas
        // stay in the flags, where only K and D matter.
        if (const std::optional<Packet> packet = presented(line.left(comma), line.mid(comma + 1).trimmed()))
            packets.append(*packet);
    }
    return packets;
}

} // namespace PacketListing
