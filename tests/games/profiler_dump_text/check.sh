#!/usr/bin/env bash
# The game of profiler_dump written as code text: its report names the units
# the runner compiled from the text as the packer names the bytecode of the
# same code, and no line is left unnamed.
set -euo pipefail
WORK=$1
REPORT="$WORK/local/prof.txt"
fail() { echo "$1"; echo "---- report ----"; cat "$REPORT" 2>/dev/null || true; exit 1; }
[ "$(cat "$WORK/exit_code")" = 0 ] || fail "exit code $(cat "$WORK/exit_code")"
[ -f "$REPORT" ] || fail "no report"
grep -q "^tql_Script_scr_first " "$REPORT" || fail "no line for scr_first"
grep -q "^tql_Script_scr_second " "$REPORT" || fail "no line for scr_second"
grep "^tql_Object_obj_main_Step_0 " "$REPORT" | awk '{ if ($4 != "1.000") exit 1 } END { if (NR != 1) exit 1 }' ||
  fail "no line for the step event's code once a frame"
! grep -q "^<?> " "$REPORT" || fail "a section without a name"
