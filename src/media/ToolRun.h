#pragma once

#include <QString>

// How one run of an external tool ended, and what it printed when its output
// was captured. The exit code means something only for a normal exit.
struct ToolRun {
    enum class Ending {
        couldNotStart,
        exited,
        crashed,
        stopped,
        // Printed nothing and wrote nothing for too long, and was ended.
        madeNoProgress,
        // Still there after it was killed and given time to go: stuck in the
        // storage it reads or writes. Nobody waits for it any more.
        didNotEnd,
        // The storage its output goes to did not answer in time; the tool
        // was ended, or left behind when it is stuck there too.
        storageNotAnswering,
    };

    Ending ending = Ending::exited;
    int exitCode = 0;
    // "Cannot start <path>: <reason>" when it could not be started.
    QString startFailure;
    QString stdoutText;
    QString stderrText;

    bool succeeded() const { return ending == Ending::exited && exitCode == 0; }
    // A plain sentence for every ending but a normal exit; empty for that one.
    QString problem() const;
};
