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
--no-data            a terminal whose data connections never come up: a passive data port
                     that never takes the connection (its queue is full, so the client's
                     connect hangs), and a PORT/EPRT that is answered but never connected
--stall-after N      every data connection stops moving after N bytes each way and stays open;
                     the log says "stalled" when one stops
--hold-after N --release FILE
                     after N STOR commands, the next PASV/EPSV is answered only once FILE
                     exists (a terminal paused between two files); the log says "holding"
                     when it starts to wait
--late-confirm S     the reply that confirms a stored or sent file (226 after STOR or RETR) goes
                     out S seconds late (a terminal that checks a whole package first); the log
                     says "confirming late" when the wait starts
--banner TEXT        the greeting after "220" (a hostile terminal's text for the client's log)
--late-delete S      a DELE is carried out and answered S seconds late (a busy terminal), unless
                     the client has left by then; the log says "deleting late" when the wait
                     starts and "late delete answered" once it is done
Every STOR is logged as "STOR received <path>" when it arrives.
"""

import argparse
import errno
import os
import socket

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import (DTPHandler, FTPHandler, PassiveDTP, ThrottledDTPHandler,
                                _FileReadWriteError)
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
    parser.add_argument("--no-data", action="store_true")
    parser.add_argument("--stall-after", type=int, default=-1)
    parser.add_argument("--hold-after", type=int, default=-1)
    parser.add_argument("--release", default="")
    parser.add_argument("--late-confirm", type=float, default=0)
    parser.add_argument("--banner", default="")
    parser.add_argument("--late-delete", type=float, default=0)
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
    if args.banner:
        handler.banner = args.banner
    if args.disk >= 0:
        handler.dtp_handler = FullDiskDTPHandler
        handler.use_sendfile = False  # the filling file must see every write
    elif args.rate or args.upload_rate:
        ThrottledDTPHandler.read_limit = args.upload_rate or args.rate
        ThrottledDTPHandler.write_limit = args.rate
        handler.dtp_handler = ThrottledDTPHandler
        handler.use_sendfile = False  # sendfile would bypass the throttle

    if args.stall_after >= 0:
        base = handler.dtp_handler
        handler.use_sendfile = False  # every sent byte must pass send()

        class StallingDTPHandler(base):
            stalled = False

            def _stall(self):
                if not self.stalled:
                    self.stalled = True
                    self.del_channel()  # never polled again: no byte moves, nothing closes
                    self.cmd_channel.log("stalled")

            def recv(self, buffer_size):
                chunk = super().recv(buffer_size)
                if self.tot_bytes_received + len(chunk) >= args.stall_after:
                    self._stall()
                return chunk

            def send(self, data):
                room = args.stall_after - self.tot_bytes_sent
                if room <= 0:
                    self._stall()
                    return 0
                return super().send(data[:room])

        handler.dtp_handler = StallingDTPHandler

    if args.no_data:
        class NoDataPassiveDTP(PassiveDTP):
            timeout = None

            def listen(self, num):
                # A queue of one, filled by a connection of our own: the client's connection
                # attempts are dropped by the kernel and never accepted.
                self.socket.listen(0)
                self._filler = socket.create_connection(self.socket.getsockname())
                self.del_channel()

        class NoDataActiveDTP:
            def __init__(self, ip, port, cmd_channel):
                cmd_channel.respond("200 Active data connection established.")

            def close(self):
                pass

            def connected(self):
                return False

        handler.passive_dtp = NoDataPassiveDTP
        handler.active_dtp = NoDataActiveDTP

    stores = [0]  # STOR commands received, by every session
    base_handler = handler

    class RecordingHandler(base_handler):
        def ftp_STOR(self, file, mode="w"):
            stores[0] += 1
            self.log("STOR received %s" % file)
            return super().ftp_STOR(file, mode)

        def _held(self):
            return (args.hold_after >= 0 and stores[0] >= args.hold_after
                    and not os.path.exists(args.release))

        def _passive(self, original, line):
            if not self._held():
                return original(self, line)
            self.log("holding")

            def poll():
                if self._held():
                    self.ioloop.call_later(0.02, poll)
                else:
                    original(self, line)

            self.ioloop.call_later(0.02, poll)

        def ftp_DELE(self, path):
            if args.late_delete <= 0:
                return super().ftp_DELE(path)
            self.log("deleting late")

            def answer():
                if self._closed or self._closing:
                    return
                base_handler.ftp_DELE(self, path)
                self.log("late delete answered")

            self.ioloop.call_later(args.late_delete, answer)

        def ftp_PASV(self, line):
            return self._passive(base_handler.ftp_PASV, line)

        def ftp_EPSV(self, line):
            return self._passive(base_handler.ftp_EPSV, line)

    handler = RecordingHandler

    if args.late_confirm > 0:
        base = handler.dtp_handler

        class LateConfirmDTPHandler(base):
            held = False

            def close(self):
                if (self.held or self._closed or self.cmd not in ("STOR", "RETR")
                        or not self._resp or not self._resp[0].startswith("226")):
                    return super().close()
                # The data connection ends (a download sees its end of file), the file stands
                # whole, and only the reply that confirms it waits.
                self.held = True
                self.del_channel()
                try:
                    self.socket.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                self.cmd_channel.log("confirming late")
                self.ioloop.call_later(args.late_confirm, self.close)

        handler.dtp_handler = LateConfirmDTPHandler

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
