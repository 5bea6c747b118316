#!/usr/bin/python3
"""The terminal's FTP server for the log tests: pyftpdlib serving a folder, with two knobs.

--rate N      sends file data at about N bytes per second (a slow terminal, so that a test can
              act while a download runs)
--extra NAME  adds a plain-file line with that name to every folder listing (a hostile
              terminal); may be given several times
"""

import argparse

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="admin")
    parser.add_argument("--password", required=True)
    parser.add_argument("--rate", type=int, default=0)
    parser.add_argument("--extra", action="append", default=[])
    args = parser.parse_args()

    extra = args.extra

    class HostileFS(AbstractedFS):
        def format_list(self, basedir, listing, ignore_err=True):
            for line in super().format_list(basedir, listing, ignore_err):
                yield line
            for name in extra:
                yield ("-rw-r--r--   1 owner    group          10 Jan 01 00:00 %s\r\n" % name).encode("utf8")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = HostileFS
    if args.rate > 0:
        dtp = ThrottledDTPHandler
        dtp.read_limit = args.rate
        dtp.write_limit = args.rate
        handler.dtp_handler = dtp
        handler.use_sendfile = False  # sendfile would bypass the throttle
    server = FTPServer(("127.0.0.1", args.port), handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
