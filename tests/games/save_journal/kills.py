"""Kills a run mid-save after each state a kill can leave the journal of saves
under way in, then runs the game again. Each row of the table places what a
kill at one instant left: no journal, the journal made and not yet written
(empty), its header cut short, a line cut short, a journal made under its
second name before or after its header and never renamed, and a damaged
file of the journal's name. Per row:
- a run whose save is under way (the game holds a written file open, see
  save_create.code) journals its temporary file and is killed;
- the next run removes that temporary file and what the row's journal named,
  keeps what a damaged file named, saves again and leaves no journal.

    kills.py WORK_DIR PROJECT_DIR
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import time

WORK, HERE = sys.argv[1:3]
RUNNER = os.environ["RUNNER"]
JOURNAL = ".saves_in_progress"
MAKING = ".saves_in_progress.new"
HEADER = b"saves in progress\n"
KEEP = b"keep"

# (what the kill left, files placed in the local folder, of them those the
# next start removes)
ROWS = [
    ("no journal", {}, []),
    ("an empty journal", {JOURNAL: b""}, []),
    ("a header cut short", {JOURNAL: HEADER[:7]}, []),
    ("a line cut short", {JOURNAL: HEADER + b"+j.json.~8.tmp\n+j.js", "j.json.~8.tmp": KEEP}, ["j.json.~8.tmp"]),
    ("an empty journal not yet renamed", {MAKING: b""}, []),
    ("a journal not yet renamed", {MAKING: HEADER + b"+k.json.~2.tmp\n", "k.json.~2.tmp": KEEP}, []),
    ("a damaged journal", {JOURNAL: b"\x00\xffsaves\n+d.json.~1.tmp\n", "d.json.~1.tmp": KEEP}, []),
]

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)
        print("FAIL: " + text)


def words():
    path = os.path.join(HERE, "runner_args")
    return open(path).read().split() if os.path.exists(path) else []


def start(local, console, frames):
    args = [RUNNER, "--headless", "--game", os.path.join(WORK, "game"), "--local", local, "--frames", str(frames),
            "--console", console]
    extra = words()
    if extra:
        args += ["--"] + extra
    return subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def held_file(local):
    """The temporary file of the held save, or None."""
    names = [name for name in os.listdir(local) if re.fullmatch(r"held\.txt\.~\d+\.tmp", name)]
    return names[0] if names else None


def journaled(local, name):
    try:
        text = open(os.path.join(local, JOURNAL), "rb").read()
    except OSError:
        return False
    return text.startswith(HEADER) and b"\n+" + name.encode() + b"\n" in text


def row(n, what, placed, cleared):
    local = os.path.join(WORK, "kills", str(n))
    shutil.rmtree(local, ignore_errors=True)
    os.makedirs(local)
    for name, data in placed.items():
        with open(os.path.join(local, name), "wb") as f:
            f.write(data)
    open(os.path.join(local, "hold"), "wb").close()
    held = None
    named = False
    run = start(local, os.path.join(WORK, "kills", "%d_held.txt" % n), 1000000)
    try:
        deadline = time.time() + 120
        while held is None and time.time() < deadline and run.poll() is None:
            time.sleep(0.05)
            held = held_file(local)
        # The journal names the file as soon as it is made.
        deadline = time.time() + 5
        while held is not None and not named and time.time() < deadline:
            named = journaled(local, held)
            time.sleep(0.05)
    finally:
        run.send_signal(signal.SIGKILL)
        run.wait()
    check(held is not None, "%s: the save is under way" % what)
    if held is None:
        return
    check(named, "%s: the journal names the save under way" % what)
    check(os.path.exists(os.path.join(local, held)), "%s: the kill leaves the temporary file" % what)
    os.remove(os.path.join(local, "hold"))
    console = os.path.join(WORK, "kills", "%d_after.txt" % n)
    run = start(local, console, 60)
    code = run.wait(timeout=120)
    text = open(console, encoding="utf-8", errors="replace").read()
    check(code == 0 and "saved 1\n" in text, "%s: the next run saves (exit %d)" % (what, code))
    check("the teardown left" not in text, "%s: the next run gives back its memory" % what)
    left = sorted(os.listdir(local))
    kept = sorted(name for name in placed if name.endswith(".tmp") and name not in cleared)
    check(left == sorted(["after.bin"] + kept),
          "%s: the next run leaves its save and what no journal named: %r" % (what, left))


for n, (what, placed, cleared) in enumerate(ROWS):
    row(n, what, placed, cleared)
sys.exit(1 if failures else 0)
