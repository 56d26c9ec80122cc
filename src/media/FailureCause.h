#pragma once

#include "media/Failure.h"
#include "media/ToolRun.h"

#include <QByteArray>
#include <QString>

// The failure of a tool run, its kind and plain words chosen from how the run
// ended and what the tool said, so that a user reads the cause where the
// status shows it ("encode error: disk full ...") and a script can test the
// kind; the tool's own words stay in the detail. Pure.
namespace FailureCause {

// An encode or join whose tool said words and ended so; outputFolder is where
// its file was being written.
Failure ofEncode(ToolRun::Ending ending, const QString& words, const QString& outputFolder);

// A probe of a source that found no readable video stream; fileStart is the
// source's first bytes, as far as they could be read: ffprobe says the same
// of an unfinished copy as of a text file named .mov.
Failure ofProbe(ToolRun::Ending ending, const QString& words, const QByteArray& fileStart = QByteArray());

} // namespace FailureCause
