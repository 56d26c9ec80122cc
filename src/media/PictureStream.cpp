/*
 * Narrows ffprobe's stream list to one picture in steps: cover art goes first, then stills if
 * something moves, then streams clearly shorter than the longest, and a sort settles the rest. A
 * field missing from the JSON reads as an empty string or 0, so it weakens a stream's standing
 * instead of raising an error. The chosen object is found again in the full list by its index.
 */
#include "media/PictureStream.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace PictureStream {

namespace {

// Lengths this close are one length: a preview track may end a frame
// after the picture it was made from.
constexpr double sameLength = 1.0;

bool flag(const QJsonObject& stream, const QString& disposition)
{
    return stream.value(u"disposition"_s).toObject().value(disposition).toInt() == 1;
}

// Matroska gives a stream's length only as a tag, such as 00:00:06.074000000.
double taggedSeconds(const QJsonObject& stream)
{
    const QStringList fields = stream.value(u"tags"_s).toObject().value(u"DURATION"_s).toString().split(u':');
    if (fields.size() != 3)
        return 0.0;
    bool hoursOk = false;
    bool minutesOk = false;
    bool secondsOk = false;
    // 00:01:06.5 gives 0 + 60 + 6.5 = 66.5. A part that does not parse adds 0 here, and its flag
    // then voids the sum.
    const double value = fields[0].toInt(&hoursOk) * 3600.0 + fields[1].toInt(&minutesOk) * 60.0
        + fields[2].toDouble(&secondsOk);
    return hoursOk && minutesOk && secondsOk && std::isfinite(value) ? value : 0.0;
}

double seconds(const QJsonObject& stream)
{
    bool ok = false;
    const double value = stream.value(u"duration"_s).toString().toDouble(&ok);
    // 0 here means that neither the field nor the tag gave a length.
    return ok && std::isfinite(value) ? value : taggedSeconds(stream);
}

// A single picture, or a stream without a rate of its own, shows no motion.
bool isStill(const QJsonObject& stream)
{
    return stream.value(u"nb_frames"_s).toString() == u"1"_s
        || stream.value(u"avg_frame_rate"_s).toString() == u"0/0"_s;
}

qint64 area(const QJsonObject& stream)
{
    return qint64(stream.value(u"width"_s).toInt()) * stream.value(u"height"_s).toInt();
}

QList<QJsonObject> candidates(const QJsonArray& streams)
{
    QList<QJsonObject> found;
    for (const QJsonValue& value : streams) {
        const QJsonObject stream = value.toObject();
        if (stream.value(u"codec_type"_s).toString() == u"video"_s && !flag(stream, u"attached_pic"_s))
            found.append(stream);
    }
    const bool anyMoving = std::any_of(found.cbegin(), found.cend(), [](const QJsonObject& s) { return !isStill(s); });
    if (anyMoving)
        found.removeIf(isStill);
    return found;
}

} // namespace

QJsonObject choose(const QJsonArray& streams)
{
    QList<QJsonObject> found = candidates(streams);
    if (found.isEmpty())
        return QJsonObject();
    double longest = 0.0;
    for (const QJsonObject& stream : found)
        longest = std::max(longest, seconds(stream));
    // Lengths of 10.0, 9.2 and 3.0 put the limit at 9.0, so only the last goes. With no length
    // known the limit is -1 and all stay.
    found.removeIf([longest](const QJsonObject& stream) { return seconds(stream) < longest - sameLength; });
    // The stable sort keeps the file's own order among equals.
    std::stable_sort(found.begin(), found.end(), [](const QJsonObject& a, const QJsonObject& b) {
        if (area(a) != area(b))
            return area(a) > area(b);
        // Two streams marked alike must compare as equal, or the order would not be strict.
        return flag(a, u"default"_s) && !flag(b, u"default"_s);
    });
    return found.first();
}

qint64 placeAmongVideo(const QJsonArray& streams, const QJsonObject& chosen)
{
    qint64 place = 0;
    for (const QJsonValue& value : streams) {
        const QJsonObject stream = value.toObject();
        // Compared before counting, so the place is the number of video streams ahead: behind one
        // cover it is 1.
        if (stream.value(u"index"_s) == chosen.value(u"index"_s))
            return place;
        if (stream.value(u"codec_type"_s).toString() == u"video"_s)
            ++place;
    }
    return 0;
}

} // namespace PictureStream
