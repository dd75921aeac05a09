#!/usr/bin/env bash
# A run clears what a save killed mid-way left in the local folder (names of
# exactly the temporary form, folders inside it too), and nothing else: not
# the links to such names, nor what lies behind a link outside the folder.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
test -f "$WORK/outside/o.json.~9.tmp" || { echo "the file behind a link was removed"; exit 1; }
test -L "$WORK/local/l.json.~3.tmp" || { echo "a link of the temporary form was removed"; exit 1; }
rm "$WORK/local/l.json.~3.tmp"
python3 "$HERE/../files_check.py" "$WORK/local" --only <<'LIST'
j.json 02
j.json.~x.tmp 6b656570
j.json.~150.tmp.bak 6b656570
notes.~1.tmpx 6b656570
.~4.tmp 6b656570
j.json~5.tmp 6b656570
LIST
