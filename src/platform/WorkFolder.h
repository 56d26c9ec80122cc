#pragma once

#include "platform/FileDescriptor.h"

#include <QString>

// One job's private folder, inside the hidden work area of an output folder:
// made under a fresh random name, mode 0700, and held open for as long as the
// job lasts. Nobody else can put anything inside it, and its files are named
// through the open descriptor (/proc/self/fd/<n>/<name>), so renaming or
// replacing anything on the way to it can never redirect what is written.
// "self" is whoever reads the path: this program, or a tool that was handed
// the descriptor under the same number (ProcessRunner). Even where /proc
// counts processes of another PID namespace, it names the reader there or
// nothing, never another process. Removed with everything in it when this
// object goes.
class WorkFolder {
public:
    // A new folder inside area (itself inside root), named prefix followed by
    // six random characters. Check isOpen(); problem() says why not.
    static WorkFolder make(const QString& root, const QString& area, const QString& prefix);
    // Removes the folders of earlier jobs, named prefix and six characters,
    // that area holds; what cannot be removed (another user's) stays.
    static void removeEarlier(const QString& root, const QString& area, const QString& prefix);

    WorkFolder() = default;
    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder();

    bool isOpen() const { return m_fd.isOpen(); }
    QString problem() const { return m_problem; }
    // Where this program, and the tools handed descriptor(), find the folder
    // and a name inside it.
    QString path() const;
    QString pathFor(const QString& name) const;
    int descriptor() const { return m_fd.get(); }
    // text with every path through the descriptor written as the folder's own
    // path in the work area, as its user knows it.
    QString shown(const QString& text) const;

    // The folder's own path in the work area, as its user knows it.
    QString shownPath() const;

    // Removes the folder with everything in it; done by the destructor too.
    void remove();
    // Lets go of the folder and leaves it as it is, for the claim's next
    // holder to remove as an earlier job's: for a storage that stopped answering.
    void leave();

private:
    FileDescriptor m_areaFd;
    FileDescriptor m_fd;
    QString m_area;
    QString m_name;
    QString m_problem;
};
