"""A debugger attached to a headless game over 127.0.0.1, as the authoring
tool's debugger attaches: the greeting, a refused second debugger, a failed
and a good login, then commands and their replies, a breakpoint and a step,
and a refused packet header that lets the next debugger in.
Both runs end with exit code 0 and give back all the runner's memory: the
first with its debugger still attached, the second after its debuggers left.

    debugger_link_test.py PACKER RUNNER PROJECT_DIR WORK_DIR
"""
import os
import struct
import subprocess
import sys
import time

import debugger_wire
from debugger_wire import LOGIN, MAGIC, Reader, check, ended_cleanly, failures, instruction_starts, kvdebug, \
    recv_exactly, reply, request, structure, wait_paused

PACK, RUNNER, PROJECT, WORK = sys.argv[1:5]
PORT = 6502

def connect():
    return debugger_wire.connect(PORT)


def play(with_debug_file):
    return debugger_wire.play(RUNNER, WORK, with_debug_file, 3000)


def main():
    debugger_wire.pack(PACK, os.path.join(PROJECT, "game"), WORK)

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


main()
