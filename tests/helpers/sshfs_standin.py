#!/usr/bin/python3
# A folder seen through FUSE, read-only, under the mount type sshfs gives
# (fuse.sshfs): a file system whose locks stay on the machine that takes
# them, as sshfs leaves locking to the kernel. It goes by itself after a
# minute, so that a test stuck on it fails instead of hanging.
# Usage: sshfs_standin.py FOLDER MOUNTPOINT
import errno
import os
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations

STAT_FIELDS = ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")


class Mirror(Operations):
    def __init__(self, root):
        self.root = root

    def full(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            info = os.lstat(self.full(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        return {field: getattr(info, field) for field in STAT_FIELDS}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.full(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self.full(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    threading.Timer(60, os._exit, [0]).start()
    FUSE(Mirror(sys.argv[1]), sys.argv[2], foreground=True, nothreads=False, ro=True, subtype="sshfs",
         fsname="render@storage:/srv/shoot")
