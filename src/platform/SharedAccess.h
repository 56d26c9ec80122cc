#pragma once

#include "platform/FileDescriptor.h"
#include "platform/NoFollow.h"

#include <QString>

#include <sys/stat.h>

// What the program makes in an output folder for everyone who works there:
// the claims, the log, the work area, and the output folder it makes beside
// the sources. Each is made as open as the folder that holds it, the way
// shared Git repositories are (core.sharedRepository): the folder's group
// may write to it where that group may write to the folder (and it is of the
// folder's group, which a set-group-ID folder hands on and which it is given
// where its maker belongs to that group), and everyone may where everyone
// may write to the folder. Nobody gets in that way who could not write to the
// folder already, and so make files there of their own.
namespace SharedAccess {

// Whether the file or folder open at fd is of folder's group, or could be
// given it (its owner belongs to that group).
bool takeFoldersGroup(int fd, const struct stat& folder);

// Adds to the permissions of the file or folder open at fd, when it is this
// user's own, what everyone who may write to folder needs to share it: read
// and write (and search, for a folder) for the folder's group and for all,
// each where it may write to folder. Nothing is taken away, and another
// user's file is left as it is. An empty text, or the system's reason.
QString openUp(int fd, const struct stat& folder);

// Whether the folder open at fd is an empty one of this user's: one that was
// just made and then opened by its name, and not a folder of this user's
// that someone renamed into its place meanwhile, which opening up would lay
// open.
bool isFreshFolder(int fd);

// Opens the shared file at path (inside root) with flags (O_RDWR and the
// like, without O_CREAT): the one there, or else a new one, opened up as
// soon as it is made. One that is there is left as it is: it may be any
// file of this user's, renamed to that name by someone who may write to
// the folder. A file is never opened
// with O_CREAT once it is there: the system refuses that on another user's
// file in a sticky folder (protected_regular). Another user's file that is
// just being made is not open to others yet, so a refusal is tried again
// while the file, or its folder, is new (up to 3 s; a busy machine can hold
// its maker back that long). Nothing, with errno set, when it cannot be opened.
FileDescriptor open(const QString& root, const QString& path, int flags);

// NoFollow::makeFolder in a folder that may just have been made by another
// user, and so not yet be open to this one: a refusal is tried again as by open.
bool makeFolder(const QString& root, const QString& path, mode_t mode);

// The system's words for error, met on opening or making path. A refusal
// because of what another user owns, the file at path or else the folder
// that would hold it, names whose it is: "Permission denied (clip.claim
// belongs to root, and others may not write to it)".
QString whyRefused(const QString& path, int error);

// What is at path (NoFollow::kindOf), asked again for up to a second while it
// is out of reach: a work area another user has just made is closed to others
// until that user opens it up.
NoFollow::Kind kindOf(const QString& root, const QString& path);

} // namespace SharedAccess
