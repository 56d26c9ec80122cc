#pragma once

#include <QString>

#include <optional>

// Whether a flock taken on a file reaches the other machines that mount the
// same file system. It does on local disks (no other machine sees them),
// NFSv4, NFSv3 with its lock manager, CephFS and Lustre mounted with flock.
// It stays on this machine on FUSE file systems that leave locking to the
// kernel (sshfs, rclone and the object-store mounts) and on NFS mounted with
// local_lock=flock, local_lock=all or nolock: there, two machines may each
// hold the same claim.
namespace LockReach {

// What the file system holding path is (as "sshfs" or "NFS mounted with
// nolock") when its locks are known to stay on this machine; nothing when
// they reach the others or nothing is known against them. Known from the
// mount table alone, never asking the storage, so that a mount that stops
// answering holds nobody up; path need not exist.
std::optional<QString> staysOnThisMachine(const QString& path);

// The same from a mount's type ("fuse.sshfs", "nfs4") and its file system's
// options, as /proc/self/mountinfo gives them.
std::optional<QString> staysOnThisMachine(const QString& type, const QString& superOptions);

} // namespace LockReach
