#!/usr/bin/env bash
# Numbers past the 32-bit range as ids and sizes: the first run shows that
# the builtins refuse them (expected.txt); each further run writes a variable
# of the instance o + 2^32 (plain, an element, compound, an element whose
# index holds a branch), which is no instance: the game ends with the error
# (the tree interpreter refuses the compound assignment's read and stops the
# event instead).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
WORDS=()
[ -f "$PROJECT/runner_args" ] && read -r -a WORDS < "$PROJECT/runner_args"
for name in target element compound branched; do
  play_case "$name"
  want=255 text="Unable to find any instance for object index '2147483647'"
  # The tree interpreter reads the variable first and refuses that read.
  if [ "$name" = compound ] && [ ${#WORDS[@]} -gt 0 ]; then want=0 text="Unknown variable arr"; fi
  [ "$CODE" = "$want" ] || { echo "$name: exit code $CODE, not $want"; cat "$RUN/console.txt"; exit 1; }
  grep -qF -- "$text" "$RUN/console.txt" || { echo "$name: no \"$text\""; cat "$RUN/console.txt"; exit 1; }
  if grep -q "^not reached$" "$RUN/console.txt"; then echo "$name: the code went on"; exit 1; fi
done
