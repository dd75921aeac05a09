"""Seventy peers, one after the other, log into the game's framed server (for
at most 4 clients) and send a packet header that announces 4 GiB; each waits
until the server has closed its connection. Then one more peer logs in and
sends the packet "hello". Every login must be answered (a full server would
send "TQ:BYE" in place of its greeting).

    peer.py WORK_DIR
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "debugger"))
from debugger_wire import GREETING, LOGIN, connect, recv_exactly  # noqa: E402

PORT = 6531
PACKET_MAGIC = 0xDEADC0DE


def log_in(number):
    # The game listens once its start-up has read the game file.
    sock = connect(PORT, wait=120, timeout=10)
    greeting = recv_exactly(sock, len(GREETING), timeout=30.0)
    if greeting != GREETING:
        sys.exit("peer %d: no greeting but %r" % (number, greeting))
    sock.sendall(LOGIN)
    if len(recv_exactly(sock, 12, timeout=30.0)) != 12:
        sys.exit("peer %d: the login was not answered" % number)
    return sock


for number in range(70):
    sock = log_in(number)
    sock.sendall(struct.pack("<III", PACKET_MAGIC, 12, 0xFFFFFFFF))
    # The refusal closes the connection: the read ends without bytes.
    rest = recv_exactly(sock, 1, timeout=30.0)
    if rest:
        sys.exit("peer %d: %r after the refused header" % (number, rest))
    sock.close()
sock = log_in(70)
sock.sendall(struct.pack("<III", PACKET_MAGIC, 12, 5) + b"hello")
# The game ends once it has the packet.
recv_exactly(sock, 1, timeout=60.0)
sock.close()
print("70 peers refused, the last one heard")
