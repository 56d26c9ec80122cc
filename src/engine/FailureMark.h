#pragma once

#include "engine/OutputLocations.h"
#include "platform/FileDescriptor.h"

#include <QString>

// The mark a failed source leaves in its work area while the run that failed
// it goes on: a file beside the claim's, with a shared flock held by every
// run that failed the source or took that failure for its own. Several
// processes started on one folder (a job array, parallel) are one run as
// long as one of them goes on: the first one's failure stands for all of
// them. A process started once they have all ended finds the mark unheld
// and tries the source again, however soon after and whatever the clocks say.
class FailureMark {
public:
    // Held until the mark goes; nothing is held where the work area cannot be written.
    static FailureMark hold(const OutputLocations& out);
    // Whether a run that goes on holds the mark of out's source. A mark nobody
    // holds is a leftover and is removed.
    static bool isHeld(const OutputLocations& out);

    FailureMark() = default;
    FailureMark(FailureMark&& other) noexcept = default;
    FailureMark& operator=(FailureMark&& other) noexcept;
    FailureMark(const FailureMark&) = delete;
    FailureMark& operator=(const FailureMark&) = delete;
    ~FailureMark();

private:
    // Lets the mark go; its file goes too when no other run holds it.
    void release();

    QString m_outDir;
    QString m_path;
    FileDescriptor m_fd;
};
