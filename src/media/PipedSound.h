#pragma once

#include "media/EncodePlan.h"
#include "media/ToolRun.h"

#include <QString>

#include <functional>

class StopToken;

// The sound pass as its two ffmpeg at once, joined by a named pipe: the feed
// (step.feedArguments) filters the sound and writes it to step.pipePath, the
// step's own ffmpeg (step.arguments) encodes what it reads there into
// step.outputPath. Blocks until both have ended. A pipe's open waits for its
// other end, so one that ended early is never left waiting for the other:
// either one failing ends the other, and so does a stop. The pipe is made
// first and removed last; where the work folder's storage holds no named
// pipes (FAT and exFAT cards, many SMB shares), it is made in a private
// folder of the system's temporary folder instead.
namespace PipedSound {

struct Ends {
    ToolRun feed;
    ToolRun encode;
    // Which failed first: the other was then ended, or lost its other end.
    bool encoderFailedFirst = false;
};

// Every error-output line of the encoder, its progress among them, goes to
// onEncoderLine, on the calling thread; the feed's are captured. Both run
// with the folder handed on.
Ends run(const EncodeStep& step, const std::function<void(const QString& line)>& onEncoderLine,
         const StopToken* stop, int handedFolder);

// The one of the two that says what went wrong: the first that failed,
// else the encoder.
const ToolRun& telling(const Ends& ends);

} // namespace PipedSound
