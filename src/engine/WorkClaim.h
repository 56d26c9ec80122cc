#pragma once

#include "engine/ClaimSighting.h"
#include "platform/FileKeeper.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <sys/types.h>

// The claim on one proxy's work, held for a whole job: an exclusive flock (which
// also holds on NFSv4) of the claim file in the output folder's work area, so that no
// two jobs, of this program or of others on this or other machines sharing
// the folder, ever work on the same proxy at once. A temporary file or chunk
// folder whose claim nobody holds is a leftover.
//
// The claim file also carries the manifest line of a proxy that is being moved
// into place, until that line is in the manifest: whoever next holds the claim
// finds it there and finishes the log, so a quit between the move and the
// line never leaves a proxy the log does not know of. Once done with, the
// claim file is removed, and the work area with it when nothing else is in it.
// While it is held, the file is kept open by a helper process of its own
// (FileKeeper), never by the program, so that a storage that stops answering
// holds no thread of the program and cannot keep it from ending; the helper
// touches the file's modification time now and then, so that whoever waits
// for the claim can tell that its holder is at work.
class WorkClaim {
public:
    // refused: the claim file has more than one link.
    enum class State { held, busy, failed, refused };

    // Never waits: busy when someone else holds it. The claim file is not
    // followed if it is a symbolic link, and a file with more than one link
    // is refused. A new one is as open as the work area, so that everyone
    // who may work there can take it in turn (SharedAccess).
    static WorkClaim take(const QString& outputFolder, const QString& claimFile);

    WorkClaim() = default;
    WorkClaim(WorkClaim&& other) noexcept;
    WorkClaim& operator=(WorkClaim&& other) noexcept;
    WorkClaim(const WorkClaim&) = delete;
    WorkClaim& operator=(const WorkClaim&) = delete;
    ~WorkClaim();

    State state() const { return m_state; }
    // Why it failed, in the system's words.
    QString problem() const { return m_problem; }
    // With busy: what is seen of the claim and its holder.
    const ClaimSighting& sighting() const { return m_sighting; }

    // What an earlier holder left in the claim file: its first maxBytes at
    // most, since anyone who may work in the folder may have put anything
    // of any size there. Empty when it holds nothing.
    QByteArray pendingLine(qsizetype maxBytes) const;
    // Keeps line in the claim file, on disk before this returns; why it
    // could not, or an empty text.
    QString setPendingLine(const QByteArray& line);
    void clearPending();

    // Gives the claim up; the claim file goes unless it keeps a line.
    void release();
    // Gives the claim up without waiting for its storage, which stopped
    // answering: the claim file stays, a leftover for its next holder.
    void abandon();

private:
    // Gives the claim up, waiting at most waitLimit for its storage.
    void letGo(std::chrono::milliseconds waitLimit);

    State m_state = State::failed;
    QString m_problem;
    ClaimSighting m_sighting;
    QString m_outputFolder;
    QString m_path;
    // What the claim file held when it was taken.
    QByteArray m_leftLine;
    FileKeeper m_keeper;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};
