"""Debuggers that load the game: one that sends requests as fast as it can
(and reads its replies), and one that sends them and never reads a reply.
Under each the game keeps at least 90% of the frame rate it has with a quiet
debugger (the lower of a quiet spell before and one after, as the machine's
own pace varies), the one that never reads is dropped, and a later debugger
gets in.
The game counts its frames in global.frames; a debugger reads the count
through evaluations.

    debugger_load_test.py PACKER RUNNER PROJECT_DIR WORK_DIR [SECONDS]

SECONDS (5 when not given) is the length of each phase; a longer trial
prints the frame rates it measured.
"""
import socket
import struct
import sys
import threading
import time

import debugger_wire
from debugger_wire import (GLOBAL, NO_INDEX, PUSH_V, Reader, check, ended_cleanly, evaluate, evaluate_request, failures,
                           login, reply, request)

PACK, RUNNER, PROJECT, WORK = sys.argv[1:5]
SECONDS = float(sys.argv[5]) if len(sys.argv) > 5 else 5.0
PORT = 6502
FRAMES_CODE = ([PUSH_V | GLOBAL, NO_INDEX], [(b"frames", 0)])

# One burst of a flood: updates, VM states with every part asked for, the
# game structure, instance variables, then the frame count.
BURST = (request(1, struct.pack("<Ii", 5, 0)) + request(10, struct.pack("<i", 0x7F)) + request(2) +
         request(7, struct.pack("<II", 1, 100000))) * 8 + evaluate_request(*FRAMES_CODE)


def frames(sock):
    value = evaluate(sock, *FRAMES_CODE)
    return time.time(), value if isinstance(value, float) else -1.0


def rate(first, last):
    return (last[1] - first[1]) / (last[0] - first[0])


def end(sock):
    """Ends the connection under the threads that use it."""
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


def flood(sock, stop):
    """Sends bursts until stop is set or the connection ends."""
    try:
        while not stop.is_set():
            sock.sendall(BURST)
    except OSError:
        pass


def read_counts(sock, counts, stop):
    """Reads every reply, keeping the time and value of each frame count."""
    try:
        while not stop.is_set():
            command, body = reply(sock)
            if command == 9:
                r = Reader(body)
                r.u32()
                r.u32()
                counts.append((time.time(), r.value()))
    except (OSError, AssertionError, struct.error):
        pass


def main():
    debugger_wire.pack(PACK, PROJECT, WORK)
    runner, console = debugger_wire.play(RUNNER, WORK, None, 1000000)
    try:
        # A quiet debugger: the frame rate to keep.
        quiet = login(PORT)
        quiet.sendall(request(4))
        time.sleep(1.0)
        start = frames(quiet)
        time.sleep(SECONDS)
        base = rate(start, frames(quiet))
        quiet.close()
        print("quiet debugger: %.1f frames a second" % base)
        check(base > 0, "the game runs with a quiet debugger")

        # A debugger that floods requests and reads its replies.
        flooder = login(PORT)
        stop, counts = threading.Event(), []
        threads = [threading.Thread(target=flood, args=(flooder, stop)),
                   threading.Thread(target=read_counts, args=(flooder, counts, stop))]
        for t in threads:
            t.start()
        time.sleep(SECONDS)
        stop.set()
        end(flooder)
        for t in threads:
            t.join()
        flooder.close()
        counts = [c for c in counts if isinstance(c[1], float)]
        flooded = rate(counts[0], counts[-1]) if len(counts) >= 2 and counts[-1][0] > counts[0][0] else 0.0
        print("flooding debugger: %.1f frames a second (%d counts read)" % (flooded, len(counts)))

        # A debugger that never reads: dropped once its replies pile up, and
        # the game runs on meanwhile.
        silent = login(PORT)
        silent.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        start = frames(silent)
        stop = threading.Event()
        sender = threading.Thread(target=flood, args=(silent, stop))
        sender.start()
        time.sleep(SECONDS)
        # A later debugger gets in once the silent one is gone.
        later = login(PORT, wait=max(10.0, SECONDS))
        check(later is not None, "a debugger after one that never reads is let in")
        if later is not None:
            after_drop = frames(later)
            silenced = rate(start, after_drop)
            print("debugger that never reads: %.1f frames a second until it was dropped" % silenced)
            # The quiet rate again: the machine's own pace may have changed.
            time.sleep(SECONDS)
            base = min(base, rate(after_drop, frames(later)))
            later.close()
            print("quiet debugger again: the lower quiet rate is %.1f" % base)
            check(silenced >= 0.9 * base, "a debugger that never reads keeps 90%% of the frame rate: %.1f of %.1f"
                  % (silenced, base))
        check(flooded >= 0.9 * base, "a flooding debugger keeps 90%% of the frame rate: %.1f of %.1f"
              % (flooded, base))
        stop.set()
        end(silent)
        sender.join()
        silent.close()
        time.sleep(0.5)
    finally:
        runner.terminate()
        runner.wait(timeout=60)
    ended_cleanly(runner, console, "loaded debuggers")
    text = open(console, encoding="utf-8", errors="replace").read()
    check("Debugger dropped: its replies are not read\n" in text, "the console tells why the debugger was dropped")

    if failures:
        print("---- console (end) ----")
        print(text[-4000:])
        sys.exit(1)


main()
