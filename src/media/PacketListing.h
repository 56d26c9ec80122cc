#pragma once

#include "media/Failure.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

class StopToken;

// The packets of a picture stream as ffprobe lists them, without decoding
// them: each one's start and whether a decoder can start there.
namespace PacketListing {

struct Packet {
    // Its start, in the file's own seconds.
    double time;
    bool isKey;
};

// One packet from ffprobe's pts_time and flags fields; nothing for a packet
// without a time, or one that an edit list drops (ffprobe marks it with a D):
// a decoder does not present it.
std::optional<Packet> presented(QStringView time, QStringView flags);

// The presented packets of the file's videoStream-th video stream, in
// decoding order. intervals is ffprobe's -read_intervals text (each interval
// read from a seek to the keyframe before its start); empty for the whole file.
std::variant<QList<Packet>, Failure> list(const QString& path, qint64 videoStream, const QString& intervals,
                                          const StopToken* stop);

} // namespace PacketListing
