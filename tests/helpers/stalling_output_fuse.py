#!/usr/bin/python3
# Output storage that stops answering, as a hung network share or FUSE volume
# does under a run that writes to it. It shows the folder FOLDER as it is (a
# mirror: every change is made there) until its folder "burnin_proxies" stops
# answering, in one of two ways (or never: a mirror that, as FAT cards and
# many SMB shares, holds no named pipes):
#   at-once        every request for burnin_proxies or anything in it never
#                  answers, from the start;
#   once-written   once ffmpeg wrote into burnin_proxies, every request for it
#                  or anything in it never answers;
#   never          everything answers.
# Whoever asks then waits in the kernel, where no signal reaches it, until this
# program goes (each wait prints "waiting <request> <path>" the first time).
# Killed, it aborts the connection: every request fails with "Transport
# endpoint is not connected" until the mount goes. It goes by itself after a
# minute, so that a test stuck on it fails instead of hanging.
# Usage: stalling_output_fuse.py MOUNTPOINT FOLDER at-once|once-written|never
import errno
import os
import sys
import threading

from fusepy import FUSE, FuseOSError, Operations, fuse_get_context

STALLING = "/burnin_proxies"


def is_ffmpeg(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            return os.path.basename(cmdline.read().split(b"\0")[0]) == b"ffmpeg"
    except OSError:
        return False


class StallingOutput(Operations):
    def __init__(self, folder, way):
        self.folder = folder
        self.way = way
        self.stalled = threading.Event()
        if way == "at-once":
            self.stalled.set()
        self.told = set()

    def __call__(self, operation, path, *arguments):
        if path is not None and (path == STALLING or path.startswith(STALLING + "/")):
            if operation == "write" and self.way == "once-written" and is_ffmpeg(fuse_get_context()[2]):
                self.stalled.set()
            if self.stalled.is_set():
                if operation not in self.told:
                    self.told.add(operation)
                    print("waiting %s %s" % (operation, path), flush=True)
                threading.Event().wait()
        try:
            return super().__call__(operation, path, *arguments)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO)

    def real(self, path):
        return self.folder + path

    def getattr(self, path, fh=None):
        info = os.lstat(self.real(path))
        return {key: getattr(info, key) for key in ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_ino",
                                                    "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self.real(path))

    def access(self, path, amode):
        if not os.access(self.real(path), amode):
            raise FuseOSError(errno.EACCES)

    def mkdir(self, path, mode):
        os.mkdir(self.real(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def unlink(self, path):
        os.unlink(self.real(path))

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))

    def link(self, target, source):
        os.link(self.real(source), self.real(target))

    def symlink(self, target, source):
        os.symlink(source, self.real(target))

    def readlink(self, path):
        return os.readlink(self.real(path))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.chown(self.real(path), uid, gid)

    def utimens(self, path, times=None):
        os.utime(self.real(path), times)

    def truncate(self, path, length, fh=None):
        os.truncate(self.real(path), length)

    def create(self, path, mode, fi=None):
        return os.open(self.real(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def open(self, path, flags):
        return os.open(self.real(path), flags & ~(os.O_CREAT | os.O_EXCL | os.O_NOCTTY))

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        os.fsync(fh)

    def release(self, path, fh):
        os.close(fh)

    def statfs(self, path):
        info = os.statvfs(self.real(path))
        return {key: getattr(info, key) for key in ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail",
                                                    "f_files", "f_ffree", "f_favail", "f_flag", "f_namemax")}


if __name__ == "__main__":
    threading.Timer(60, os._exit, [0]).start()
    # Every status is asked of this program, none taken from the kernel's cache.
    FUSE(StallingOutput(os.path.realpath(sys.argv[2]), sys.argv[3]), sys.argv[1], foreground=True,
         nothreads=False, use_ino=True, attr_timeout=0, entry_timeout=0, negative_timeout=0)
