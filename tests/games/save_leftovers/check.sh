#!/usr/bin/env bash
# A run clears what a save killed mid-way left in the local folder: the
# temporary files the journal of saves under way names and does not strike,
# folders inside it too, and then the journal. Nothing else goes: not the
# game's own files of the temporary form (a second run finds those it wrote),
# nor a name of the journal's that is no temporary one, a line cut short, a
# link of that name, what lies behind a link or outside the folder. A save
# passes over the game's files that hold the names of its temporary file.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
test -f "$WORK/outside/o.json.~9.tmp" || { echo "the file behind a link was removed"; exit 1; }
test -f "$WORK/escape.~1.tmp" || { echo "a file outside the local folder was removed"; exit 1; }
test -L "$WORK/local/l.json.~3.tmp" || { echo "a link of the temporary form was removed"; exit 1; }
WORDS=()
[ -f "$HERE/runner_args" ] && read -r -a WORDS < "$HERE/runner_args"
"$RUNNER" --headless --game "$WORK/game" --local "$WORK/local" --frames 3 --console "$WORK/console2.txt" -- "${WORDS[@]}" >/dev/null 2>&1 ||
  { echo "second run failed"; cat "$WORK/console2.txt"; exit 1; }
python3 "$HERE/../console_check.py" /dev/stdin "$WORK/console2.txt" <<'LINES'
kept own.~3.tmp
kept notes.txt.~12.tmp
kept sub/deep.sav.~7.tmp
LINES
rm "$WORK/local/l.json.~3.tmp" "$WORK/local/linked"
python3 "$HERE/../files_check.py" "$WORK/local" --only <<'LIST'
j.json 02
j.json.~x.tmp 6b656570
j.json.~150.tmp.bak 6b656570
notes.~1.tmpx 6b656570
.~4.tmp 6b656570
j.json~5.tmp 6b656570
j.json.~0.tmp 6b656570
j.json.~1.tmp 6b656570
j.json.~2.tmp 6b656570
j.json.~3.tmp 6b656570
own.~3.tmp 6d696e65
notes.txt.~12.tmp 6d696e65
sub/deep.sav.~7.tmp 6d696e65
LIST
