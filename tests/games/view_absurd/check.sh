#!/usr/bin/env bash
# A room's view placed and sized beyond the 32-bit range, then views, image
# indices and GUI scales of absurd size from game code: every frame is drawn
# and the run ends well (the sanitizer build stops at an out-of-range float
# conversion).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$(dirname "$0")/expected.txt" "$WORK/console.txt"
