"""Kills a run mid-save at each system call from the first that names the
save's temporary file to the one after both its making and the journal's
line for it, whichever order the runner takes them in (strace stops the
runner there with SIGKILL). After
every kill each temporary file in the local folder is named by the journal,
so the next start can remove it. Double kills: from two of those states a
second run is killed as well, during its start's clearing or its own save,
and a third run leaves only its own save.

The system calls counted are those on the local folder and its files (strace
-P), as a trace of an unhindered run from the same state lists them. Where
strace cannot trace (no ptrace), the kills are skipped and said so.

    syscall_kills.py WORK_DIR PROJECT_DIR
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

WORK, HERE = sys.argv[1:3]
RUNNER = os.environ["RUNNER"]
JOURNAL = ".saves_in_progress"
TEMPORARY = re.compile(r"held\.txt\.~\d+\.tmp")
# A line of strace's log: pid, system call, its arguments and result.
LINE = re.compile(r"^(\d+)\s+([a-z0-9_]+)\((.*)$")
ROOT = os.path.join(WORK, "syscall_kills")

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)
        print("FAIL: " + text)


def strace_works():
    try:
        return subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "true"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


def traced(local, log, inject=None):
    """strace's command line for a run of the game on the local folder."""
    paths = []
    for name in [""] + [JOURNAL, JOURNAL + ".new", "held.txt"] + ["held.txt.~%d.tmp" % n for n in range(4)]:
        paths += ["-P", os.path.join(local, name) if name else local]
    args = ["strace", "-f", "-qq", "-o", log] + paths + ["-e", "trace=all"]
    if inject is not None:
        args += ["-e", "inject=%s:signal=KILL:when=%d" % inject]
    return args


def game(local, frames, console):
    return [RUNNER, "--headless", "--unthrottled", "--game", os.path.join(WORK, "game"), "--local", local,
            "--frames", str(frames), "--console", console]


def held_and_named(local):
    """The held save's temporary file is made and the journal names it."""
    names = [n for n in os.listdir(local) if TEMPORARY.fullmatch(n)]
    try:
        text = open(os.path.join(local, JOURNAL), "rb").read()
    except OSError:
        return False
    return any(("\n+%s\n" % n).encode() in text for n in names)


def holding(console):
    """The game says that its save is under way."""
    try:
        return "holding\n" in open(console, errors="replace").read()
    except OSError:
        return False


def trace(local, log):
    """Plays the held save from the local folder's state under strace until
    the save is under way, and kills it; the folder is left as it was."""
    scratch = local + ".trace"
    shutil.rmtree(scratch, ignore_errors=True)
    shutil.copytree(local, scratch, symlinks=True)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=1")
    run = subprocess.Popen(traced(scratch, log) + game(scratch, 1000000, log + ".console"), env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = time.time() + 120
        while time.time() < deadline and run.poll() is None and not (holding(log + ".console") and
                                                                      held_and_named(scratch)):
            time.sleep(0.05)
        time.sleep(0.3)
    finally:
        os.killpg(run.pid, signal.SIGKILL)
        run.wait()
    calls = []
    main = None
    for line in open(log, errors="replace"):
        m = LINE.match(line)
        if m is None:
            continue
        pid, name = int(m.group(1)), m.group(2)
        main = pid if main is None else main
        if pid == main:
            calls.append((name, m.group(3)))
    shutil.rmtree(scratch, ignore_errors=True)
    return calls


def points(calls, start):
    """The kill points, as (system call, how many of its kind so far) from
    index start to the call after both the making of the temporary file and
    the journal's line for it."""
    line = next((i for i, (name, args) in enumerate(calls)
                 if name == "write" and re.search(r'"\+held\.txt\.~\d+\.tmp\\n"', args)), None)
    made = next((i for i, (name, args) in enumerate(calls)
                 if name == "openat" and re.search(r'"held\.txt\.~\d+\.tmp".*O_CREAT', args)), None)
    if line is None or made is None:
        return []
    out = []
    for i in range(start, min(max(line, made) + 2, len(calls))):
        name = calls[i][0]
        out.append((name, sum(1 for n, _ in calls[:i + 1] if n == name)))
    return out


def first_naming(calls, pattern):
    return next((i for i, (_, args) in enumerate(calls) if re.search(pattern, args)), None)


def kill_at(state, local, point):
    """A held save from the state's folder, killed at the point; true when
    the kill came there: the run's last system call is of that kind, and
    never returned."""
    shutil.rmtree(local, ignore_errors=True)
    shutil.copytree(state, local, symlinks=True)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=1")
    log = local + ".log"
    run = subprocess.Popen(traced(local, log, point) + game(local, 1000000, local + ".console"), env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        code = run.wait(timeout=120)
    except subprocess.TimeoutExpired:
        code = None
    os.killpg(run.pid, signal.SIGKILL) if run.poll() is None else None
    run.wait()
    # strace ends as its game did: killed by the same signal.
    # The game's own thread: its last call, and the end of that call (on the
    # same line, or on a line of its own when another thread came between).
    lines = [line.rstrip() for line in open(log, errors="replace")]
    main = lines[0].split()[0] if lines else None
    mine = [line for line in lines if line.split()[:1] == [main]]
    calls = [LINE.match(line) for line in mine if LINE.match(line)]
    ends = [line for line in mine if " = " in line]
    return code in (-signal.SIGKILL, 128 + signal.SIGKILL) and bool(calls) and bool(ends) and \
        calls[-1].group(2) == point[0] and ends[-1].endswith("= ?")


def journaled(local):
    """The temporary files the journal names and has not struck (whole lines)."""
    try:
        text = open(os.path.join(local, JOURNAL), "rb").read().decode("latin-1")
    except OSError:
        return set()
    named = set()
    for line in text.split("\n")[1:-1]:
        if line[:1] == "+":
            named.add(line[1:])
        elif line[:1] == "-":
            named.discard(line[1:])
    return named


def left_unnamed(local):
    return sorted(n for n in os.listdir(local) if TEMPORARY.fullmatch(n) and n not in journaled(local))


def finish(local, what):
    """The next run clears what the kills left, saves, and leaves only its save."""
    os.remove(os.path.join(local, "hold"))
    console = local + ".after"
    code = subprocess.run(game(local, 60, console), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          timeout=120).returncode
    text = open(console, errors="replace").read()
    check(code == 0 and "saved 1\n" in text, "%s: the next run saves (exit %d)" % (what, code))
    check("the teardown left" not in text, "%s: the next run gives back its memory" % what)
    left = sorted(os.listdir(local))
    check(left == ["after.bin"], "%s: the next run leaves only its save: %r" % (what, left))


def single(state, n, point):
    local = os.path.join(ROOT, "single", str(n))
    reached = kill_at(state, local, point)
    check(reached, "a kill at %s #%d comes" % point)
    unnamed = left_unnamed(local)
    check(not unnamed, "a kill at %s #%d leaves temporary files the journal does not name: %r" % (point + (unnamed,)))
    return local


def double(first, n, point):
    local = os.path.join(ROOT, "double", str(n))
    reached = kill_at(first, local, point)
    what = "a second kill at %s #%d" % point
    check(reached, what + " comes")
    unnamed = left_unnamed(local)
    check(not unnamed, "%s leaves temporary files the journal does not name: %r" % (what, unnamed))
    finish(local, what)


def main():
    if not strace_works():
        print("skipped the system-call kills: strace cannot trace here")
        return 0
    shutil.rmtree(ROOT, ignore_errors=True)
    clean = os.path.join(ROOT, "clean")
    os.makedirs(clean)
    open(os.path.join(clean, "hold"), "wb").close()
    calls = trace(clean, os.path.join(ROOT, "clean.log"))
    start = first_naming(calls, r"held\.txt\.~\d+\.tmp")
    check(start is not None, "the trace names the temporary file")
    kills = points(calls, max((start or 1) - 1, 0))
    check(len(kills) > 2, "the trace gives the window's system calls: %r" % kills)
    print("single kills: %r" % kills)
    with ThreadPoolExecutor(max_workers=4) as pool:
        states = list(pool.map(lambda k: single(clean, k[0], k[1]), enumerate(kills)))

    # Two states to start a second run from: the kill at the journal's line,
    # and the last kill (the temporary file made and named).
    seconds = []
    for n in sorted({len(kills) - 2, len(kills) - 1}):
        if n < 0:
            continue
        state = states[n]
        open(os.path.join(state, "hold"), "wb").close()
        again = trace(state, os.path.join(ROOT, "again%d.log" % n))
        # From the first look at the journal (the start's clearing) on.
        begin = first_naming(again, re.escape(JOURNAL))
        window = points(again, begin or 0)
        check(len(window) > 2, "the second run's trace gives its window: %r" % window)
        for k in range(4):
            if window:
                seconds.append((state, window[(k * (len(window) - 1)) // 3]))
    print("second kills: %r" % [s[1] for s in seconds])
    with ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(lambda k: double(k[1][0], k[0], k[1][1]), enumerate(seconds)))
    finish(states[-1], "a single kill")
    return 1 if failures else 0


sys.exit(main())
