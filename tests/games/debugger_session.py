"""A debugger's session beside a game test, as the authoring tool's debugger
holds one: it attaches to the game's debugger port on 127.0.0.1, logs in,
asks for an update and the game structure, lets the game run (the game waits
for it before its first room) and leaves.

    debugger_session.py PORT LOG

Each step is written to LOG; the exit code is 0 when every step was answered.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "debugger"))
import debugger_wire  # noqa: E402
from debugger_wire import GREETING, LOGIN, MAGIC, request  # noqa: E402

PORT, LOG = int(sys.argv[1]), sys.argv[2]

log = open(LOG, "w")


def say(text):
    log.write(text + "\n")
    log.flush()


def recv_exactly(sock, n):
    # A game under the sanitizers on a busy machine may take its time.
    return debugger_wire.recv_exactly(sock, n, timeout=60.0)


def reply(sock):
    header = recv_exactly(sock, 12)
    if len(header) < 12:
        return None
    magic, size, command = struct.unpack("<III", header)
    if magic != MAGIC or size < 12:
        return None
    body = recv_exactly(sock, size - 12)
    return command if len(body) == size - 12 else None


def connect():
    # The game listens once its start-up has read the game file.
    return debugger_wire.connect(PORT, wait=120, timeout=10)


def main():
    sock = connect()
    if recv_exactly(sock, len(GREETING)) != GREETING:
        say("no greeting")
        return 1
    sock.sendall(LOGIN)
    if len(recv_exactly(sock, 12)) != 12:
        say("the login was not answered")
        return 1
    say("logged in")
    sock.sendall(request(1, struct.pack("<Ii", 7, 0)))
    if reply(sock) != 1:
        say("no update")
        return 1
    sock.sendall(request(2))
    if reply(sock) != 2:
        say("no game structure")
        return 1
    say("read the game")
    sock.sendall(request(4))
    say("resumed")
    sock.close()
    say("left")
    return 0


sys.exit(main())
