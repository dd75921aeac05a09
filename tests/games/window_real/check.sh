#!/usr/bin/env bash
# In a window the window builtins act on the window itself: window_set_fullscreen
# switches it to the virtual screen's 1024 x 768 and back to the window's own size
# (on a bare X server, with no window manager), window_get_fullscreen
# tells which, and window_set_size gives the window, and so window_get_width and
# window_get_height, 640 x 400, and a size larger than the screen is shrunk into
# it in the same aspect. The game ends itself once it has seen each.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/window_real/expected.txt" "$WORK/console.txt"
