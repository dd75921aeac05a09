"""Checks of the game-world tests: the run ended with exit code 0 (or the code
in expected_exit), the lines of expected.txt appear in the console in order,
and each line of counts.txt ("N<TAB>text") appears exactly N times.

    world_check.py WORK_DIR PROJECT_DIR
"""
import os
import sys

from console_check import first_missing, read_console, read_lines

work, project = sys.argv[1], sys.argv[2]
console = read_console(os.path.join(work, "console.txt"))


def fail(text):
    print(text)
    print("---- console ----")
    print("\n".join(console))
    sys.exit(1)


code = open(os.path.join(work, "exit_code")).read().strip()
expected_exit = os.path.join(project, "expected_exit")
want_code = open(expected_exit).read().strip() if os.path.exists(expected_exit) else "0"
if code != want_code:
    fail("exit code " + code + ", not " + want_code)
missing = first_missing(read_lines(os.path.join(project, "expected.txt")), console)
if missing is not None:
    fail("missing from console (in order): " + missing)
counts = os.path.join(project, "counts.txt")
if os.path.exists(counts):
    for entry in open(counts, encoding="utf-8"):
        entry = entry.rstrip("\n")
        if not entry:
            continue
        n, text = entry.split("\t", 1)
        if console.count(text) != int(n):
            fail("%r appears %d times, not %s" % (text, console.count(text), n))
