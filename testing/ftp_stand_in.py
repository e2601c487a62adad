#!/usr/bin/python3
"""The tests' FTP server: pyftpdlib on 127.0.0.1, on the port --port N when it is free or else one
the system picks, serving one folder read-only to anonymous users and with full rights to the
user --user NAME:PASSWORD, if given.

It prints "PORT <n>" once it listens, then one line per event so the test fixture can follow:
  "CMD <command line>"   every command received (the PASS argument masked),
  "HELD <bytes>"         a download reached its hold point and waits for "release",
  "CUT <bytes>"          a download was cut after that many bytes,
  "SENT <bytes>"         a download was handed whole to the connection,
  "OK <line>"            a control line from standard input was applied.

Control lines on standard input (applied in order, each acknowledged with "OK"):
  cut <n> | cut off      cut every following download after n bytes (426 on the control line)
  hold <n> | hold off    stop every following download after n bytes until "release"
  release                let held downloads go on (and the next ones run unheld)
  size on | size off     answer SIZE, or refuse it (502) so that no size is announced
  login on | login off   accept logins, or refuse every one (530)
  slow <bytes/s> | slow off   throttle downloads and uploads
  mute <VERB> | mute off      take that command (printed as CMD) and never answer it
  sync                   nothing but the acknowledgement (all earlier lines are out)
End of standard input stops the server.
"""

import argparse
import logging
import sys
import threading

# The server speaks plain FTP only: pyftpdlib's TLS handlers are not loaded, whose OpenSSL
# bindings took about half of the server's start (and the sandbox waits for it).
sys.modules["OpenSSL"] = None

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

state = {
    "cut": None,
    "hold": None,
    "released": threading.Event(),
    "size": True,
    "login": True,
    "slow": 0,
    "mute": None,
}
out_lock = threading.Lock()


def say(line):
    with out_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class StandInAuthorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if not state["login"]:
            raise AuthenticationFailed("Login refused by the test server.")
        return super().validate_authentication(username, password, handler)


class StandInDTPHandler(DTPHandler):
    """Sends through send() (no sendfile), so that every byte passes the cut, hold and slow
    checks below; an upload is read through recv(), which the slow check throttles too."""

    def __init__(self, sock, cmd_channel):
        super().__init__(sock, cmd_channel)
        self._cut_at = state["cut"]
        self._hold_at = None if state["released"].is_set() else state["hold"]
        self._held_reported = False
        self._waiting = None

    def use_sendfile(self):
        return False

    def _resume_later(self, delay):
        def again():
            self._waiting = None
            if self._closed:
                return
            if self._hold_at is not None and state["released"].is_set():
                self._hold_at = None
            self.add_channel(events=self.ioloop.READ if self.receive else self.ioloop.WRITE)

        self.del_channel()
        self._waiting = self.ioloop.call_later(delay, again, _errback=self.handle_error)

    def send(self, data):
        if self.receive:
            return super().send(data)
        sent_so_far = self.tot_bytes_sent
        if self._hold_at is not None and state["released"].is_set():
            self._hold_at = None
        limit = len(data)
        if self._cut_at is not None:
            limit = min(limit, self._cut_at - sent_so_far)
        if self._hold_at is not None:
            limit = min(limit, self._hold_at - sent_so_far)
        if state["slow"]:
            limit = min(limit, max(1, state["slow"] // 20))
        if limit <= 0:
            if self._cut_at is not None and sent_so_far >= self._cut_at:
                say("CUT %d" % sent_so_far)
                self._resp = ("426 Transfer cut by the test server.", logging.debug)
                self.close()
                return 0
            if not self._held_reported:
                self._held_reported = True
                say("HELD %d" % sent_so_far)
            self._resume_later(0.005)
            return 0
        sent = super().send(data[:limit])
        if state["slow"] and sent > 0:
            self._resume_later(sent / float(state["slow"]))
        return sent

    def recv(self, buffer_size):
        if not (self.receive and state["slow"]):
            return super().recv(buffer_size)
        data = super().recv(min(buffer_size, max(1, state["slow"] // 20)))
        if data and not self._closed:
            self._resume_later(len(data) / float(state["slow"]))
        return data

    def close(self):
        if self._waiting is not None and not self._waiting.cancelled:
            self._waiting.cancel()
        if not self._closed and not self.receive and self.transfer_finished:
            say("SENT %d" % self.tot_bytes_sent)
        super().close()


class StandInHandler(FTPHandler):
    dtp_handler = StandInDTPHandler
    banner = "Pelmar test FTP server ready."

    def pre_process_command(self, line, cmd, arg):
        shown = "PASS ****" if cmd == "PASS" else line
        say("CMD " + shown)
        if state["mute"] is not None and cmd == state["mute"]:
            return
        return super().pre_process_command(line, cmd, arg)

    def ftp_SIZE(self, path):
        if not state["size"]:
            self.respond("502 SIZE not implemented here.")
            return
        return super().ftp_SIZE(path)


def apply(line):
    words = line.split()
    if not words:
        return
    what, value = words[0], (words[1] if len(words) > 1 else "")
    if what == "cut":
        state["cut"] = None if value == "off" else int(value)
    elif what == "hold":
        state["hold"] = None if value == "off" else int(value)
        state["released"].clear()
    elif what == "release":
        state["released"].set()
    elif what == "size":
        state["size"] = value == "on"
    elif what == "login":
        state["login"] = value == "on"
    elif what == "mute":
        state["mute"] = None if value == "off" else value.upper()
    elif what == "slow":
        state["slow"] = 0 if value == "off" else int(value)
    say("OK " + line)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default=None)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    logging.basicConfig(level=logging.CRITICAL)
    authorizer = StandInAuthorizer()
    authorizer.add_anonymous(args.root, perm="elr")
    if args.user:
        name, _, password = args.user.partition(":")
        authorizer.add_user(name, password, args.root, perm="elradfmwMT")
    StandInHandler.authorizer = authorizer
    StandInHandler.passive_ports = None
    StandInHandler.auth_failed_timeout = 0
    StandInHandler.permit_foreign_addresses = False

    # The port asked for when it is free (a server started again keeps its address), or else
    # one the system picks.
    try:
        server = FTPServer(("127.0.0.1", args.port), StandInHandler)
    except OSError:
        server = FTPServer(("127.0.0.1", 0), StandInHandler)
    say("PORT %d" % server.address[1])

    stop = threading.Event()

    def control():
        for line in sys.stdin:
            apply(line.strip())
        stop.set()

    threading.Thread(target=control, daemon=True).start()
    while not stop.is_set():
        server.serve_forever(timeout=0.05, blocking=False, handle_exit=False)
    server.close_all()


if __name__ == "__main__":
    main()
