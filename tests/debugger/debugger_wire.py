"""The debugger link's wire, as the tests' debuggers speak it: the packet
magic, the login packet, whole reads, requests and connecting to a game
that is still starting."""
import socket
import struct
import time

MAGIC = 0xBE11C0DE
GREETING = b"TQ:SERVER:HELLO:1\0"
LOGIN = struct.pack("<IIII", 0x54514C47, 0x00010001, 16, 0)


def recv_exactly(sock, n, timeout=10.0):
    """n bytes, or fewer when the peer closed or went quiet."""
    sock.settimeout(timeout)
    data = b""
    while len(data) < n:
        piece = sock.recv(n - len(data))
        if not piece:
            break
        data += piece
    return data


def request(command, body=b""):
    return struct.pack("<IIII", MAGIC, 44, 16 + len(body), command) + body


def connect(port, wait=30, timeout=5):
    """Connects to the game's debugger port, trying for wait seconds."""
    deadline = time.time() + wait
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=timeout)
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.1)
