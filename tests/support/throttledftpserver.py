# An FTP server like "python3 -m pyftpdlib -w" whose data connections move at most RATE bytes a
# second each way, so that tests can act while a transfer is still running.
# Usage: throttledftpserver.py HOST PORT USER PASSWORD ROOT RATE
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

host, port, user, password, root, rate = sys.argv[1:7]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
ThrottledDTPHandler.read_limit = int(rate)
ThrottledDTPHandler.write_limit = int(rate)
FTPHandler.authorizer = authorizer
FTPHandler.dtp_handler = ThrottledDTPHandler
FTPServer((host, int(port)), FTPHandler).serve_forever()
