#!/usr/bin/env bash
# Gamepads fed by the host's --pads script: the builtins' answers (expected.txt),
# the game's pad constants reaching the fed buttons and axes, and a run that
# gives back all it made (the description asked every step included).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/input_pads/expected.txt" "$WORK/console.txt"
if grep -q "the teardown left" "$WORK/console.txt"; then
  grep "tessarine:" "$WORK/console.txt"; exit 1
fi
