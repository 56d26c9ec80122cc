#pragma once

#include "media/EncodeRequest.h"
#include "media/ProgressParsing.h"

#include <QStringList>

class StderrTail;
class StopToken;

// Runs one ffmpeg encode streamed: every error line goes into the tail, and
// every line that tells the time becomes a progress report for the position.
// Returns the exit status; 1 when ffmpeg could not be started, with the reason in the tail.
int runEncoder(const QStringList& arguments, const ProgressParsing::ChunkPosition& position, StderrTail& tail,
               const ProgressSink& onProgress, const StopToken* stop);
