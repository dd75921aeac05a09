"""The debugger link's wire, as the tests' debuggers speak it: the packet
magic, the login packet, whole reads, requests and replies, connecting to a
game that is still starting, the game-structure reply, and the
debug-information file that gives the tests' step event its three lines;
with the tests' shared checks (a failure list, a clean end of the game)."""
import os
import shutil
import signal
import socket
import subprocess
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


def login(port, wait=30):
    """A debugger logged in on the port: greeted, login sent, answered. A
    refusal (the game has not yet seen the last debugger go) is tried again
    for wait seconds; None when it lasts."""
    deadline = time.time() + wait
    while True:
        sock = connect(port)
        try:
            if recv_exactly(sock, 18) == GREETING:
                sock.sendall(LOGIN)
                recv_exactly(sock, 12)
                return sock
        except OSError:
            pass
        sock.close()
        if time.time() > deadline:
            return None
        time.sleep(0.2)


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


failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAIL: " + text)


def pack(packer, project, work):
    """Packs the project into work/game, with options that switch the
    debugger link on, and makes the empty local folder work/local."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "game"))
    os.makedirs(os.path.join(work, "local"))
    subprocess.run([packer, project, "-o", os.path.join(work, "game", "game.win")], check=True)
    with open(os.path.join(work, "game", "options.ini"), "w") as f:
        f.write("[WinPhone]\nNewDebugger=1\n")


def play(runner, work, with_debug_file, frames, extra=()):
    """Starts the packed game of work/game headless; the process and its
    console file."""
    game = os.path.join(work, "game")
    if with_debug_file is not None:
        with open(os.path.join(game, "game.kvdebug"), "wb") as f:
            f.write(with_debug_file)
    console = os.path.join(work, "console.txt")
    return subprocess.Popen([runner, "--headless", "--game", game, "--local", os.path.join(work, "local"),
                             "--frames", str(frames), "--console", console] + list(extra),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL), console


def structure(sock, scripts=None):
    """The code units by name and the step event (identifier, code index,
    name); scripts, when given, gets each script's name and identifier."""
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
    check(r.u32() == 0x53435254, "SCRT section follows")
    for _ in range(r.u32()):
        r.u32()
        ident, name = r.u64(), r.string()
        if scripts is not None:
            scripts[name] = ident
    return units, step_id


def ended_cleanly(runner, console, run):
    """The game, asked to end by SIGTERM, ends with exit code 143 (128 +
    SIGTERM) and its teardown gives back every block of the runner's memory
    (the debugger's sockets too)."""
    check(runner.returncode == 128 + signal.SIGTERM, "%s: the game ended with exit code %d" % (run, runner.returncode))
    text = open(console, encoding="utf-8", errors="replace").read()
    left = [line for line in text.splitlines() if line.startswith("tessarine: ") and "left" in line or
            line.startswith("tessarine:   ")]
    check("the teardown left" not in text, "%s: %s" % (run, "\n".join(left)))


# The step event's three lines; instruction offsets come from its bytecode.
STEP_SOURCE = b"a = 1;\nb = 2;\nc = 3;\n"
OPERAND_SIZES = [8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0]


def reply(sock, timeout=10.0):
    header = recv_exactly(sock, 12, timeout)
    magic, size, command = struct.unpack("<III", header)
    assert magic == MAGIC, "reply magic %x" % magic
    return command, recv_exactly(sock, size - 12, timeout)


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def u32(self):
        v = struct.unpack_from("<I", self.data, self.at)[0]
        self.at += 4
        return v

    def s32(self):
        v = struct.unpack_from("<i", self.data, self.at)[0]
        self.at += 4
        return v

    def f64(self):
        v = struct.unpack_from("<d", self.data, self.at)[0]
        self.at += 8
        return v

    def value(self):
        """A value as the runner writes it: its kind word, then a real, a
        text, a pointer or 64-bit integer, or a 32-bit integer."""
        kind = self.u32() & 0x0FFFFFFF
        if kind == 0:
            return self.f64()
        if kind == 1:
            return self.string()
        if kind in (2, 3, 6):
            return ("pointer", self.u64())
        if kind == 4:
            return self.s32()
        return ("kind", kind)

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


# Evaluation (command 9) of hand-made code.
PUSH_V = 0xC0050000     # push.v, the instance code in the immediate
PUSH_I = 0xC0020000     # push.i, a 4-byte operand
PUSH_DBG = 0xC0070000   # push of a string of the request's own table
NO_INDEX = 0xA0000000   # variable reference: no array index, instance in the immediate
SELF, GLOBAL = 0xFFFF, 0xFFFB


def blob(data):
    """A bytes field as a request carries it: length, bytes, no padding."""
    return struct.pack("<I", len(data)) + data


def evaluate_request(code, variables=(), strings=(), string_fixups=(), functions=()):
    """Command 9 with one expression (id 41): its code words, the variables
    and the functions each word at code + 4 + offset names, the strings, and
    the offsets whose word at code - 4 + offset becomes the push of a
    debugger string."""
    body = struct.pack("<II", 1, 41) + blob(b"watch")
    body += blob(b"".join(struct.pack("<I", w) for w in code))
    for names in (variables, functions):
        body += struct.pack("<I", len(names))
        for name, offset in names:
            body += blob(name) + struct.pack("<II", 1, offset)
    body += struct.pack("<I", len(strings)) + b"".join(blob(s) for s in strings)
    body += struct.pack("<I", len(string_fixups)) + b"".join(struct.pack("<I", o) for o in string_fixups)
    return request(9, body)


def evaluate(sock, code, variables=(), strings=(), string_fixups=()):
    """The value of one expression (evaluate_request)."""
    sock.sendall(evaluate_request(code, variables, strings, string_fixups))
    command, body = reply(sock)
    r = Reader(body)
    check(command == 9 and r.u32() == 1 and r.u32() == 41, "9 answers one expression with its id")
    return r.value()


def variable(sock, name, instance=SELF):
    return evaluate(sock, [PUSH_V | instance, NO_INDEX], variables=[(name, 0)])
