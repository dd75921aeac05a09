"""Checks of the game-world tests: the run ended with exit code 0 (or the code
in expected_exit), the lines of expected.txt appear in the console in order,
and each line of counts.txt ("N<TAB>text") appears exactly N times.

    world_check.py WORK_DIR PROJECT_DIR
"""
import os
import sys

work, project = sys.argv[1], sys.argv[2]
console = [l.rstrip("\n") for l in open(os.path.join(work, "console.txt"), encoding="utf-8", errors="replace")]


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
want = [l.rstrip("\n") for l in open(os.path.join(project, "expected.txt"), encoding="utf-8")]
i = 0
for line in console:
    if i < len(want) and line == want[i]:
        i += 1
if i < len(want):
    fail("missing from console (in order): " + want[i])
counts = os.path.join(project, "counts.txt")
if os.path.exists(counts):
    for entry in open(counts, encoding="utf-8"):
        entry = entry.rstrip("\n")
        if not entry:
            continue
        n, text = entry.split("\t", 1)
        if console.count(text) != int(n):
            fail("%r appears %d times, not %s" % (text, console.count(text), n))
