/*
 * Tests a probed timecode against the source's rounded frame rate and, when it fails, rewrites the
 * metadata in place and hands back a note.
 */
#include "engine/TimecodeInRange.h"

#include "media/TimecodeMath.h"
#include "media/TimecodeRate.h"

namespace TimecodeInRange {

std::optional<QString> keep(ProbedMetadata& meta)
{
    if (TimecodeMath::isInRange(meta.tc, TimecodeRate::of(meta).rounded()))
        return std::nullopt;
    const QString noTimecode = QStringLiteral("00:00:00:00");
    // Built before meta.tc is overwritten, because it quotes the old timecode.
    const QString note = QStringLiteral("The source's timecode %1 is not a time of day at its frame rate, so it is "
                                        "treated as having none: %2.")
                             .arg(meta.tc, noTimecode);
    meta.tc = noTimecode;
    return note;
}

} // namespace TimecodeInRange
