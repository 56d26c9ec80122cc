#pragma once

#include "media/Failure.h"
#include "media/PacketListing.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

class StopToken;

// The frames of a file's picture stream, as the encode plan needs them.
namespace VideoFrames {

struct Frames {
    // The frames a decoder presents: packets an edit list drops are not counted.
    qint64 count = 0;
    // First frame's start, in seconds from the container's start (where a seek counts from).
    double start = 0.0;
    // The container's start, in the file's own seconds.
    double containerStart = 0.0;
    // Every frame's start, measured like start, when the stream has no
    // constant rate; empty when the rate gives every frame's start.
    QList<double> times;
    // The frames, counted in presentation order, that a decoder can start
    // from: every one when the whole stream was listed, else those where the
    // chunks of the planned length start.
    QList<qint64> keyFrames;
};

// What the container says of the picture stream, as the probe read it.
struct Header {
    // Its place among the file's video streams.
    qint64 videoStream = 0;
    // Its average rate.
    QString rateText;
    // Whether its base rate is the average rate.
    bool ratesAgree = false;
    // The container's start, in the file's own seconds.
    double containerStart = 0.0;
    // The packets the container says the stream holds, those an edit list
    // drops included; 0 when it does not say.
    qint64 declaredPackets = 0;
    // Where the stream ends by its header, in the file's own seconds; 0 when unknown.
    double declaredEnd = 0.0;
    // The container's own id of the stream as ffprobe gives it (in MOV and
    // MP4 its track's ID, such as 0x1); empty when it has none.
    QString streamId;
};

// The frames, or why they could not be read.
using Result = std::variant<Frames, Failure>;

// The frames, from the stream's packets. In a MOV or MP4 file whose sample
// tables say all that a listing of every packet would (ContainerIndex), from
// those tables alone. Else, with chunkSeconds, a stream of a constant rate
// whose container counts its packets is read only around its start, its end
// and where chunks of that length begin (SparseFrames); anything else is
// read packet by packet (the whole file is read, not decoded): keyframes and
// the frames an edit list drops are only known from there. A listing that
// fails or stalls is a failure: the plan and the checks would have no frames
// to hold the proxy to.
Result read(const QString& path, const Header& header, const StopToken* stop, double chunkSeconds = 0.0,
            int encodesAtOnce = 1);

// The frames of a stream listed whole, from its packets in decoding order.
Frames fromPackets(QList<PacketListing::Packet> packets, const Header& header);

// What the checks of a finished proxy need of its picture stream: from its
// own index where that vouches for it (ProxyIndex), else from one query.
struct Summary {
    // Its own length; nothing when it cannot be read.
    std::optional<double> seconds;
    // Its frames, counted from its packets; 0 when it holds no video or cannot be read.
    qint64 count = 0;
};
// handedFolder: the descriptor path goes through, if it does (ProcessRunner).
Summary summary(const QString& path, const StopToken* stop, int handedFolder = -1);


} // namespace VideoFrames
