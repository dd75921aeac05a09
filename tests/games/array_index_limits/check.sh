#!/usr/bin/env bash
# Array indexes at their limits: the first run reads and writes the last
# legal ones; each further run (named by which.txt in the local folder) makes
# one refused access. Bytecode reports the index check's error, which ends
# the game; the tree interpreter reports its own text and goes on, and the
# game's next step shows that nothing was written.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
WORDS=()
[ -f "$PROJECT/runner_args" ] && read -r -a WORDS < "$PROJECT/runner_args"
for entry in write:big write2:neg rowfar:big local:big read2:neg otherread:neg othercompound:big \
             compound2:neg with:neg wrap:big wrapread:big wrapfar:big wrapneg:neg wraprow:big wrapother:big; do
  name=${entry%%:*} kind=${entry#*:}
  play_case "$name"
  if [ ${#WORDS[@]} -gt 0 ]; then
    want=0
    if [ "$kind" = neg ]; then text="Negative array index"; else text="Array index >= 32000"; fi
    printf 'case %s\nafter: ga 1, gg rows 1, gg row 0 1, arr 1, values 1 2 4\n' "$name" > "$RUN/expected.txt"
  else
    want=255
    if [ "$kind" = neg ]; then text="Array index must be +'ve"; else text="Array index must be < 32000"; fi
    printf 'case %s\n' "$name" > "$RUN/expected.txt"
  fi
  [ "$CODE" = "$want" ] || { echo "$name: exit code $CODE, not $want"; cat "$RUN/console.txt"; exit 1; }
  python3 "$HERE/../console_check.py" "$RUN/expected.txt" "$RUN/console.txt" || { echo "in case $name"; exit 1; }
  grep -qF -- "$text" "$RUN/console.txt" || { echo "$name: no \"$text\""; cat "$RUN/console.txt"; exit 1; }
  if grep -q "^not reached$" "$RUN/console.txt"; then echo "$name: the code went on"; exit 1; fi
done
