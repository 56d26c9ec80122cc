#!/usr/bin/python3
# A file system that stops answering, as a hung network or FUSE volume does.
# Its file "stuck" reads like any other but never answers when it is closed:
# the closing process waits in uninterruptible sleep, and no signal ends it
# until this program goes. Its folder "silent" is never listed: whoever reads
# it waits until this program goes, then gets an error (each time it is asked,
# it prints "listing /silent" on its output). It goes by itself
# after a minute, so that a test stuck on it fails instead of hanging.
#
# Given a clip, it also holds "clip.mov", that clip's bytes, which stop
# answering in one of two ways (each wait prints "waiting <what>"), and
# "silent/clip.mov", the same clip in the folder that is never listed:
#   status-after-listing  once its folder was listed, nobody learns the
#                         clip's status any more (getattr never answers);
#   encoder-reads         reads by ffmpeg never answer, all else does;
#   program-reads         reads by anything but ffmpeg and ffprobe never
#                         answer: the program's own, and its helpers';
#   encoder-closes        ffmpeg reads it, but its closing never answers:
#                         ffmpeg waits in uninterruptible sleep, killed or not.
# Usage: stuck_fuse.py MOUNTPOINT [CLIP status-after-listing|encoder-reads|program-reads|encoder-closes]
import errno
import os
import stat
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations, fuse_get_context

CONTENT = b"frames\n"
# Each entry's own inode number: a listing leaves out entries without one.
INODES = {"/": 1, "/silent": 2, "/stuck": 3, "/clip.mov": 4, "/silent/clip.mov": 5}


def wait_for_ever(what):
    print("waiting " + what, flush=True)
    threading.Event().wait()


def program_of(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            return os.path.basename(cmdline.read().split(b"\0")[0])
    except OSError:
        return b""


def is_ffmpeg(pid):
    return program_of(pid) == b"ffmpeg"


class Stuck(Operations):
    def __init__(self, clip, way):
        self.clip = clip
        self.way = way
        self.listed = threading.Event()

    def clip_attributes(self, path):
        if path == "/clip.mov" and self.way == "status-after-listing" and self.listed.is_set():
            wait_for_ever("getattr /clip.mov")
        info = os.stat(self.clip)
        return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": info.st_size, "st_ino": INODES[path],
                "st_mtime": info.st_mtime, "st_ctime": info.st_ctime}

    def getattr(self, path, fh=None):
        if path in ("/", "/silent"):
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2, "st_ino": INODES[path]}
        if path == "/stuck":
            return {"st_mode": stat.S_IFREG | 0o644, "st_nlink": 1, "st_size": len(CONTENT), "st_ino": INODES[path]}
        if path in ("/clip.mov", "/silent/clip.mov") and self.clip:
            return self.clip_attributes(path)
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        if path == "/silent":
            print("listing /silent", flush=True)
            threading.Event().wait()
        # With their kinds, so that a listing needs no status of its own.
        entries = [(".", {"st_mode": stat.S_IFDIR, "st_ino": INODES["/"]}, 0),
                   ("..", {"st_mode": stat.S_IFDIR, "st_ino": INODES["/"]}, 0),
                   ("stuck", {"st_mode": stat.S_IFREG, "st_ino": INODES["/stuck"]}, 0),
                   ("silent", {"st_mode": stat.S_IFDIR, "st_ino": INODES["/silent"]}, 0)]
        if self.clip:
            entries.append(("clip.mov", {"st_mode": stat.S_IFREG, "st_ino": INODES["/clip.mov"]}, 0))
            self.listed.set()
        return entries

    def open(self, path, flags):
        return 0

    def read(self, path, size, offset, fh):
        if path in ("/clip.mov", "/silent/clip.mov") and self.clip:
            reader = program_of(fuse_get_context()[2])
            if self.way == "encoder-reads" and reader == b"ffmpeg":
                wait_for_ever("read /clip.mov")
            if self.way == "program-reads" and reader not in (b"ffmpeg", b"ffprobe"):
                wait_for_ever("read /clip.mov")
            with open(self.clip, "rb") as clip:
                clip.seek(offset)
                return clip.read(size)
        return CONTENT[offset:offset + size]

    def flush(self, path, fh):
        if path == "/stuck":
            threading.Event().wait()
        if path == "/clip.mov" and self.way == "encoder-closes" and is_ffmpeg(fuse_get_context()[2]):
            wait_for_ever("flush /clip.mov")


if __name__ == "__main__":
    threading.Timer(60, os._exit, [0]).start()
    clip, way = (sys.argv[2], sys.argv[3]) if len(sys.argv) == 4 else (None, None)
    # Every status is asked of this program, none taken from the kernel's cache.
    # Where only some readers are held, the others read past the page cache:
    # a held read of a page there would hold every reader of that page.
    FUSE(Stuck(clip, way), sys.argv[1], foreground=True, nothreads=False, use_ino=True,
         attr_timeout=0, entry_timeout=0, negative_timeout=0, direct_io=(way == "program-reads"))
