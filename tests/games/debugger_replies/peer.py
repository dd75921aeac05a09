"""The debugger beside the game: a pixels request whose reply would be far
past the bound of one reply, then steps from an error's box.

    peer.py WORK
"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "debugger"))
import debugger_wire  # noqa: E402
from debugger_wire import GLOBAL, Reader, check, failures, login, reply, request, variable  # noqa: E402

WORK = sys.argv[1]
PORT = 6533
# The most one reply may hold.
REPLY_MOST = 32 * 1024 * 1024


def runner_pid():
    """The game's process, found by its game folder on its command line."""
    game = os.path.join(WORK, "game").encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            words = open("/proc/%s/cmdline" % entry, "rb").read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(words[0]) == b"tessarine" and game in words:
            return int(entry)
    return None


def peak_kb(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def whole_reply(sock):
    """A reply of any size, read into one growing buffer."""
    sock.settimeout(120)
    header = debugger_wire.recv_exactly(sock, 12, 120)
    magic, size, command = struct.unpack("<III", header)
    body = bytearray(size - 12)
    view, at = memoryview(body), 0
    while at < len(body):
        n = sock.recv_into(view[at:])
        if n == 0:
            break
        at += n
    return command, bytes(body[:at])


def pixels(sock, entries):
    """Command 17: per entry (texture, surface, width, height, bytes) or None."""
    sock.sendall(request(17, struct.pack("<i", len(entries)) + b"".join(struct.pack("<II", i, k) for i, k in entries)))
    command, body = whole_reply(sock)
    r = Reader(body)
    check(command == 17, "17 answers as 17")
    out = []
    for _ in range(r.u32()):
        texture = r.s32()
        if texture == -1:
            out.append(None)
            continue
        surface, width, height, size = r.s32(), r.u32(), r.u32(), r.u32()
        r.at += size
        out.append((texture, surface, width, height, size))
    return out, 12 + len(body)


def set_switch(sock, value):
    sock.sendall(request(16, struct.pack("<IIIII", 0, 0, 0, 0, 0) + struct.pack("<d", value)))
    check(reply(sock) == (16, struct.pack("<I", 1)), "16 stores the switch")


def state(sock):
    """The VM state: (paused, code, position, pending message)."""
    sock.sendall(request(10, struct.pack("<i", 0)))
    command, body = reply(sock)
    r = Reader(body)
    if r.u32() != 1:
        return False, None, None, ""
    r.u32(), r.u64()
    code = r.u64()
    position = None
    if code != 0xFFFFFFFFFFFFFFFF:
        position = r.u32()
        r.u32(), r.u32(), r.u32(), r.u32(), r.u32()
    r.u32()
    r.string()
    for _ in range(6):
        r.u32()
    r.u32(), r.u32(), r.u32()
    return True, code, position, r.string()


def stopped(sock):
    """The place the game stops at next, within ten seconds, or None."""
    deadline = time.time() + 10
    while time.time() < deadline:
        paused, code, position, _ = state(sock)
        if paused and code != 0xFFFFFFFFFFFFFFFF:
            return code, position
        time.sleep(0.05)
    return None


def bounded_reply(sock):
    pid = runner_pid()
    check(pid is not None, "the game's process is found")
    # The surface of 128 x 128 among the first ids.
    probe, _ = pixels(sock, [(i, 0) for i in range(8)])
    ids = [i for i, p in enumerate(probe) if p is not None and p[2:4] == (128, 128)]
    check(len(ids) == 1, "one surface of 128 x 128: %r" % (probe,))
    if not ids or pid is None:
        return
    before = peak_kb(pid)
    # 3000 copies would be 196 MB of pixels: the reply stops at its bound,
    # the rest of the copies answered as pixels that cannot be read.
    copies = 3000
    got, size = pixels(sock, [(ids[0], 0)] * copies)
    whole = [p for p in got if p is not None]
    check(len(got) == copies, "the reply answers every copy: %d" % len(got))
    # The whole copies stay within the bound; each refused one adds 4 bytes.
    check(size <= REPLY_MOST + 4 * copies, "the reply holds at most %d bytes: %d" % (REPLY_MOST, size))
    check(len(whole) * 65536 > REPLY_MOST - 2 * 65536, "the reply is filled up to its bound: %d copies" % len(whole))
    check(all(p is not None for p in got[:len(whole)]) and all(p is None for p in got[len(whole):]),
          "the copies past the bound come last")
    grew = (peak_kb(pid) - before) // 1024
    print("a request for %d copies raised the peak by %d MB" % (copies, grew))
    check(grew < 320, "the peak memory grew by %d MB" % grew)
    # The link serves on.
    again, _ = pixels(sock, [(ids[0], 0)])
    check(again[0] is not None and again[0][4] == 65536, "a small request after it is answered whole")


def steps_from_box(sock):
    set_switch(sock, 1.0)
    message, deadline = "", time.time() + 10
    box = None
    while time.time() < deadline and "box for the debugger" not in message:
        paused, code, position, text = state(sock)
        message += text
        box = (code, position)
        time.sleep(0.05)
    check("box for the debugger" in message, "the error's box reaches the debugger: %r" % message)
    # Step into, step over, step into: each stops further on.
    places = [box]
    for kind in (0, 1, 0):
        # A debugger reads its watches at every stop.
        variable(sock, b"n", GLOBAL)
        sock.sendall(request(6, struct.pack("<I", kind)))
        time.sleep(0.2)
        places.append(stopped(sock))
    print("stops: %r" % places)
    check(None not in places, "every step stops the game again")
    if None not in places:
        check(all(p[0] == places[0][0] for p in places), "the steps stay in the step event")
        offsets = [p[1] for p in places]
        check(offsets == sorted(set(offsets)), "each step stops further on: %r" % offsets)
    sock.sendall(request(4))
    counted = variable(sock, b"n", GLOBAL)
    time.sleep(0.5)
    check(variable(sock, b"n", GLOBAL) > counted, "the game runs on after the resume")


def main():
    sock = login(PORT, wait=120)
    check(sock is not None, "the debugger logs in")
    if sock is None:
        return 1
    sock.sendall(request(4))
    time.sleep(0.5)
    steps_from_box(sock)
    bounded_reply(sock)
    set_switch(sock, 2.0)
    sock.close()
    return 1 if failures else 0


sys.exit(main())
