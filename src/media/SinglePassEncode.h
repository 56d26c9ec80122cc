#pragma once

#include "media/EncodeRequest.h"
#include "media/EncodeResult.h"

#include <QString>

class StopToken;

// Encodes a whole source with one ffmpeg run into tmpPath and moves the
// result to finalPath. On failure tmpPath is removed and finalPath untouched.
// Blocks the calling thread; onProgress is called on the tool's reader thread.
namespace SinglePassEncode {

EncodeResult run(const EncodeRequest& request, const QString& finalPath, const QString& tmpPath,
                 const ProgressSink& onProgress, const StopToken* stop);

} // namespace SinglePassEncode
