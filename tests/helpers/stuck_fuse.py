#!/usr/bin/python3
# A file system that stops answering, as a hung network or FUSE volume does.
# Its file "stuck" reads like any other but never answers when it is closed:
# the closing process waits in uninterruptible sleep, and no signal ends it
# until this program goes. Its folder "silent" is never listed: whoever reads
# it waits until this program goes, then gets an error (each time it is asked,
# it prints "listing /silent" on its output). It goes by itself
# after a minute, so that a test stuck on it fails instead of hanging.
# Usage: stuck_fuse.py MOUNTPOINT
import errno
import os
import stat
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations

CONTENT = b"frames\n"


class Stuck(Operations):
    def getattr(self, path, fh=None):
        if path in ("/", "/silent"):
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path == "/stuck":
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": len(CONTENT)}
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        if path == "/silent":
            print("listing /silent", flush=True)
            threading.Event().wait()
        return [".", "..", "stuck", "silent"]

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        return CONTENT[offset:offset + size]

    def flush(self, path, fh):
        threading.Event().wait()


if __name__ == "__main__":
    threading.Timer(60, os._exit, [0]).start()
    FUSE(Stuck(), sys.argv[1], foreground=True, nothreads=False)
