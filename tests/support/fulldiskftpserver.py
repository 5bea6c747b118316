# An FTP server like "python3 -m pyftpdlib -w" on a disk that holds only CAPACITY bytes of
# uploads in all: the write that would pass it fails with "No space left on device", the bytes
# before it stay in the file (as on a real full disk), and the upload is answered with REPLY
# (452 or 552) instead of pyftpdlib's 426.
# Usage: fulldiskftpserver.py HOST PORT USER PASSWORD ROOT CAPACITY REPLY
import errno
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, _FileReadWriteError
from pyftpdlib.log import logger
from pyftpdlib.servers import FTPServer

host, port, user, password, root, capacity, reply = sys.argv[1:8]
free = [int(capacity)]  # bytes the disk still takes, shared by every upload


class FillingFile:
    """A file opened for writing whose writes stop where the disk is full."""

    def __init__(self, file):
        self._file = file

    def write(self, data):
        room = min(len(data), free[0])
        if room:
            self._file.write(data[:room])
            free[0] -= room
        if room < len(data):
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        return len(data)

    def __getattr__(self, name):
        return getattr(self._file, name)


class FillingFS(AbstractedFS):
    def open(self, filename, mode):
        file = super().open(filename, mode)
        return FillingFile(file) if ("w" in mode or "a" in mode) else file


class FullDiskDTPHandler(DTPHandler):
    def handle_error(self):
        try:
            raise
        except _FileReadWriteError as err:
            cause = err.args[0] if err.args else err  # the write's own OSError
            if getattr(cause, "errno", None) != errno.ENOSPC:
                return super().handle_error()
            text = "Insufficient storage space" if reply == "452" else "Exceeded storage allocation"
            self._resp = ("%s %s; transfer aborted." % (reply, text), logger.warning)
            self.close()
        except Exception:
            return super().handle_error()


authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.abstracted_fs = FillingFS
FTPHandler.dtp_handler = FullDiskDTPHandler
FTPHandler.use_sendfile = False
FTPServer((host, int(port)), FTPHandler).serve_forever()
