#!/usr/bin/python3
"""The tests' FTP server: pyftpdlib serving one folder with write access for one user.

It binds a port of its own choosing on 127.0.0.1 and writes the number to --port-file once it
listens (written whole, then renamed), so that no other test's server can take a port picked
for it in between. Knobs, each for one kind of test:

--rate N             data connections move about N bytes a second each way (a slow terminal)
--upload-rate N      the same for uploads only
--disk N --full-reply R
                     the disk takes only N bytes of uploads in all: the write that would pass it
                     fails with "No space left on device", the bytes before it stay in the file
                     (as on a real full disk), and the upload is answered with R (452 or 552)
                     instead of pyftpdlib's 426
--receive-buffer N   data connections receive into a socket buffer of N bytes (the kernel's own
                     can take megabytes of an upload before the server reads any)
--extra NAME         adds a plain-file line with that name to every folder listing (a hostile
                     terminal); may be given several times
"""

import argparse
import errno
import os
import socket

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler, _FileReadWriteError
from pyftpdlib.log import logger
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="admin")
    parser.add_argument("--password", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--upload-rate", type=int, default=0)
    parser.add_argument("--disk", type=int, default=-1)
    parser.add_argument("--full-reply", default="552")
    parser.add_argument("--receive-buffer", type=int, default=0)
    parser.add_argument("--extra", action="append", default=[])
    args = parser.parse_args()
    if args.disk >= 0 and (args.rate or args.upload_rate):
        parser.error("--disk does not go with a rate limit")

    free = [args.disk]  # bytes the disk still takes, shared by every upload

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

    class TestFS(AbstractedFS):
        def open(self, filename, mode):
            file = super().open(filename, mode)
            if args.disk >= 0 and ("w" in mode or "a" in mode):
                return FillingFile(file)
            return file

        def format_list(self, basedir, listing, ignore_err=True):
            yield from super().format_list(basedir, listing, ignore_err)
            for name in args.extra:
                line = "-rw-r--r--   1 owner    group          10 Jan 01 00:00 %s\r\n" % name
                yield line.encode("utf8")

    class FullDiskDTPHandler(DTPHandler):
        def handle_error(self):
            try:
                raise
            except _FileReadWriteError as err:
                cause = err.args[0] if err.args else err  # the write's own OSError
                if getattr(cause, "errno", None) != errno.ENOSPC:
                    return super().handle_error()
                text = ("Insufficient storage space" if args.full_reply == "452"
                        else "Exceeded storage allocation")
                self._resp = ("%s %s; transfer aborted." % (args.full_reply, text), logger.warning)
                self.close()
            except Exception:
                return super().handle_error()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = TestFS
    if args.disk >= 0:
        handler.dtp_handler = FullDiskDTPHandler
        handler.use_sendfile = False  # the filling file must see every write
    elif args.rate or args.upload_rate:
        ThrottledDTPHandler.read_limit = args.upload_rate or args.rate
        ThrottledDTPHandler.write_limit = args.rate
        handler.dtp_handler = ThrottledDTPHandler
        handler.use_sendfile = False  # sendfile would bypass the throttle

    if args.receive_buffer > 0:
        base = handler.dtp_handler

        class SmallBufferDTPHandler(base):
            def __init__(self, sock, cmd_channel):
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, args.receive_buffer)
                super().__init__(sock, cmd_channel)

        handler.dtp_handler = SmallBufferDTPHandler

    server = FTPServer(("127.0.0.1", 0), handler)
    with open(args.port_file + ".tmp", "w") as out:
        out.write(str(server.socket.getsockname()[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
