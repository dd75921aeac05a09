#!/usr/bin/env bash
# -oldexec with a game of code text that asks to play a game packed as
# bytecode: the tree interpreter has no code text to run in the next game,
# which would play with none of its code. The first game plays, and then the
# host refuses the next one as it refuses such a game given to it: one line
# naming its file, exit code 2.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
code=$(cat "$WORK/exit_code")
[ "$code" = 2 ] || { echo "exit code $code, not 2"; cat "$WORK/stderr.txt"; exit 1; }
grep -qxF "first game code ran" "$WORK/console.txt" || { echo "the first game did not play"; exit 1; }
want="tessarine: -oldexec runs code text, and $WORK/game/next.win holds its code as bytecode: pack it with tessarine-pack --code-text, or drop -oldexec"
grep -qxF "$want" "$WORK/stderr.txt" || { echo "standard error lacks '$want':"; cat "$WORK/stderr.txt"; exit 1; }
if grep -q "next game code ran\|no game code runs" "$WORK/console.txt"; then echo "the next game started"; exit 1; fi
echo "the next game refused as it should be"
