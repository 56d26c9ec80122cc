#pragma once

#include "media/EncodeRequest.h"
#include "media/EncodeResult.h"

#include <QString>

class StopToken;

// Encodes a long source in chunks of chunkSeconds, each by its own ffmpeg run
// into a part file of a hidden chunk folder in outDir, then joins the parts
// without re-encoding and moves the result to finalPath. Every chunk's
// counters start where one uninterrupted counter would stand on its first
// frame. The chunk folder is removed after success and kept after a failure.
// Blocks the calling thread; onProgress is called on the tool's reader thread.
namespace ChunkedEncode {

EncodeResult run(const EncodeRequest& request, const QString& outDir, const QString& finalPath, double chunkSeconds,
                 const ProgressSink& onProgress, const StopToken* stop);

// outDir/.chunks_<source name without extension>
QString chunkFolderPath(const QString& outDir, const QString& sourcePath);

} // namespace ChunkedEncode
