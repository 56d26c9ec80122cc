#pragma once

#include <QString>

#include <sys/types.h>

// A proxy holds its source's pictures and sound, so nobody may read it who
// may not read the source: it keeps the permissions it was made with (what
// the umask lets through), less every read and write permission of its group
// and of others that the source does not give them. Its owner, who has just
// read the source, keeps reading and writing it. Where the proxy's group is
// not the source's (a folder that gives its own group to what is made in
// it), the source's permissions for others are the most its group gets.
// Never an execute or special bit.
namespace ProxyAccess {

// The permission bits of a proxy made with the bits made, in group
// proxyGroup, of a source with sourceMode in sourceGroup.
mode_t narrowed(mode_t made, gid_t proxyGroup, mode_t sourceMode, gid_t sourceGroup);

// Narrows the finished proxy at path so, never following a link. On a file
// system that fixes the permissions of all its files at its mount (a card's),
// the proxy keeps those. An empty text, or why it could not be done.
QString limit(const QString& path, mode_t sourceMode, gid_t sourceGroup);

} // namespace ProxyAccess
