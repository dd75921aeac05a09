"""The debugger beside a game that frees code units it holds breakpoints in.

First the code indexes: every unit of the game structure's CODE list has, at
its index in the game's debug-information file (game.kvdebug), the text of
its own .code file; its events and moments carry the same index. The game is
packed as bytecode and as code text (both_code_forms), so both forms number
the units alike and as the file does.

Then, case by case, breakpoints are set in units and the game is switched to
free or replace them (list 0 of the game holds the switch; the game names the
switch it served): each breakpoint whose unit went is named in the captured
output of the next replies, once; one whose unit stays is not. A step begun in a time line moment that
deletes its own time line still stops at the next line that runs; a game
restart frees no unit and keeps its breakpoints. Last the
game ends while breakpoints are still set in units the teardown frees.

    peer.py WORK
"""
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "debugger"))
from debugger_wire import Reader, check, failures, login, reply, request  # noqa: E402

WORK = sys.argv[1]
HERE = os.path.dirname(os.path.abspath(__file__))
PORT = int(open(os.path.join(WORK, "port")).read())
ANY = 0xFFFFFFFFFFFFFFFF

# Each unit's name and its .code file.
UNIT_FILES = {
    "tql_Script_scr_spare": "scr_spare",
    "tql_Timeline_tl_del_moment_0": "tl_del_0",
    "tql_Timeline_tl_mclr_moment_0": "tl_mclr_0",
    "tql_Timeline_tl_mclr_moment_5": "tl_mclr_5",
    "tql_Timeline_tl_clr_moment_0": "tl_clr_0",
    "tql_Timeline_tl_rep_moment_0": "tl_rep_0",
    "tql_Timeline_tl_self_moment_0": "tl_self_0",
    "tql_Object_obj_ctl_Create_0": "ctl_create",
    "tql_Object_obj_ctl_Step_0": "ctl_step",
    "tql_Object_obj_nine_Create_0": "nine_create",
    "tql_Object_obj_nine_Destroy_0": "nine_destroy",
    "tql_Object_obj_nine_Alarm_0": "nine_alarm0",
    "tql_Object_obj_nine_Alarm_1": "nine_alarm1",
    "tql_Object_obj_nine_Step_0": "nine_step",
    "tql_Object_obj_nine_Step_1": "nine_begin_step",
    "tql_Object_obj_nine_Step_2": "nine_end_step",
    "tql_Object_obj_nine_Other_10": "nine_user0",
    "tql_Object_obj_nine_Draw_0": "nine_draw",
    "tql_Object_obj_kept_Step_0": "kept_step",
    "tql_Room_rm_main_Create": "room_create",
}


def kvdebug_sources():
    """The source text of each entry of the debug-information file's SCPT
    table (None for an entry without one)."""
    data = open(os.path.join(WORK, "game", "game.kvdebug"), "rb").read()
    u32 = lambda at: struct.unpack_from("<I", data, at)[0]  # noqa: E731
    at = 8
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], u32(at + 4)
        if tag == b"SCPT":
            count = u32(at + 8)
            sources = []
            for i in range(count):
                record = u32(at + 12 + 4 * i)
                if record == 0:
                    sources.append(None)
                    continue
                text = u32(record)
                sources.append(data[text:data.index(b"\0", text)].decode())
            return sources
        at += 8 + size
    return []


def structure(sock):
    """The game structure: {name: (index, identifier)} of the CODE list (the
    identifier from the events, moments, scripts and room code that name the
    unit) and [(name, index)] as the events, moments, scripts and rooms give
    them."""
    sock.sendall(request(2))
    command, body = reply(sock, 60)
    check(command == 2, "the game structure answers as 2")
    r = Reader(body)
    r.u32(), r.u32(), r.u32()
    check(r.u32() == 0x434F4445, "CODE follows")
    units = {}
    for _ in range(r.u32()):
        index, name = r.u32(), r.string()
        r.bytes()
        units[name] = [index, None]
    named = []
    check(r.u32() == 0x4F424A5F, "OBJ_ follows")
    for _ in range(r.u32()):
        for _ in range(6):
            r.u32()
        r.string()
        for _ in range(11):
            for _ in range(r.u32()):
                _, index, ident, name = r.u32(), r.u32(), r.u64(), r.string()
                named.append((name, index, ident))
    check(r.u32() == 0x53435254, "SCRT follows")
    for _ in range(r.u32()):
        index, ident, name = r.u32(), r.u64(), r.string()
        named.append(("tql_Script_" + name, index, ident))
    check(r.u32() == 0x46554E43, "FUNC follows")
    for _ in range(r.u32()):
        r.string()
    for _ in range(r.u32()):
        r.string()
    for _ in range(r.u32()):
        r.u32(), r.string()
    r.u64()
    for _ in range(r.u32()):
        r.string()
    check(r.u32() == 0x43434F44, "CCOD follows")
    for _ in range(r.u32()):
        room = r.string()
        index = r.u32()
        if index != 0xFFFFFFFF:
            named.append(("tql_Room_%s_Create" % room, index, r.u64()))
        for _ in range(r.u32()):
            r.u32(), r.u64(), r.string(), r.u32()
    check(r.u32() == 0x544D4C4E, "TMLN follows")
    for _ in range(r.u32()):
        line = r.string()
        for _ in range(r.u32()):
            time_, index, ident = r.u32(), r.u32(), r.u64()
            named.append(("tql_Timeline_%s_moment_%d" % (line, time_), index, ident))
    for name, index, ident in named:
        if name in units:
            units[name][1] = ident
    return units, named


def code_indexes(sock):
    units, named = structure(sock)
    check(sorted(units) == sorted(UNIT_FILES), "the CODE list names the game's units: %r" % sorted(units))
    sources = kvdebug_sources()
    for name, (index, _) in sorted(units.items()):
        stem = UNIT_FILES.get(name)
        if stem is None:
            continue
        text = open(os.path.join(HERE, stem + ".code")).read()
        got = sources[index] if index < len(sources) else None
        check(got == text, "%s has index %d, whose text in game.kvdebug is %r" % (name, index, (got or "")[:40]))
    for name, index, _ in named:
        if name in units:
            check(index == units[name][0], "%s is named with index %d, its CODE index %d" % (name, index, units[name][0]))
    return {name: ident for name, (_, ident) in units.items()}


# The console output the game has sent, reply by reply.
captured = []


def update(sock):
    """An update, whose captured console output is kept."""
    sock.sendall(request(1, struct.pack("<Ii", 7, 0)))
    command, body = reply(sock)
    r = Reader(body)
    r.u32(), r.u32(), r.s32(), r.u32(), r.u64()
    captured.append(r.string())


def told_since(start):
    return "".join(captured[start:])


def wait_paused(sock):
    """Where the game stops within ten seconds: (code, position), or None.
    The VM state's captured console output is kept."""
    deadline = time.time() + 10
    while time.time() < deadline:
        sock.sendall(request(10, struct.pack("<i", 0)))
        command, body = reply(sock)
        r = Reader(body)
        if r.u32() == 1:
            r.u32(), r.u64()
            code = r.u64()
            position = None
            if code != ANY:
                position = r.u32()
                r.u32(), r.u32(), r.u32(), r.u32(), r.u32()
            r.u32()
            captured.append(r.string())
            return code, position
        time.sleep(0.05)
    return None


def served(sock):
    """The last switch the game served (list 0, position 1)."""
    sock.sendall(request(12, struct.pack("<IIIi", 1, 0, 0, -1)))
    command, body = reply(sock)
    r = Reader(body)
    r.u32(), r.u32(), r.u32(), r.u32(), r.u32()
    values = [r.f64() if r.u32() & 0x0FFFFFFF == 0 else None for _ in range(r.u32())]
    return values[1] if len(values) > 1 else None


def set_switch(sock, value):
    sock.sendall(request(16, struct.pack("<IIIII", 0, 0, 0, 0, 0) + struct.pack("<d", value)))
    check(reply(sock) == (16, struct.pack("<I", 1)), "16 stores the switch")


def breakpoints(sock, idents, on):
    body = struct.pack("<I", len(idents)) + b"".join(struct.pack("<QI", i, 1 if on else 0) for i in idents)
    sock.sendall(request(8, body))


def removed_line(name):
    return "Breakpoint at %s+0 removed: its code was freed" % name


def serve(sock, switch):
    """Switches the game and waits until it served the switch."""
    set_switch(sock, float(switch))
    deadline = time.time() + 20
    while time.time() < deadline:
        update(sock)
        if served(sock) == float(switch):
            return True
        time.sleep(0.05)
    check(False, "the game serves switch %d" % switch)
    return False


def freeing_cases(sock, ids):
    """(switch, what, the units whose breakpoints go, the units whose
    breakpoints stay)."""
    cases = [
        (1, "timeline_delete", ["tql_Timeline_tl_del_moment_0"], []),
        (2, "timeline_moment_clear", ["tql_Timeline_tl_mclr_moment_0"], ["tql_Timeline_tl_mclr_moment_5"]),
        (3, "timeline_clear", ["tql_Timeline_tl_clr_moment_0"], []),
        (4, "timeline_moment_add_script over a moment", ["tql_Timeline_tl_rep_moment_0"], []),
        (5, "object_delete", ["tql_Object_obj_nine_Alarm_0", "tql_Object_obj_nine_Step_0"], []),
        (6, "object_event_clear (the event stays)", [], ["tql_Object_obj_kept_Step_0"]),
        (7, "room_set_code (the unit stays)", [], ["tql_Room_rm_main_Create"]),
    ]
    for switch, what, gone, kept in cases:
        breakpoints(sock, [ids[n] for n in gone + kept], True)
        start = len(captured)
        if not serve(sock, switch):
            continue
        # Frames go by: a breakpoint written into freed bytes would show now.
        time.sleep(0.3)
        update(sock)
        text = told_since(start)
        for name in gone:
            check(text.count(removed_line(name)) == 1, "%s: the debugger is told once that %s's breakpoint went: %r" %
                  (what, name, text))
        for name in kept:
            check(name not in text, "%s: %s keeps its breakpoint: %r" % (what, name, text))
        breakpoints(sock, [ids[n] for n in kept], False)


def step_from_freed_moment(sock, ids):
    """A walker runs tl_self, whose moment deletes its time line: stopped at
    its start, three steps over run its three lines; the step over its last
    line outlives the unit and stops in the next code that runs."""
    moment = ids["tql_Timeline_tl_self_moment_0"]
    start = len(captured)
    breakpoints(sock, [moment], True)
    set_switch(sock, 8.0)
    where = wait_paused(sock)
    check(where == (moment, 0), "the walker's moment stops at its breakpoint: %r" % (where,))
    if where is None:
        return
    places = []
    for _ in range(3):
        sock.sendall(request(6, struct.pack("<I", 1)))
        where = wait_paused(sock)
        places.append(where)
        if where is None or where[0] != moment:
            break
    check(len(places) == 3 and all(p is not None for p in places), "each step over stops: %r" % places)
    check([p[0] == moment for p in places if p is not None] == [True, True, False],
          "two steps stay in the moment, the third stops in other code: %r" % places)
    sock.sendall(request(4))
    time.sleep(0.3)
    update(sock)
    text = told_since(start)
    check(text.count(removed_line("tql_Timeline_tl_self_moment_0")) == 1,
          "the moment's breakpoint went with it: %r" % text)


def restart_keeps(sock, ids):
    """game_restart frees no unit: a breakpoint in the room's creation code
    stays and stops the game when the restarted room runs it."""
    room = ids["tql_Room_rm_main_Create"]
    start = len(captured)
    breakpoints(sock, [room], True)
    set_switch(sock, 9.0)
    where = wait_paused(sock)
    check(where == (room, 0), "the restarted room's creation code stops at its breakpoint: %r" % (where,))
    breakpoints(sock, [room], False)
    sock.sendall(request(4))
    time.sleep(0.3)
    update(sock)
    check("removed" not in told_since(start), "game_restart removes no breakpoint: %r" % told_since(start))


def end_with_breakpoints(sock, ids):
    """The game ends with breakpoints set in units the teardown frees; the
    debugger stays until the game closes the link."""
    breakpoints(sock, [ids[n] for n in ("tql_Timeline_tl_mclr_moment_5", "tql_Object_obj_kept_Step_0",
                                        "tql_Room_rm_main_Create", "tql_Object_obj_ctl_Create_0")], True)
    set_switch(sock, 10.0)
    sock.settimeout(60)
    try:
        while sock.recv(65536):
            pass
    except OSError:
        pass


def main():
    sock = login(PORT, wait=120)
    check(sock is not None, "the debugger logs in")
    if sock is None:
        return 1
    ids = code_indexes(sock)
    sock.sendall(request(4))
    time.sleep(0.5)
    if None not in ids.values():
        freeing_cases(sock, ids)
        step_from_freed_moment(sock, ids)
        restart_keeps(sock, ids)
        end_with_breakpoints(sock, ids)
    else:
        check(False, "every unit has an identifier: %r" % ids)
    sock.close()
    return 1 if failures else 0


sys.exit(main())
