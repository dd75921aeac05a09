"""A debugger that evaluates its watches at a stop, as the authoring tool's
debugger does at every stop, then steps; and one that asks for a surface's
and a texture's pixels. The game ends with exit code 0 and gives back all the
runner's memory, the texts of the evaluations included.

    debugger_watch_test.py PACKER RUNNER PROJECT_DIR WORK_DIR
"""
import struct
import sys
import time

import debugger_wire
from debugger_wire import (GLOBAL, PUSH_DBG, PUSH_I, Reader, check, ended_cleanly, evaluate, failures,
                           instruction_starts, kvdebug, login, reply, request, structure, variable, wait_paused)

PACK, RUNNER, PROJECT, WORK = sys.argv[1:5]
PORT = 6502
RET_S, RET_I = 0x9D060000, 0x9D020000  # ret of a text, of an integer

def pixels(sock, entries):
    """Command 17; per entry (texture id, surface id, width, height, bytes)
    or -1."""
    body = struct.pack("<i", len(entries)) + b"".join(struct.pack("<II", i, k) for i, k in entries)
    sock.sendall(request(17, body))
    command, body = reply(sock)
    r = Reader(body)
    check(command == 17 and r.u32() == len(entries), "17 answers every entry")
    out = []
    for _ in entries:
        texture = r.s32()
        if texture == -1:
            out.append(-1)
            continue
        surface, width, height, size = r.s32(), r.u32(), r.u32(), r.u32()
        data = r.data[r.at:r.at + size]
        r.at += size
        check(size == width * height * 4, "the pixel bytes are width x height x 4")
        out.append((texture, surface, width, height, data))
    return out


def surface_list(sock):
    """The surface list of the VM state at a stop (flags 4 ask for it alone):
    the number of surfaces and the ids listed, or None when not paused."""
    sock.sendall(request(10, struct.pack("<i", 4)))
    command, body = reply(sock)
    r = Reader(body)
    if r.u32() != 1:
        return None
    r.u32(), r.u64()  # memory in use, 0
    if r.u64() != 0xFFFFFFFFFFFFFFFF:
        r.u32(), r.u32(), r.u32()  # position, self, other
        r.u32(), r.u32(), r.u32()  # no locals, no instance, no call stack
    r.u32()  # no globals
    r.string()  # the captured output
    for _ in range(6):
        r.u32()  # the pool sizes
    r.u32(), r.u32()  # no instance list, no drawing state
    count = r.s32()
    ids = []
    if count > 0:
        r.s32()  # the application surface
        ids = [r.u32() for _ in range(r.u32())]
    r.string()  # the pending message
    check(r.at == len(r.data), "the VM state ends after the pending message")
    return count, ids


def main():
    debugger_wire.pack(PACK, PROJECT, WORK)

    # A first run reads the step event's bytecode for its line table.
    runner, console = debugger_wire.play(RUNNER, WORK, None, 3000)
    try:
        sock = login(PORT)
        units, step = structure(sock)
        sock.close()
    finally:
        runner.terminate()
        runner.wait(timeout=30)
    starts = instruction_starts(units[step[2]][1])
    line_starts = [starts[0], starts[2], starts[4]]  # two instructions a line

    runner, console = debugger_wire.play(RUNNER, WORK, kvdebug(line_starts, len(units)), 3000)
    try:
        sock = login(PORT)
        units, step = structure(sock)
        ident = step[0]
        sock.sendall(request(4))
        time.sleep(1.0)

        # Pixels: the surface by its id, its texture by the id the reply
        # gives, and ids that name nothing.
        surf = variable(sock, b"surf", GLOBAL)
        check(isinstance(surf, float), "global.surf evaluates: %r" % (surf,))
        red = bytes([255, 0, 0, 255]) * 8
        got = pixels(sock, [(int(surf), 0), (4000, 0), (4000, 1)])
        check(len(got) == 3 and got[0] != -1 and got[0][1:] == (int(surf), 4, 2, red),
              "17 gives the surface's 4 x 2 red pixels: %r" % (got[:1],))
        check(got[1:] == [-1, -1], "17 answers -1 for a surface and a texture that do not exist: %r" % (got[1:],))
        if got and got[0] != -1:
            again = pixels(sock, [(got[0][0], 1)])
            check(again == [(got[0][0], -1, 4, 2, red)], "17 reads the texture by its id: %r" % (again,))

        # A stop at the step event's first instruction, then the watches.
        sock.sendall(request(8, struct.pack("<IQI", 1, ident, 1)))
        check(wait_paused(sock) == (ident, 0), "the breakpoint stops at its instruction")
        check(variable(sock, b"a") == 1.0, "a watch on a reads 1 at the stop")
        check(wait_paused(sock) == (ident, 0), "after a watch the stop still shows its code and position")
        check(variable(sock, b"a") == 1.0, "a second watch on a still reads 1")
        listed = surface_list(sock)
        check(listed is not None and listed[0] == len(listed[1]) and int(surf) in listed[1],
              "the VM state lists every surface, global.surf (%r) among them: %r" % (surf, listed))
        # Code that ends with a pushed text: the text is the result, whether
        # the code runs off its end or returns it; the teardown shows that no
        # text is left behind. Code that would leave two is not run.
        text = dict(strings=[b"watched"], string_fixups=[4])
        check(evaluate(sock, [PUSH_DBG, 0], **text) == "watched", "a pushed debugger string is the result")
        check(evaluate(sock, [PUSH_DBG, 0, RET_S], **text) == "watched", "a returned debugger string is the result")
        check(evaluate(sock, [PUSH_I, 7, RET_I]) == 7, "a returned integer is the result")
        check(evaluate(sock, [PUSH_DBG, 0, PUSH_DBG, 0], strings=[b"watched"], string_fixups=[4, 12]) ==
              "Unable to evaluate", "code that leaves two texts is not run")
        # Step over: the stop is the first instruction whose next word lies on
        # line 2, not the next instruction of line 1.
        sock.sendall(request(8, struct.pack("<IQI", 1, ident, 0)))
        sock.sendall(request(6, struct.pack("<I", 1)))
        time.sleep(0.3)
        position = wait_paused(sock)
        want = min(s for s in starts if s > 0 and s + 4 >= line_starts[1])
        check(position == (ident, want), "step over after the watches stops before line 2: %r, expected offset %d"
              % (position, want))
        sock.sendall(request(4))
        time.sleep(0.3)
        sock.close()
        time.sleep(0.5)
    finally:
        runner.terminate()
        runner.wait(timeout=30)
    ended_cleanly(runner, console, "watches and pixels")

    if failures:
        print("---- console ----")
        print(open(console, encoding="utf-8", errors="replace").read())
        sys.exit(1)


main()
