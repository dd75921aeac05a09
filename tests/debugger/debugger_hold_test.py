"""A debugger that holds the game: evaluations before any code stops, the
arrays its replies show, a long batch and a large pixels request, a stop in a
script called from the step event, and a fatal error shown to it; then
debuggers that close or stop reading, and a signal while the game is stopped
at a breakpoint.

    debugger_hold_test.py PACKER RUNNER PROJECT_DIR WORK_DIR
"""
import signal
import socket
import struct
import sys
import time

import debugger_wire
from debugger_wire import (GLOBAL, Reader, check, ended_cleanly, evaluate_request, failures, login, reply, request,
                           structure, variable, wait_paused)

PACK, RUNNER, PROJECT, WORK = sys.argv[1:5]
PORT = 6502
FRAMES = evaluate_request([0xC0050000 | GLOBAL, 0xA0000000], [(b"frames", 0)])[16:]


def arrays(sock, ident, first=-1):
    """Command 11 for one array: (rows, first, [row values...])."""
    sock.sendall(request(11, struct.pack("<IQi", 1, ident, first)))
    command, body = reply(sock)
    r = Reader(body)
    check(command == 11 and r.u32() == 1 and r.u64() == ident, "11 answers the array asked for")
    rows, first, sent = r.u32(), r.u32(), r.u32()
    return rows, first, [[r.value() for _ in range(r.u32())] for _ in range(sent)]


def list_values(sock, index):
    """Command 12 for a whole list: its values."""
    sock.sendall(request(12, struct.pack("<IIIi", 1, 0, index, -1)))
    command, body = reply(sock)
    r = Reader(body)
    check(command == 12 and r.u32() == 1 and (r.u32(), r.u32(), r.u32()) == (0, index, 0), "12 answers the list")
    r.u32()
    return [r.value() for _ in range(r.u32())]


def variables(r):
    return {r.u32(): r.value() for _ in range(r.u32())}


def stopped_frames(sock):
    """The VM state at a stop with the locals and the call stack: the caller
    frames' locals, innermost first."""
    sock.sendall(request(10, struct.pack("<i", 16 | 64)))
    command, body = reply(sock)
    r = Reader(body)
    check(r.u32() == 1, "the game is paused")
    r.u32(), r.u64(), r.u64(), r.u32(), r.u32(), r.u32()
    variables(r)  # the locals of the code stopped
    r.u32()  # no instance
    for _ in range(r.u32()):
        r.value()  # the arguments
    frames = []
    for _ in range(r.u32()):
        r.u64(), r.u32(), r.u32(), r.u32()
        for _ in range(r.u32()):
            r.value()
        frames.append(variables(r))
    return frames


def queued_message(sock):
    """The VM state with nothing asked for: (paused, the pending message)."""
    sock.sendall(request(10, struct.pack("<i", 0)))
    command, body = reply(sock)
    r = Reader(body)
    if r.u32() != 1:
        return False, ""
    r.u32(), r.u64()
    if r.u64() != 0xFFFFFFFFFFFFFFFF:
        r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32()
    r.u32()
    r.string()
    for _ in range(6):
        r.u32()
    r.u32(), r.u32(), r.u32()
    return True, r.string()


def pixels_body(app, copies):
    return struct.pack("<i", copies) + struct.pack("<II", app, 0) * copies


def set_switch(sock, value):
    """Command 16: the first value of list 0."""
    sock.sendall(request(16, struct.pack("<IIIII", 0, 0, 0, 0, 0) + struct.pack("<d", value)))
    check(reply(sock) == (16, struct.pack("<I", 1)), "16 stores the switch")


def first_run():
    runner, console = debugger_wire.play(RUNNER, WORK, None, 100000)
    try:
        sock = login(PORT)
        scripts = {}
        units, step = structure(sock, scripts)
        # No code is stopped: self is the hidden instance of evaluations.
        check(variable(sock, b"x") == 0.0, "x of self evaluates to 0 with no code stopped")
        sock.sendall(request(4))
        time.sleep(1.0)

        # An array held only by a list.
        held = list_values(sock, 1)
        check(len(held) == 1 and held[0][0] == "pointer", "list 1 holds an array: %r" % (held,))
        if held and held[0][0] == "pointer":
            check(arrays(sock, held[0][1]) == (1, 0, [[5.0, 6.0]]), "the list's array has its row: %r"
                  % (arrays(sock, held[0][1]),))

        # An error raised by code a watch calls neither holds the game nor
        # leaves it paused.
        sock.sendall(evaluate_request([0xDA020000, 0], functions=[(b"scr_fail", 0)]))
        check(reply(sock)[0] == 9, "a watch that calls a failing script is answered")
        sock.sendall(request(1, struct.pack("<Ii", 3, 0)))
        command, body = reply(sock)
        check(command == 1 and Reader(body).u32() == 0, "the game is not paused after a watch's error")
        counted = variable(sock, b"frames", GLOBAL)
        time.sleep(0.5)
        check(variable(sock, b"frames", GLOBAL) > counted, "the game runs on after a watch's error")

        # A batch that takes many frames' worth of work is served over several
        # frames: the frame count it reads at its end is past the one at its
        # start.
        app = int(variable(sock, b"app", GLOBAL))
        copies = 60
        body = struct.pack("<i", copies + 2) + struct.pack("<i", 9) + struct.pack("<i", 17) * copies
        body += struct.pack("<i", 9) + FRAMES + pixels_body(app, 1) * copies + FRAMES
        sock.sendall(request(18, body))
        command, body = reply(sock, 120)
        r = Reader(body)
        check(command == 18 and r.u32() == copies + 2, "the batch answers every command")
        r.u32(), r.u32(), r.u32()
        before = r.value()
        size = 0
        for _ in range(copies):
            r.u32(), r.u32()
            r.s32(), r.s32(), r.u32(), r.u32()
            size = r.u32()
            r.at += size
        r.u32(), r.u32(), r.u32()
        after = r.value()
        check(size > 0, "the application surface's pixels are read")
        check(after > before, "the batch was served over several frames: frames %r then %r" % (before, after))

        # A hundred copies of the application surface in one request.
        start = time.time()
        sock.sendall(request(17, pixels_body(app, 100)))
        command, body = reply(sock, 120)
        took = time.time() - start
        check(command == 17 and len(body) == 4 + 100 * (20 + size), "17 answers 100 copies whole")
        print("100 copies of the application surface: %.2f s" % took)
        # Copying the reply again at every field took half a minute here.
        check(took < 10.0, "100 copies of the application surface take %.2f s" % took)

        # A stop in the script the step event calls: the caller's local array
        # is read through the call stack.
        sock.sendall(request(8, struct.pack("<IQI", 1, scripts["scr_inner"], 1)))
        check(wait_paused(sock) == (scripts["scr_inner"], 0), "the breakpoint stops in the script")
        frames = stopped_frames(sock)
        outer = [v for f in frames for v in f.values() if isinstance(v, tuple) and v[0] == "pointer"]
        check(len(outer) == 1, "the step event's frame holds one array: %r" % (frames,))
        if outer:
            check(arrays(sock, outer[0][1]) == (1, 0, [[7.0, 8.0, 9.0]]), "the caller's local array has its row: %r"
                  % (arrays(sock, outer[0][1]),))
        sock.sendall(request(8, struct.pack("<IQI", 1, scripts["scr_inner"], 0)))
        sock.sendall(request(4))
        time.sleep(0.5)

        # A fatal error: the box waits for the debugger, and the game with it.
        set_switch(sock, 1.0)
        message, deadline = "", time.time() + 10
        try:
            while time.time() < deadline and "boom from the step" not in message:
                message += queued_message(sock)[1]
                time.sleep(0.05)
        except (OSError, AssertionError, struct.error):
            pass
        check("boom from the step" in message and "___" in message, "the error's box reaches the debugger: %r"
              % message)
        time.sleep(1.0)
        check(runner.poll() is None, "the game waits for the debugger after its fatal error")
        if runner.poll() is None:
            check(queued_message(sock)[0], "the game is paused after its fatal error")
            sock.sendall(request(4))
        try:
            runner.wait(timeout=30)
        except Exception:
            pass
        check(runner.returncode == 1, "the game ends after the debugger resumes it: %r" % runner.returncode)
        sock.close()
    finally:
        if runner.poll() is None:
            runner.terminate()
            runner.wait(timeout=30)
    text = open(console, encoding="utf-8", errors="replace").read()
    check("Tessarine: \n___" in text, "the box is printed on the console")
    check("the teardown left" not in text, "the game after its fatal error gives back all its memory")
    return text


def second_run():
    runner, console = debugger_wire.play(RUNNER, WORK, None, 100000)
    try:
        # A debugger that asks and then closes, its replies unread, closed:
        # it is not reported as one that does not read.
        sock = login(PORT)
        sock.sendall(request(4) + request(2) * 20)
        sock.close()
        time.sleep(1.0)

        # A debugger that never reads, asking only for small replies once the
        # first ones fill what the system holds, is dropped.
        silent = login(PORT)
        check(silent is not None, "a debugger after one that closed logs in")
        silent.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        silent.sendall(request(2) * 20)
        text = open(console, encoding="utf-8", errors="replace").read()
        check("Debugger dropped" not in text, "a debugger that closed is not said to leave its replies unread")
        start = time.time()
        later = None
        try:
            while time.time() - start < 20 and later is None:
                silent.sendall(request(14))
                time.sleep(0.1)
                probe = debugger_wire.connect(PORT)
                greeting = debugger_wire.recv_exactly(probe, 18, timeout=5)
                if greeting == debugger_wire.GREETING:
                    probe.sendall(debugger_wire.LOGIN)
                    debugger_wire.recv_exactly(probe, 12)
                    later = probe
                else:
                    probe.close()
        except OSError:
            pass
        print("a debugger that never reads gave up its slot after %.1f s" % (time.time() - start))
        check(later is not None, "a debugger that never reads gives up its slot")
        silent.close()
        if later is None:
            later = login(PORT)

        # A signal while a breakpoint holds the game ends it as in play: with
        # its teardown, rather than by the watchdog seconds later.
        if later is not None:
            units, step = structure(later)
            later.sendall(request(8, struct.pack("<IQI", 1, step[0], 1)))
            check(wait_paused(later) == (step[0], 0), "the breakpoint stops the step event")
            start = time.time()
            runner.send_signal(signal.SIGTERM)
            try:
                runner.wait(timeout=30)
            except Exception:
                pass
            took = time.time() - start
            print("a signal at a breakpoint ended the game in %.2f s" % took)
            later.close()
    finally:
        if runner.poll() is None:
            runner.terminate()
            runner.wait(timeout=30)
    ended_cleanly(runner, console, "a signal at a breakpoint")
    text = open(console, encoding="utf-8", errors="replace").read()
    check("Host_NotifyExitGlobal()" in text, "the teardown ran to its last step after the signal")
    check(text.count("Debugger dropped: its replies are not read\n") == 1, "one debugger is dropped for not reading")
    return text


def main():
    debugger_wire.pack(PACK, PROJECT, WORK)
    texts = [first_run(), second_run()]
    if failures:
        for text in texts:
            print("---- console (end) ----")
            print(text[-3000:])
        sys.exit(1)


main()
