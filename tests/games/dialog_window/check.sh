#!/usr/bin/env bash
# In a window the game's asynchronous dialogs hold nothing up: with a text
# input up in its window and a message waiting for it, neither answered, the
# game steps on and ends at the frame limit with exit code 0 (the dialog's
# window goes with it), and no answer reaches it meanwhile.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
if grep -q "^an answer" "$WORK/console.txt"; then
  echo "an answer nobody gave reached the game:"; grep "^an answer" "$WORK/console.txt"; exit 1
fi
