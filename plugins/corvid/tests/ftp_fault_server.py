#!/usr/bin/python3
# An FTP server on loopback for the client's tests, with one scripted fault.
#   ftp_fault_server.py PORT ROOT MODE
# MODE: plain | macb502 (MACB answers 502) | split (every reply in two pieces, apart in time)
#       | together (the 150 of a transfer goes out in one segment with its 226)
#       | abort (a download stops half-way: 426, then the control connection closes)
#       | stall (a download sends nothing and never ends)
# The user "carol" with password "pw" and anonymous logins reach ROOT, with every right.
import logging
import sys
import time
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

warnings.filterwarnings("ignore")
logging.basicConfig(level=logging.ERROR)
port, root, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]


class Handler(FTPHandler):
    held = None

    def respond(self, resp, logfun=None):
        if mode == "split":
            line = (resp + "\r\n").encode("latin-1")
            self.socket.sendall(line[:2])
            time.sleep(0.05)
            self.socket.sendall(line[2:])
            return
        if mode == "together" and resp.startswith("150"):
            self.held = resp
            return
        if self.held is not None:
            resp, self.held = self.held + "\r\n" + resp, None
        FTPHandler.respond(self, resp)

    def ftp_MACB(self, line):
        if mode == "macb502":
            self.respond("502 MACB not implemented.")
        else:
            self.respond('500 Command "MACB" not understood.')

    def ftp_RETR(self, file):
        if mode not in ("abort", "stall"):
            return FTPHandler.ftp_RETR(self, file)
        self.respond("150 Here it comes.")
        if mode == "abort":
            with open(file, "rb") as f:
                data = f.read()
            self.data_channel.push(data[: len(data) // 2])
            self.data_channel.close_when_done()
            self.respond("426 Connection closed; transfer aborted.")
            self.close_when_done()


Handler.proto_cmds = dict(FTPHandler.proto_cmds)
Handler.proto_cmds["MACB"] = dict(perm=None, auth=True, arg=None, help="Syntax: MACB [E | D]")

authorizer = DummyAuthorizer()
authorizer.add_user("carol", "pw", root, perm="elradfmwMT")
authorizer.add_anonymous(root, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.permit_foreign_addresses = False
server = FTPServer(("127.0.0.1", port), Handler)
server.serve_forever()
