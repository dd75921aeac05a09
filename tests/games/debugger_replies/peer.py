"""The debugger beside the game: steps from an error's box, breakpoints
added and taken out while the game stands stopped, the game structure read
strictly by its layout and a breakpoint in a script, and requests of every
kind whose replies would be far past the bound of one reply.

    peer.py WORK
"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "debugger"))
import debugger_wire  # noqa: E402
from debugger_wire import (GLOBAL, Reader, blob, check, failures, login, reply, request,  # noqa: E402
                            variable, wait_paused)

WORK = sys.argv[1]
# The port the test gave the game (its free_port file).
PORT = int(open(os.path.join(WORK, "port")).read())
# The most one reply may hold.
REPLY_MOST = 32 * 1024 * 1024
# The game's code units by name: each event, the script, the timeline's
# moment, the room's and the placed instance's creation code.
UNIT_NAMES = sorted(["tql_Object_obj_main_Create_0", "tql_Object_obj_main_Step_0", "tql_Object_obj_main_Step_1",
                     "tql_Object_obj_main_Step_2", "tql_Object_obj_main_Draw_0", "tql_Script_scr_tick",
                     "tql_Timeline_tl_idle_moment_0", "tql_Room_rm_main_Create", "tql_RoomCC_rm_main_0_Create"])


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
    # its count saying how many copies it holds.
    copies = 3000
    got, size = pixels(sock, [(ids[0], 0)] * copies)
    check(len(got) < copies and all(p is not None for p in got), "the reply holds whole copies only: %d" % len(got))
    check(size <= REPLY_MOST, "the reply holds at most %d bytes: %d" % (REPLY_MOST, size))
    check(len(got) * 65536 > REPLY_MOST - 2 * 65536, "the reply is filled up to its bound: %d copies" % len(got))
    grew = (peak_kb(pid) - before) // 1024
    print("a request for %d copies raised the peak by %d MB" % (copies, grew))
    check(grew < 320, "the peak memory grew by %d MB" % grew)
    # The link serves on.
    again, _ = pixels(sock, [(ids[0], 0)])
    check(again[0] is not None and again[0][4] == 65536, "a small request after it is answered whole")


def state_place(sock):
    """Where the game stands when it is paused, else None."""
    paused, code, position, _ = state(sock)
    return (code, position) if paused and code != 0xFFFFFFFFFFFFFFFF else None


def step_events(sock):
    """The identifiers of the step events by subtype (0 step, 1 begin, 2 end)."""
    sock.sendall(request(2))
    command, body = reply(sock)
    r = Reader(body)
    r.u32(), r.u32(), r.u32(), r.u32()
    bytecode = 0
    for _ in range(r.u32()):
        r.u32(), r.string()
        bytecode += len(r.bytes())
    r.u32()
    events = {}
    for _ in range(r.u32()):
        for _ in range(6):
            r.u32()
        r.string()
        for kind in range(11):
            for _ in range(r.u32()):
                subtype, _, ident, _ = r.u32(), r.u32(), r.u64(), r.string()
                if kind == 3:
                    events[subtype] = ident
    return events, bytecode > 0


def changed_breakpoints(sock):
    """A breakpoint added while the game stands stopped in a run of code stops
    that same run when it comes back to the place; one taken out while the
    game stands on it stops nothing more, though the run comes back to it: a
    loop's body after a resume, a with body after a step out. Each body is
    line 3 of its event, whose counter it raises: a step from the event's
    first instruction finds it. Both code forms behave alike."""
    events, _ = step_events(sock)
    # (subtype, counter of the body, how often the body comes back in one
    # run after the stop, the command that goes on, what it is)
    for subtype, counter, again_in_run, go, what in (
            (1, b"looped", 2, request(4), "a loop after a resume"),
            (2, b"withs", 1, request(6, struct.pack("<I", 2)), "a with body after a step out")):
        event = events.get(subtype)
        check(event is not None, "the event of %s is found" % what)
        if event is None:
            continue
        sock.sendall(request(8, struct.pack("<IQI", 1, event, 1)))
        start = wait_paused(sock)
        check(start == (event, 0), "the event of %s stops at its start: %r" % (what, start))
        sock.sendall(request(8, struct.pack("<IQI", 1, event, 0)))
        sock.sendall(request(6, struct.pack("<I", 0)))
        time.sleep(0.3)
        body = wait_paused(sock)
        check(body is not None and body[0] == event and body[1] > 0, "a step reaches the body of %s: %r" % (what, body))
        if body is None:
            continue
        # Added while the run stands in the body: the run's next pass stops
        # there, the counter raised once since.
        before = variable(sock, counter, GLOBAL)
        place = event + body[1]
        sock.sendall(request(8, struct.pack("<IQI", 1, place, 1)))
        sock.sendall(request(4))
        time.sleep(0.3)
        check(wait_paused(sock) == body, "the breakpoint in %s stops there" % what)
        after = variable(sock, counter, GLOBAL)
        check(after == before + 1, "the breakpoint added in %s stops the same run: %r then %r" % (what, before, after))
        if again_in_run < 2:
            # On to the next run, where the body comes back after this stop.
            sock.sendall(request(4))
            time.sleep(0.3)
            check(wait_paused(sock) == body, "the breakpoint in %s stops the next run" % what)
        # Taken out while the game stands on it.
        sock.sendall(request(8, struct.pack("<IQI", 1, place, 0)))
        sock.sendall(go)
        time.sleep(0.5)
        again = state_place(sock)
        check(again != body, "%s does not stop at the breakpoint taken out: %r" % (what, again))
        if again is not None:
            sock.sendall(request(4))
            time.sleep(0.2)


def strict_structure(sock):
    """The game structure read field by field as its layout lays it out, to
    its last byte: every section's tag in order, every code index that an
    event, script, room, placed instance or moment names is a listed unit's,
    with the name and identifier the unit has everywhere else. The scripts by
    name: (code index, identifier)."""
    sock.sendall(request(2))
    command, body = whole_reply(sock)
    check(command == 2, "2 answers as 2")
    r = Reader(body)
    tags = []

    def tag(word):
        tags.append(r.u32() == word)

    tag(0x5645525F)
    check((r.u32(), r.u32()) == (4, 7), "VER_ carries 4 and 7")
    tag(0x434F4445)
    units = {}
    for _ in range(r.u32()):
        index, name, code = r.u32(), r.string(), r.bytes()
        check(index != 0xFFFFFFFF and index not in units, "CODE: unit %r has an index of its own: %x" % (name, index))
        check(len(code) > 0, "CODE: unit %r has its bytecode" % name)
        units[index] = [name, None]

    def named(index, ident, name, what):
        """A code index and identifier that name a listed unit."""
        unit = units.get(index)
        check(unit is not None, "%s: code index %x names a listed unit" % (what, index))
        if unit is None:
            return
        check(name is None or name == unit[0], "%s: the unit's name %r, listed as %r" % (what, name, unit[0]))
        check(ident != 0 and unit[1] in (None, ident), "%s: identifier %x of unit %r" % (what, ident, unit[0]))
        unit[1] = ident

    tag(0x4F424A5F)
    for _ in range(r.u32()):
        r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32()
        obj = r.string()
        for kind in range(11):
            for _ in range(r.u32()):
                subtype, index, ident, name = r.u32(), r.u32(), r.u64(), r.string()
                named(index, ident, name, "OBJ_ %s %d/%d" % (obj, kind, subtype))
    tag(0x53435254)
    scripts = {}
    for _ in range(r.u32()):
        index, ident, name = r.u32(), r.u64(), r.string()
        named(index, ident, None, "SCRT " + name)
        scripts[name] = (index, ident)
    tag(0x46554E43)
    for _ in range(r.u32()):
        r.string()
    for _ in range(r.u32()):
        r.string()
    for _ in range(r.u32()):
        r.u32(), r.string()
    r.u64()
    for _ in range(r.u32()):
        r.string()
    tag(0x43434F44)
    rooms = {}
    for _ in range(r.u32()):
        name, index = r.string(), r.u32()
        ident = None
        if index != 0xFFFFFFFF:
            ident = r.u64()
            named(index, ident, None, "CCOD room " + name)
        placed = []
        for _ in range(r.u32()):
            index, ident2, inst_name, inst = r.u32(), r.u64(), r.string(), r.u32()
            named(index, ident2, None, "CCOD instance %d" % inst)
            placed.append(inst)
        rooms[name] = (index, placed)
    tag(0x544D4C4E)
    moments = 0
    for _ in range(r.u32()):
        r.string()
        for _ in range(r.u32()):
            time_, index, ident = r.u32(), r.u32(), r.u64()
            named(index, ident, None, "TMLN moment %d" % time_)
            moments += 1
    check(tags == [True] * 7, "the seven sections come in order, each with its tag: %r" % tags)
    check(r.at == len(body), "the structure is read to its end: %d of %d bytes" % (r.at, len(body)))
    check("scr_tick" in scripts, "SCRT lists the script: %r" % scripts)
    check(rooms.get("rm_main", (0xFFFFFFFF,))[0] != 0xFFFFFFFF, "CCOD gives the room's creation code: %r" % rooms)
    check(len(rooms.get("rm_main", (0, []))[1]) == 1, "CCOD gives the placed instance's creation code")
    check(moments == 1, "TMLN gives the moment")
    # Each unit is named by what it is, in both code forms alike.
    names = sorted(name for name, _ in units.values())
    check(names == UNIT_NAMES, "CODE names the units as the packer names their bytecode: %r" % names)
    return scripts


def script_breakpoint(sock, scripts):
    """A breakpoint at a script's identifier stops the game in the script,
    and the place the stop names is the script's."""
    script = scripts.get("scr_tick")
    if script is None:
        return
    ident = script[1]
    sock.sendall(request(8, struct.pack("<IQI", 1, ident, 1)))
    place = wait_paused(sock)
    check(place == (ident, 0), "the breakpoint stops at the script's start: %r" % (place,))
    names = {i: n for n, (_, i) in scripts.items()}
    check(place is not None and names.get(place[0]) == "scr_tick", "the stop names the script: %r" % (place,))
    ticks = variable(sock, b"ticks", GLOBAL)
    sock.sendall(request(8, struct.pack("<IQI", 1, ident, 0)))
    sock.sendall(request(4))
    time.sleep(0.5)
    check(variable(sock, b"ticks", GLOBAL) > ticks, "the game runs on past the script")


def sized_reply(sock, packet):
    """The reply to a packet: its command, its body and its whole size."""
    sock.sendall(packet)
    command, body = whole_reply(sock)
    return command, body, 12 + len(body)


def game_instance(sock):
    """The id of obj_main's instance, from the instance list of command 10."""
    sock.sendall(request(10, struct.pack("<i", 1)))
    command, body = reply(sock)
    r = Reader(body)
    r.u32()
    r.u32()
    for _ in range(6):
        r.u32()
    ids = [(r.u32(), r.u32()) for _ in range(r.u32())]
    return ids[0][0] if ids else None


def bounded_families(sock):
    """Every command that adds entries to a reply, asked for far more than
    its bound holds, and a batch of many commands: each reply stays within
    the bound and is read whole, its counts saying how much it holds."""
    set_switch(sock, 3.0)
    time.sleep(0.5)
    instance = game_instance(sock)
    rows = variable(sock, b"rows", GLOBAL)
    texts = int(variable(sock, b"texts", GLOBAL))
    buf = int(variable(sock, b"buf", GLOBAL))
    check(instance is not None and isinstance(rows, tuple), "the game's instance and array are found")
    if instance is None or not isinstance(rows, tuple):
        return
    one_eval = struct.pack("<I", 41) + blob(b"global.big")
    one_eval += blob(struct.pack("<II", 0xC005FFFB, 0xA0000000))
    one_eval += struct.pack("<I", 1) + blob(b"big") + struct.pack("<II", 1, 0)
    one_eval += struct.pack("<III", 0, 0, 0)
    families = [
        ("7 instances", 7, 200000, struct.pack("<i", instance)),
        ("9 evaluations", 9, 40, one_eval),
        ("11 arrays", 11, 40, struct.pack("<Qi", rows[1], -1)),
        ("12 structures", 12, 40, struct.pack("<Iii", 0, texts, 0)),
        ("15 buffers", 15, 40000, struct.pack("<iI", buf, 0)),
    ]
    for name, command, copies, entry in families:
        got, body, size = sized_reply(sock, request(command, struct.pack("<I", copies) + entry * copies))
        answered = struct.unpack_from("<I", body, 0)[0] if len(body) >= 4 else None
        print("%s: %d of %d copies, %d bytes" % (name, answered or 0, copies, size))
        check(got == command and size <= REPLY_MOST, "%s: the reply holds at most %d bytes: %d" % (name, REPLY_MOST, size))
        check(answered is not None and 0 < answered < copies, "%s: the reply holds part of the copies: %r" % (name, answered))
        if answered:
            whole = (len(body) - 4) // answered
            check(whole * answered == len(body) - 4, "%s: every copy in the reply is whole" % name)
            check(size + whole > REPLY_MOST, "%s: the reply is filled up to its bound" % name)
    # A batch of 300,000 array requests: it ends with the bound, its count
    # saying how many commands it answers.
    copies = 300000
    body = struct.pack("<I", copies) + struct.pack("<i", 11) * copies + (struct.pack("<I", 1) + struct.pack("<Qi", rows[1], -1)) * copies
    got, reply_body, size = sized_reply(sock, request(18, body))
    answered = struct.unpack_from("<I", reply_body, 0)[0]
    print("batch: %d of %d commands, %d bytes" % (answered, copies, size))
    check(got == 18 and size <= REPLY_MOST, "the batch's reply holds at most %d bytes: %d" % (REPLY_MOST, size))
    r = Reader(reply_body)
    r.u32()
    whole = True
    for _ in range(answered):
        whole = whole and r.u32() == 11
        for _ in range(r.u32()):
            r.u64()
            r.u32(), r.u32()
            for _ in range(r.u32()):
                for _ in range(r.u32()):
                    r.value()
    check(0 < answered < copies and whole and r.at == len(reply_body),
          "the batch answers whole commands: %d, read to %d of %d" % (answered, r.at, len(reply_body)))
    # The globals' state, with a text of 40 MB, cannot be answered whole: its
    # reply has no body.
    got, body, size = sized_reply(sock, request(10, struct.pack("<i", 8)))
    check(got == 10 and size == 12, "a state past the bound is answered with no body: %d bytes" % size)
    check(variable(sock, b"n", GLOBAL) > 0, "the link serves on")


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
    changed_breakpoints(sock)
    script_breakpoint(sock, strict_structure(sock))
    bounded_reply(sock)
    bounded_families(sock)
    set_switch(sock, 2.0)
    sock.close()
    return 1 if failures else 0


sys.exit(main())
