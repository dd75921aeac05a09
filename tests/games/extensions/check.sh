#!/usr/bin/env bash
# The console lines in order; each library loaded once however many
# definitions use it; none from the store package; the package's
# finalisation ran at game end with what its initialisation set.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
check_py "$WORK" <<'PY'
import sys
work = sys.argv[1]
console = open(work + "/console.txt").read()
for name, times in (("libtessext.so", 1), ("libtessrun.so", 1), ("libkivo.so", 0)):
    loads = [l for l in console.splitlines() if l.startswith("Testing extension - ") and name in l]
    if len(loads) != times:
        sys.exit(f"{name} loaded {len(loads)} times, expected {times}")
    # From the installed folder, by its full path.
    if loads and not loads[0].endswith("/game/" + name + "- success!"):
        sys.exit("loaded as " + loads[0])
mark = open(work + "/extension_mark.txt").read()
if mark != "finalised 42\n":
    sys.exit("finalisation mark: " + repr(mark))
PY
