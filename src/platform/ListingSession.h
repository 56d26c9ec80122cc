#pragma once

#include "platform/FileDescriptor.h"
#include "platform/StorageQuery.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>
#include <utility>
#include <variant>

// Listings of folder after folder, as a search through a tree asks them, all
// asked of one helper process that lives as long as the session: one fork for
// a whole search, not one a folder. As with StorageQuery, a storage that stops
// answering holds that helper in the kernel, never a thread of the program:
// the caller waits for each answer in short steps, walks away when it is
// asked to stop or the storage did not answer within StorageQuery::waitLimit()
// (the helper, killed, goes whenever the storage answers it), and the next
// listing is asked of a new helper. The helper keeps none of the program's
// descriptors.
class ListingSession {
public:
    // What listing a folder said: its error number (0 when it could be
    // listed), the folder's own device and inode (following a link), and
    // each entry but "." and ".." with its kind; an entry that went
    // meanwhile is left out.
    struct Listing {
        enum class Kind : char {
            // Anything that is not a folder, links to files included.
            file = 'f',
            folder = 'd',
            // A link to a folder.
            linkedFolder = 'l',
        };
        int error = 0;
        dev_t device = 0;
        ino_t inode = 0;
        QList<std::pair<Kind, QByteArray>> entries;
        // The error number when the listing broke off, 0 otherwise.
        int brokenOff = 0;
    };

    explicit ListingSession(StorageQuery::StopRequested stopRequested);
    ~ListingSession();
    ListingSession(const ListingSession&) = delete;
    ListingSession& operator=(const ListingSession&) = delete;

    std::variant<Listing, StorageQuery::Unanswered> listing(const QString& folder);

private:
    bool startHelper();
    void letGo();

    StorageQuery::StopRequested m_stopRequested;
    pid_t m_helper = -1;
    FileDescriptor m_channel;
};
