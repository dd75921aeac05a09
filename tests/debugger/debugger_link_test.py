"""A debugger attached to a headless game over 127.0.0.1, as the authoring
tool's debugger attaches: the greeting, a refused second debugger, a failed
and a good login, then commands and their replies, a breakpoint and a step,
and a refused packet header that lets the next debugger in.
Both runs end with exit code 0 and give back all the runner's memory: the
first with its debugger still attached, the second after its debuggers left.

    debugger_link_test.py PACKER RUNNER PROJECT_DIR WORK_DIR
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

import debugger_wire
from debugger_wire import LOGIN, MAGIC, recv_exactly, request

PACK, RUNNER, PROJECT, WORK = sys.argv[1:5]
PORT = 6502
# The step event's three lines; instruction offsets come from its bytecode.
STEP_SOURCE = b"a = 1;\nb = 2;\nc = 3;\n"
OPERAND_SIZES = [8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0]

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


def connect():
    return debugger_wire.connect(PORT)


def reply(sock):
    header = recv_exactly(sock, 12)
    magic, size, command = struct.unpack("<III", header)
    assert magic == MAGIC, "reply magic %x" % magic
    return command, recv_exactly(sock, size - 12)


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def u32(self):
        v = struct.unpack_from("<I", self.data, self.at)[0]
        self.at += 4
        return v

    def u64(self):
        v = struct.unpack_from("<Q", self.data, self.at)[0]
        self.at += 8
        return v

    def string(self):
        n = self.u32()
        text = self.data[self.at:self.at + n - 1]
        self.at += n
        return text.decode("utf-8", "replace")

    def bytes(self):
        n = self.u32()
        b = self.data[self.at:self.at + n]
        self.at += (n + 3) & ~3
        return b


def instruction_starts(code):
    starts, at = [], 0
    while at < len(code):
        starts.append(at)
        word = struct.unpack_from("<I", code, at)[0]
        at += 4 + (OPERAND_SIZES[(word >> 16) & 15] if (word >> 24) & 0x40 else 0)
    return starts


def kvdebug(line_starts, units):
    """A debug-information file giving every code entry below `units` the step
    event's source text and a line table whose lines start at line_starts."""
    # SCPT: count, one offset per entry, then the record: the text's offset
    # and the text. Offsets count from the file's first byte.
    record_at = 16 + 4 + 4 * units
    scpt = struct.pack("<I", units) + struct.pack("<I", record_at) * units
    scpt += struct.pack("<I", record_at + 4) + STEP_SOURCE + b"\0"
    scpt += b"\0" * ((4 - len(scpt) % 4) % 4)
    chunk1 = b"SCPT" + struct.pack("<I", len(scpt)) + scpt
    # DBGI: one line table (u32 word count, then code and source positions).
    positions = [0, STEP_SOURCE.index(b"b"), STEP_SOURCE.index(b"c")]
    entries = b"".join(struct.pack("<ii", start, pos) for start, pos in zip(line_starts, positions))
    record = 8 + len(chunk1) + 8 + 4 + 4 * units
    dbgi = struct.pack("<I", units) + struct.pack("<I", record) * units
    dbgi += struct.pack("<I", len(entries) // 4) + entries
    chunk2 = b"DBGI" + struct.pack("<I", len(dbgi)) + dbgi
    inner = chunk1 + chunk2
    return b"FORM" + struct.pack("<I", len(inner)) + inner


def play(with_debug_file):
    game = os.path.join(WORK, "game")
    if with_debug_file is not None:
        with open(os.path.join(game, "game.kvdebug"), "wb") as f:
            f.write(with_debug_file)
    console = os.path.join(WORK, "console.txt")
    return subprocess.Popen([RUNNER, "--headless", "--game", game, "--local", os.path.join(WORK, "local"),
                             "--frames", "3000", "--console", console],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), console


def structure(sock):
    sock.sendall(request(2))
    command, body = reply(sock)
    check(command == 2, "game structure answers as command 2")
    r = Reader(body)
    check(body[:4] == bytes([0x5F, 0x52, 0x45, 0x56]), "VER_ tag bytes 5F 52 45 56, got %r" % body[:4])
    r.u32()
    check((r.u32(), r.u32()) == (4, 7), "VER_ carries 4 and 7")
    check(r.u32() == 0x434F4445, "CODE section follows")
    units = {}
    for _ in range(r.u32()):
        index, name, code = r.u32(), r.string(), r.bytes()
        units[name] = (index, code)
    check(r.u32() == 0x4F424A5F, "OBJ_ section follows")
    step_id = None
    for _ in range(r.u32()):
        r.u32(); r.u32(); r.u32(); r.u32(); r.u32(); r.u32()
        r.string()
        for kind in range(11):
            for _ in range(r.u32()):
                subtype, index, ident, name = r.u32(), r.u32(), r.u64(), r.string()
                if kind == 3:
                    step_id = (ident, index, name)
    return units, step_id


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(os.path.join(WORK, "game"))
    os.makedirs(os.path.join(WORK, "local"))
    subprocess.run([PACK, os.path.join(PROJECT, "game"), "-o", os.path.join(WORK, "game", "game.win")], check=True)
    with open(os.path.join(WORK, "game", "options.ini"), "w") as f:
        f.write("[WinPhone]\nNewDebugger=1\n")

    # A first run only reads the step event's bytecode, for its line table.
    # The game ends with its debugger still attached.
    runner, console = play(None)
    sock = None
    try:
        sock = connect()
        recv_exactly(sock, 18)
        sock.sendall(LOGIN)
        recv_exactly(sock, 12)
        units, step = structure(sock)
    finally:
        runner.terminate()
        runner.wait(timeout=30)
        if sock is not None:
            sock.close()
    ended_cleanly(runner, console, "a debugger attached at the end")
    check(step is not None, "the structure lists the step event")
    step_code = units[step[2]][1]
    starts = instruction_starts(step_code)
    # Two instructions a line: push, pop.
    line_starts = [starts[0], starts[2], starts[4]]

    runner, console = play(kvdebug(line_starts, len(units)))
    try:
        first = connect()
        check(recv_exactly(first, 18) == b"TQ:SERVER:HELLO:1\0", "a peer gets the 18-byte greeting")
        first.sendall(b"\x01" * 16)  # not a login
        check(recv_exactly(first, 1, timeout=10) == b"", "a bad login is closed")
        first.close()

        peer = connect()
        check(recv_exactly(peer, 18) == b"TQ:SERVER:HELLO:1\0", "the second peer gets the greeting too")
        second = connect()
        check(recv_exactly(second, 6) == b"TQ:BYE", "a second debugger gets TQ:BYE")
        second.close()
        peer.sendall(LOGIN)
        check(len(recv_exactly(peer, 12)) == 12, "the login is answered")
        # Only the loopback address listens.
        ss = subprocess.run(["ss", "-ltnH"], capture_output=True, text=True)
        if ss.returncode == 0:
            listeners = [line.split()[3] for line in ss.stdout.splitlines() if line.split()[3].endswith(":6502")]
            check(listeners == ["127.0.0.1:6502"], "only 127.0.0.1 listens on 6502: %r" % listeners)

        peer.sendall(request(14))
        check(reply(peer) == (14, struct.pack("<I", 0xFFFFFFFF)), "14 answers 0xFFFFFFFF")
        peer.sendall(request(5))
        peer.sendall(request(14))
        check(reply(peer)[0] == 14, "5 gets no reply")

        units, step = structure(peer)
        step_ident = step[0]

        # Resume: the first room starts; then the buffer of 3000 bytes exists.
        peer.sendall(request(4))
        time.sleep(1.0)
        peer.sendall(request(15, struct.pack("<iiI", 1, 0, 5)))
        command, body = reply(peer)
        count, ident, size, kind, align, cursor, offset, length = struct.unpack_from("<IIIIIIII", body)
        check((command, count, size, offset, length, len(body)) == (15, 1, 3000, 2048, 952, 32 + 952),
              "15 for page 5 sends offset 2048 and length 952: %r" % ((command, count, size, offset, length),))

        # One reply for a batch of 1 and 10.
        peer.sendall(request(18, struct.pack("<iii", 2, 1, 10) + struct.pack("<Ii", 77, 0) + struct.pack("<i", 0)))
        command, body = reply(peer)
        r = Reader(body)
        check(command == 18 and r.u32() == 2 and r.u32() == 1, "the batch answers 2 bodies, update first")
        check(r.u32() == 0 and r.u32() == 77, "the update's paused flag and echo")

        # A breakpoint at the step event's first instruction stops the game there.
        peer.sendall(request(8, struct.pack("<IQI", 1, step_ident, 1)))
        position = wait_paused(peer)
        check(position == (step_ident, 0), "the breakpoint stops at its instruction: %r" % (position,))
        # Stepping into: the next line.
        peer.sendall(request(8, struct.pack("<IQI", 1, step_ident, 0)))
        peer.sendall(request(6, struct.pack("<I", 0)))
        time.sleep(0.3)
        position = wait_paused(peer)
        # The test reads the line after each instruction's word: the first
        # instruction after the breakpoint whose next word lies on line 2.
        want = min(s for s in starts if s > 0 and s + 4 >= line_starts[1])
        check(position is not None and position[0] == step_ident and position[1] == want,
              "a step stops before line 2: %r, expected offset %d" % (position, want))
        peer.sendall(request(4))
        # A header announcing a packet smaller than its header is refused:
        # the debugger is dropped as after a close, and the next one is let in.
        peer.sendall(struct.pack("<III", MAGIC, 44, 4))
        check(recv_exactly(peer, 1, timeout=10) == b"", "a refused header closes the connection")
        peer.close()
        again = connect()
        check(recv_exactly(again, 18) == b"TQ:SERVER:HELLO:1\0", "a debugger after a refused one is greeted")
        again.sendall(LOGIN)
        check(len(recv_exactly(again, 12)) == 12, "the debugger after a refused one logs in")
        again.close()
        time.sleep(0.5)
    finally:
        runner.terminate()
        runner.wait(timeout=30)
    ended_cleanly(runner, console, "debuggers that left")

    text = open(console, encoding="utf-8", errors="replace").read()
    for line in ["Start debug server\n", "Creating Debugger server port:6502\n",
                 "...Waiting for debugger to connect...\n", "ERROR: login failed\n", "Debugger connected\n",
                 "ProcessDebugPacket called with unknown command 5\n", "Debug_SendGameStructure: packet size",
                 "room started with buffer 0\n", "Debugger disconnected\n"]:
        check(line in text, "console has %r" % line)
    check(text.index("Debugger connected") < text.index("room started"), "the room starts after resume")

    if failures:
        print("---- console ----")
        print(text)
        sys.exit(1)


def ended_cleanly(runner, console, run):
    """The game, asked to end by SIGTERM, ends with exit code 143 (128 +
    SIGTERM) and its teardown gives back every block of the runner's memory
    (the debugger's sockets too)."""
    check(runner.returncode == 128 + signal.SIGTERM, "%s: the game ended with exit code %d" % (run, runner.returncode))
    text = open(console, encoding="utf-8", errors="replace").read()
    left = [line for line in text.splitlines() if line.startswith("tessarine: ") and "left" in line or
            line.startswith("tessarine:   ")]
    check("the teardown left" not in text, "%s: %s" % (run, "\n".join(left)))


def wait_paused(sock):
    deadline = time.time() + 10
    while time.time() < deadline:
        sock.sendall(request(10, struct.pack("<i", 0)))
        command, body = reply(sock)
        r = Reader(body)
        if r.u32() == 1:
            r.u32()
            r.u64()
            return r.u64(), r.u32()
        time.sleep(0.05)
    return None


main()
