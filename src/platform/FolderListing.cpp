/*
 * Sorts a session's answer for one folder into lists of names by kind, turning bytes into text and
 * error numbers into messages. An answer that never came, or one with an error number, returns
 * early with empty lists. Otherwise the folder's identity is taken before its entries.
 */
#include "platform/FolderListing.h"

#include "platform/SystemError.h"

#include <QFile>

#include <cerrno>
#include <variant>

FolderListing FolderListing::of(const QString& folder, ListingSession& session)
{
    FolderListing listing;
    const std::variant<ListingSession::Listing, StorageQuery::Unanswered> answer = session.listing(folder);
    if (const auto* none = std::get_if<StorageQuery::Unanswered>(&answer)) {
        listing.error = *none == StorageQuery::Unanswered::stopped ? QStringLiteral("stopped")
                                                                   : QStringLiteral("storage not responding");
        return listing;
    }
    const ListingSession::Listing& said = std::get<ListingSession::Listing>(answer);
    if (said.error != 0) {
        listing.error = SystemError::text(said.error);
        listing.isGone = said.error == ENOENT || said.error == ENOTDIR;
        return listing;
    }
    listing.device = said.device;
    listing.inode = said.inode;
    for (const auto& [kind, bytes] : said.entries) {
        const QString name = QFile::decodeName(bytes);
        // Encoding the decoded name back shows whether the text still stands for the same bytes.
        // Under UTF-8 a name with the byte 0xFF comes back changed, and is set apart whatever its
        // kind.
        if (QFile::encodeName(name) != bytes) {
            listing.unnamable.append(bytes);
            continue;
        }
        switch (kind) {
        case ListingSession::Listing::Kind::file:
            listing.files.append(name);
            break;
        case ListingSession::Listing::Kind::folder:
            listing.folders.append(name);
            break;
        case ListingSession::Listing::Kind::linkedFolder:
            listing.linkedFolders.append(name);
            break;
        }
    }
    // Entries read before the break stay listed, so lists with error set may be incomplete.
    if (said.brokenOff != 0)
        listing.error = SystemError::text(said.brokenOff);
    return listing;
}
