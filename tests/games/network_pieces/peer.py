"""Peers that cut the stream anywhere: two clients of the game's framed server
(port 47381) and a server (port 47382) that the game connects to. Every
greeting, login block, reply block, header and payload goes a byte at a time,
or in one write with the next packet, or split inside its header. Each packet
carries a 40-byte payload that names it; the game prints each one it gets.

    peer.py WORK_DIR
"""
import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "debugger"))
from debugger_wire import GREETING, LOGIN, connect, recv_exactly  # noqa: E402

GAME_PORT = 47381
PEER_PORT = 47382
REPLY = struct.pack("<III", 0x54515259, 0x00010001, 12)
failures = []


def packet(name):
    payload = (name + ":" + "abcdefghijklmnopqrstuvwxyz0123456789ABCDEF")[:40].encode()
    return struct.pack("<III", 0xDEADC0DE, 12, len(payload)) + payload


def bytewise(sock, data):
    for i in range(len(data)):
        sock.sendall(data[i:i + 1])
        time.sleep(0.003)


def nodelay(sock):
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


def wait_closed(sock, who):
    # The game closes its sockets when it ends, having got every packet.
    if recv_exactly(sock, 1, timeout=30.0):
        failures.append(who + ": bytes from the game")
    sock.close()


def client_x():
    sock = nodelay(connect(GAME_PORT, wait=60, timeout=10))
    if recv_exactly(sock, len(GREETING), timeout=30.0) != GREETING:
        failures.append("x: no greeting")
        return
    bytewise(sock, LOGIN)
    recv_exactly(sock, 12, timeout=30.0)
    bytewise(sock, packet("x1"))
    sock.sendall(packet("x2") + packet("x3"))
    time.sleep(0.02)
    x4 = packet("x4")
    for piece in (x4[:5], x4[5:12], x4[12:30], x4[30:]):
        sock.sendall(piece)
        time.sleep(0.02)
    wait_closed(sock, "x")


def client_y():
    sock = nodelay(connect(GAME_PORT, wait=60, timeout=10))
    if recv_exactly(sock, len(GREETING), timeout=30.0) != GREETING:
        failures.append("y: no greeting")
        return
    # The login block and the first packet in one write; the login in two
    # reads for the game is client x's case.
    sock.sendall(LOGIN + packet("y1"))
    recv_exactly(sock, 12, timeout=30.0)
    y3 = packet("y3")
    sock.sendall(packet("y2") + y3[:7])
    time.sleep(0.02)
    sock.sendall(y3[7:])
    wait_closed(sock, "y")


def server_z(listener):
    deadline = time.time() + 40
    while time.time() < deadline:
        conn, _ = listener.accept()
        nodelay(conn)
        try:
            bytewise(conn, GREETING)
            if recv_exactly(conn, 16, timeout=10.0) != LOGIN:
                conn.close()
                continue
            bytewise(conn, REPLY[:11])
            # The reply's last byte and a whole packet in one write.
            conn.sendall(REPLY[11:] + packet("z1"))
            time.sleep(0.02)
            bytewise(conn, packet("z2"))
            conn.sendall(packet("z3") + packet("z4"))
        except OSError:
            conn.close()
            continue
        wait_closed(conn, "z")
        return
    failures.append("z: the game never logged in")


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", PEER_PORT))
listener.listen(4)
listener.settimeout(40)


def run(role, *args):
    try:
        role(*args)
    except OSError as e:
        failures.append("%s: %s" % (role.__name__, e))


threads = [threading.Thread(target=run, args=(role,)) for role in (client_x, client_y)]
threads.append(threading.Thread(target=run, args=(server_z, listener)))
for t in threads:
    t.start()
for t in threads:
    t.join()
listener.close()
if failures:
    sys.exit("; ".join(failures))
print("every packet sent")
