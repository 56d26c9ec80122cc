#!/usr/bin/python3
# A card whose entries go while it is searched, as when someone deletes or
# moves folders on a share during a search: each entry is listed by its
# folder, and gone when it is looked at next. In "CARD":
#   DCIM/100CANON/A001.MOV   a clip that stays (the bytes of CLIP)
#   DCIM/101CANON/           a folder that is listed, but gone when opened
#   PRIVATE/C0001.MOV        a clip that stays
#   PRIVATE/C0002.MOV        a file that is listed, but gone when looked at
# It goes by itself after three minutes, so that a test stuck on it fails
# instead of hanging.
# Usage: vanishing_fuse.py MOUNTPOINT CLIP
import errno
import os
import stat
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations

FOLDERS = {"/", "/CARD", "/CARD/DCIM", "/CARD/DCIM/100CANON", "/CARD/DCIM/101CANON", "/CARD/PRIVATE"}
LISTINGS = {
    "/": ["CARD"],
    "/CARD": ["DCIM", "PRIVATE"],
    "/CARD/DCIM": ["100CANON", "101CANON"],
    "/CARD/DCIM/100CANON": ["A001.MOV"],
    "/CARD/PRIVATE": ["C0001.MOV", "C0002.MOV"],
}
GONE_WHEN_OPENED = "/CARD/DCIM/101CANON"
KEPT = {"/CARD/DCIM/100CANON/A001.MOV", "/CARD/PRIVATE/C0001.MOV"}


class Vanishing(Operations):
    def __init__(self, clip):
        with open(clip, "rb") as source:
            self.content = source.read()

    def getattr(self, path, fh=None):
        if path in FOLDERS:
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path in KEPT:
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": len(self.content)}
        raise FuseOSError(errno.ENOENT)

    def opendir(self, path):
        if path == GONE_WHEN_OPENED:
            raise FuseOSError(errno.ENOENT)
        return 0

    def readdir(self, path, fh):
        return [".", ".."] + LISTINGS.get(path, [])

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        return self.content[offset:offset + size]


if __name__ == "__main__":
    threading.Timer(180, os._exit, [0]).start()
    FUSE(Vanishing(sys.argv[2]), sys.argv[1], foreground=True, nothreads=False, ro=True,
         entry_timeout=0, attr_timeout=0)
