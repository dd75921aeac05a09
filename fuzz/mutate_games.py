#!/usr/bin/env python3
"""Plays damaged copies of real game files and counts how the runner takes them.

    fuzz/mutate_games.py [--mutants N] [--jobs J] [--seed S] [--out DIR]
                         [--runner PATH] [--packer PATH] [--frames F]
                         [--timeout SECONDS] [--only INDEX,...] [PROJECT[:PACKER_OPTION...] ...]

Each PROJECT folder is packed by tessarine-pack (words after a colon are
packer options, e.g. "tests/games/code_names:--code-text"); the default games
are the demo (sprites, backgrounds, a font, rooms of tiles), room_draw (views,
tiles, backgrounds) and code_names packed as code text (sounds, paths, time
lines, scripts). For each game N mutants of game.win are made: random byte
flips; 32-bit values (0, -1, 0x40000001, 0x7FFFFFFF, the file size, random
words...) written over chunk sizes, list counts and words that hold offsets
into the file; truncations; and copies of one block of the file over another.
A mutant gets one to three of these. Each mutant is played headless as the
tests play games:

    timeout 10 tessarine --headless --game DIR --frames 5 --local TMP --console F

under the tests' sanitizer settings, and counted as one of
  refused  the runner ended with a non-zero code and a message (on the
           terminal, or an error in the console file)
  ran      the runner ended with code 0
  silent   a non-zero code with no message at all
  sanitizer  an AddressSanitizer, LeakSanitizer or UBSan report
  leak     the runner's teardown left memory of its own ("the teardown left")
  hang     still running after the timeout (killed), and again after six
           times the timeout
  crash    ended by a signal with no sanitizer report
Mutant i of a game is made from a generator seeded with (seed, game, i), so
"--seed S --only i" makes and plays the same file again. Every mutant of the
last four kinds (and of "silent") is kept as OUT/GAME/KIND-i/ with its
game.win, the runner's output and the list of mutations. The exit code is 1
when any sanitizer report, leak, hang or crash was seen.
"""

import argparse
import concurrent.futures
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_GAMES = ["demo", "tests/games/room_draw", "tests/games/code_names:--code-text"]
FAULTS = ("sanitizer", "leak", "hang", "crash")
KINDS = ("refused", "ran", "silent") + FAULTS
SPECIAL_WORDS = [0, 1, 0xFFFFFFFF, 0xFFFFFFFE, 0x7FFFFFFF, 0x80000000, 0x40000001, 0x3FFFFFFF,
                 0x10000, 0xFFFF, 0x01000000, 0x20000000]
REFUSAL_MARKS = ("Bad game file", "Failed to load", "rror")
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: UndefinedBehaviorSanitizer", "SUMMARY: AddressSanitizer")


def chunk_layout(data):
    """The FORM container's chunks: (name, offset of the size word, body offset, body size)."""
    chunks = []
    at = 8
    while at + 8 <= len(data):
        name = data[at:at + 4]
        size = struct.unpack_from("<I", data, at + 4)[0]
        chunks.append((name, at + 4, at + 8, size))
        at += 8 + size
    return chunks


def word_targets(data):
    """Positions of words worth damaging: the container's and chunks' sizes, each
    chunk's first word (its list count) and every aligned word whose value is an
    offset inside the file or a small count."""
    targets = {"size": [4], "count": [], "offset": [], "small": []}
    for _, size_at, body, size in chunk_layout(data):
        targets["size"].append(size_at)
        if size >= 4:
            targets["count"].append(body)
    for at in range(8, len(data) - 3, 4):
        value = struct.unpack_from("<I", data, at)[0]
        if 8 <= value < len(data):
            targets["offset"].append(at)
        elif 0 < value < 64:
            targets["small"].append(at)
    return targets


def mutate(base, rng):
    """One mutant of base: the bytes and a list of what was done."""
    data = bytearray(base)
    targets = word_targets(base)
    done = []
    for _ in range(rng.choice((1, 1, 1, 2, 2, 3))):
        kind = rng.choice(("flip", "word", "word", "word", "truncate", "copy"))
        if kind == "flip" and data:
            for _ in range(rng.randint(1, 8)):
                at = rng.randrange(len(data))
                bit = rng.randrange(1, 256)
                data[at] ^= bit
                done.append("flip %d ^0x%02x" % (at, bit))
        elif kind == "word" and len(data) >= 4:
            group = rng.choice([g for g in targets if targets[g]])
            at = rng.choice(targets[group])
            if at + 4 > len(data):
                continue
            old = struct.unpack_from("<I", data, at)[0]
            choice = rng.randrange(6)
            if choice == 0:
                value = rng.choice(SPECIAL_WORDS)
            elif choice == 1:
                value = rng.getrandbits(32)
            elif choice == 2:
                value = (old + rng.choice((-4, -1, 1, 4, 8))) & 0xFFFFFFFF
            elif choice == 3:
                value = (len(data) + rng.randint(-8, 8)) & 0xFFFFFFFF
            elif choice == 4:
                value = (old * rng.choice((2, 16, 256, 65536))) & 0xFFFFFFFF
            else:
                pool = targets["offset"] or [4]
                value = struct.unpack_from("<I", base, rng.choice(pool))[0]
            struct.pack_into("<I", data, at, value)
            done.append("word %s %d 0x%08x->0x%08x" % (group, at, old, value))
        elif kind == "truncate" and len(data) > 8:
            if rng.random() < 0.5:
                bounds = [b for _, _, b, _ in chunk_layout(base) if b < len(data)]
                length = max(0, rng.choice(bounds) + rng.randint(-12, 12)) if bounds else len(data) // 2
            else:
                length = rng.randrange(len(data))
            length = min(length, len(data) - 1)
            del data[length:]
            done.append("truncate %d" % length)
        elif kind == "copy" and len(data) > 16:
            length = rng.choice((4, 8, 16, 64, 256, rng.randint(4, 1024)))
            length = min(length, len(data) // 2)
            src = rng.randrange(len(data) - length + 1)
            dst = rng.randrange(len(data) - length + 1)
            data[dst:dst + length] = data[src:src + length]
            done.append("copy %d+%d over %d" % (src, length, dst))
    # Most mutants keep the container's length right, so that the damage
    # reaches the chunk loaders behind the container's own check.
    if len(data) >= 8 and rng.random() < 0.7 and struct.unpack_from("<I", data, 4)[0] != len(data) - 8:
        struct.pack_into("<I", data, 4, len(data) - 8)
        done.append("container length %d" % (len(data) - 8))
    return bytes(data), done


def classify(code, output, console):
    """The kind of one run (see the list above); a refusal's message may be on
    the terminal or only in the console file."""
    text = output + console
    if any(mark in text for mark in SANITIZER_MARKS):
        return "sanitizer"
    if code is None:
        return "hang"
    if code < 0:
        return "crash"
    if "the teardown left" in text:
        return "leak"
    if code == 0:
        return "ran"
    said = output.strip() or any(word in console for word in REFUSAL_MARKS)
    return "refused" if said else "silent"


def run_once(args, work, timeout):
    """Plays the mutant in work once: exit code (None after the timeout),
    seconds, terminal output and console file."""
    console_path = os.path.join(work, "console.txt")
    shutil.rmtree(os.path.join(work, "local"), ignore_errors=True)
    os.makedirs(os.path.join(work, "local"))
    command = [args.runner, "--headless", "--game", os.path.join(work, "game"), "--frames", str(args.frames),
               "--local", os.path.join(work, "local"), "--console", console_path]
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        raw, _ = process.communicate(timeout=timeout)
        code = process.returncode
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        raw, _ = process.communicate()
        code = None
    seconds = time.monotonic() - started
    try:
        with open(console_path, encoding="utf-8", errors="replace") as f:
            console = f.read()
    except OSError:
        console = ""
    return code, seconds, raw.decode("utf-8", "replace"), console


def play(args, game, index, base):
    rng = random.Random("%d:%s:%d" % (args.seed, game, index))
    data, done = mutate(base, rng)
    work = tempfile.mkdtemp(prefix="mutant-", dir=args.scratch)
    try:
        os.makedirs(os.path.join(work, "game"))
        with open(os.path.join(work, "game", "game.win"), "wb") as f:
            f.write(data)
        # A run that times out is played once more with six times the time:
        # on a loaded machine a sanitizer build can take longer than the
        # limit for five frames without hanging.
        for timeout in (args.timeout, args.timeout * 6):
            code, seconds, output, console = run_once(args, work, timeout)
            if code is not None:
                break
        kind = classify(code, output, console)
        if kind in FAULTS or kind == "silent":
            keep = os.path.join(args.out, game, "%s-%04d" % (kind, index))
            shutil.rmtree(keep, ignore_errors=True)
            os.makedirs(keep)
            with open(os.path.join(keep, "game.win"), "wb") as f:
                f.write(data)
            with open(os.path.join(keep, "output.txt"), "w") as f:
                f.write("exit: %s, %.1f s\n%s" % (code, seconds, output))
            with open(os.path.join(keep, "mutations.txt"), "w") as f:
                f.write("seed %d mutant %d\n%s\n" % (args.seed, index, "\n".join(done)))
        return kind
    finally:
        shutil.rmtree(work, ignore_errors=True)


def pack(args, spec, where):
    project, _, options = spec.partition(":")
    project_dir = project if os.path.isabs(project) else os.path.join(ROOT, project)
    out = os.path.join(where, "game.win")
    subprocess.run([args.packer, project_dir, "-o", out] + options.split(), check=True,
                   stdout=subprocess.DEVNULL)
    with open(out, "rb") as f:
        return os.path.basename(project_dir.rstrip("/")), f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("games", nargs="*", default=DEFAULT_GAMES)
    parser.add_argument("--mutants", type=int, default=100)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "mutants"))
    parser.add_argument("--runner", default=os.path.join(ROOT, "build", "test", "tessarine"))
    parser.add_argument("--packer", default=os.path.join(ROOT, "build", "test", "tessarine-pack"))
    parser.add_argument("--frames", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=10)
    parser.add_argument("--only", default="", help="play only these mutant numbers (comma-separated)")
    args = parser.parse_args()
    os.environ.update({"ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1",
                       "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1", "LC_ALL": "C", "TZ": "UTC",
                       "LP_NUM_THREADS": "0", "MESA_SHADER_CACHE_DISABLE": "true"})
    os.makedirs(args.out, exist_ok=True)
    args.out = os.path.abspath(args.out)
    args.scratch = tempfile.mkdtemp(prefix="scratch-", dir=args.out)
    indices = [int(i) for i in args.only.split(",") if i] or None
    totals = dict.fromkeys(KINDS, 0)
    report = []
    try:
        for spec in args.games:
            game, base = pack(args, spec, args.scratch)
            counts = dict.fromkeys(KINDS, 0)
            started = time.monotonic()
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                for done, kind in enumerate(pool.map(lambda i: play(args, game, i, base),
                                                     indices or range(args.mutants)), 1):
                    counts[kind] += 1
                    if done % 100 == 0:
                        print("  %s: %d played, %s" % (game, done, " ".join(
                            "%s %d" % (k, counts[k]) for k in KINDS if counts[k])), flush=True)
            line = "%-12s %5d bytes  " % (game, len(base)) + "  ".join("%s %d" % (k, counts[k]) for k in KINDS)
            line += "  (%.0f s)" % (time.monotonic() - started)
            print(line, flush=True)
            report.append(line)
            for k in KINDS:
                totals[k] += counts[k]
    finally:
        shutil.rmtree(args.scratch, ignore_errors=True)
    line = "%-12s %5s        " % ("all", "") + "  ".join("%s %d" % (k, totals[k]) for k in KINDS)
    print(line)
    with open(os.path.join(args.out, "summary.txt"), "w") as f:
        f.write("seed %d, %d mutants a game\n%s\n%s\n" % (args.seed, args.mutants, "\n".join(report), line))
    return 1 if any(totals[k] for k in FAULTS) else 0


if __name__ == "__main__":
    sys.exit(main())
