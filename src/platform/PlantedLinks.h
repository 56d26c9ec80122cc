#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// A path the user names may pass through symbolic links, and the user's own
// are followed. A link that another user put in a folder anyone may write to
// (or in a sticky folder, as /tmp) is not: it may point at whatever this
// program's user may read, and what is made of it would land where that other
// user can read it, or would be written where that user cannot write. The
// rule is the one the kernel applies to links in sticky, world-writable
// folders when fs.protected_symlinks is set, widened to every folder that
// anyone may write to or that is sticky: a link is followed when the folder
// holding it is neither, or when the link belongs to this program's user or
// to the folder's owner (who could put anything in it anyway).
namespace PlantedLinks {

// A link on the way that is not followed.
struct Refusal {
    // The link's path, as reached.
    QString link;
    // Its owner, and the folder that holds it.
    uid_t owner = 0;
    QString folder;
};

struct Resolved {
    // The path with every link resolved and no "." or ".." left; a part
    // that is not there (or cannot be looked at) is taken as written, with
    // what follows it.
    QString path;
    // Set when a link on the way is not followed; path is then empty.
    std::optional<Refusal> refusal;
};

// Resolves the absolute path link by link, as the system would, up to 40 links.
Resolved resolve(const QString& absolutePath);

// Why the refused link is not followed, in a sentence that names it, its
// owner and its folder.
QString explanation(const Refusal& refusal);

} // namespace PlantedLinks
