#pragma once

#include "media/VideoFrames.h"

#include <QString>

#include <optional>

class StopToken;

// The frames of a long stream of a constant rate, from a few short reads
// instead of every packet of the file: its first seconds give where its first
// frame starts, its last seconds where its last one does, and a read around
// each place where the planner cuts the stream (as many chunks of at most
// chunkSeconds as fill encodesAtOnce encodes) gives the keyframe the next
// chunk starts at, by the planner's own rule (EncodePlanning::plan). Every
// packet read must start on the rate's grid, and the frames from the first to
// the last must be as many as the packets the container counts, so that an
// edit list that drops frames, or a frame missing, shows. A stream that keeps
// to its rate wherever it is read is then taken to keep to it in between: two
// frames sharing one start there, and none on the next, would not show; the
// proxy's frames are counted against the source's after the encode all the same.
namespace SparseFrames {

// Nothing where the reads do not show all of that (a stream of no constant
// rate, a container that does not count its packets, an edit list that drops
// frames, a listing that fails, a stop) or the stream is too short for the
// reads to save anything: it is then listed whole.
std::optional<VideoFrames::Frames> read(const QString& path, const VideoFrames::Header& header, double chunkSeconds,
                                        int encodesAtOnce, const StopToken* stop);

} // namespace SparseFrames
