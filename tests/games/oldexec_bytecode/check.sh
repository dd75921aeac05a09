#!/usr/bin/env bash
# -oldexec on a game packed as bytecode: the tree interpreter has no code text
# to run, so the game would play with none of its code. The host refuses the
# command line with exit 2 and one line, before anything plays.
set -euo pipefail
WORK=$1
code=$(cat "$WORK/exit_code")
[ "$code" = 2 ] || { echo "exit code $code, not 2"; exit 1; }
want="tessarine: -oldexec runs code text, and $WORK/game holds its code as bytecode: pack it with tessarine-pack --code-text, or drop -oldexec"
[ "$(cat "$WORK/stderr.txt")" = "$want" ] || { echo "standard error is not '$want':"; cat "$WORK/stderr.txt"; exit 1; }
if [ -e "$WORK/console.txt" ] && grep -q "code ran" "$WORK/console.txt"; then echo "game code ran"; exit 1; fi
echo "refused as it should be"
