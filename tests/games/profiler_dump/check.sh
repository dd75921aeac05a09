#!/usr/bin/env bash
# "-profiledump prof.txt 0" writes the report at the end of the run: the
# game's name and the system's, the frame count, and one merged line per
# section: the builtin called from both scripts is one line; the frame's
# start and end (present) are stages of their own, once a frame, and so is
# the step event's code; each of the two instances drawn by default is a
# sprite draw of its own.
set -euo pipefail
WORK=$1
REPORT="$WORK/local/prof.txt"
fail() { echo "$1"; echo "---- report ----"; cat "$REPORT" 2>/dev/null || true; exit 1; }
[ "$(cat "$WORK/exit_code")" = 0 ] || fail "exit code $(cat "$WORK/exit_code")"
grep -q "^Dumping profile data to .*prof.txt$" "$WORK/console.txt" || fail "no 'Dumping profile data to' line"
[ -f "$REPORT" ] || fail "no report"
[ "$(sed -n 1p "$REPORT")" = "profiler_dump (WindowsPhone)" ] || fail "first line"
[ -z "$(sed -n 2p "$REPORT")" ] || fail "second line not empty"
sed -n 3p "$REPORT" | grep -q "^Frame Count: *[0-9]" || fail "third line is not the frame count"
grep -q "^CALL  *MS/FRAME  *MS/CALL  *CALLS/FRAME$" "$REPORT" || fail "no column heading"
[ "$(grep -c "^point_distance " "$REPORT")" = 1 ] || fail "the builtin is not one merged line"
grep "^point_distance " "$REPORT" | awk '{ if ($4 != "2.000") exit 1 }' || fail "the builtin is not called twice a frame"
grep -q "^tql_Script_scr_first " "$REPORT" || fail "no line for scr_first"
grep -q "^tql_Script_scr_second " "$REPORT" || fail "no line for scr_second"
grep -q "^\[DoAStep\] " "$REPORT" || fail "no line for the game step"
# The step event's code is a section of its own, once a frame.
grep "^tql_Object_obj_main_Step_0 " "$REPORT" | awk '{ if ($4 != "1.000") exit 1 } END { if (NR != 1) exit 1 }' ||
  fail "no line for the step event's code once a frame"
grep "^\[SpriteDrawSimple\] " "$REPORT" | awk '{ if ($4 != "2.000") exit 1 } END { if (NR != 1) exit 1 }' ||
  fail "no line for [SpriteDrawSimple] twice a frame"
for stage in Start_Frame End_Frame; do
  grep "^\[$stage\] " "$REPORT" | awk '{ if ($4 != "1.000") exit 1 } END { if (NR != 1) exit 1 }' ||
    fail "no line for [$stage] once a frame"
done
