#!/usr/bin/python3
# A file system of one file, "stuck", that reads like any other but never
# answers when it is closed: the closing process waits in uninterruptible
# sleep, as on a hung network or FUSE volume, and no signal ends it until
# this program goes. Usage: stuck_fuse.py MOUNTPOINT
import errno
import stat
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations

CONTENT = b"frames\n"


class Stuck(Operations):
    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path == "/stuck":
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": len(CONTENT)}
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", "stuck"]

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        return CONTENT[offset:offset + size]

    def flush(self, path, fh):
        threading.Event().wait()


if __name__ == "__main__":
    FUSE(Stuck(), sys.argv[1], foreground=True, nothreads=False)
