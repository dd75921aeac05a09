#!/usr/bin/env bash
# A snake game written from docs/ alone (title room, a view following the
# head over a larger room, the field in a ds_grid, a sound, the best score
# in an INI file): space starts it, the snake eats the food ahead, turns
# down and dies at the bottom wall, where the view has stopped at the room's
# edge; the best score is saved and the title reads it back. The score is
# drawn on the GUI layer, the snake and the food in the room.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
HERE=$(cd "$(dirname "$0")" && pwd)
expect_exit_0
python3 "$GAMES/console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
if ! tr -d '\r' < "$WORK/local/snake.ini" | grep -qx 'best="1.000000"'; then
  echo "snake.ini does not hold the best score 1:"; cat "$WORK/local/snake.ini"; exit 1
fi
# The sound of the food is heard: the mixed sound is not silent.
check_py "$WORK/audio.wav" <<'PY'
import struct, sys, wave
w = wave.open(sys.argv[1])
data = w.readframes(w.getnframes())
peak = max(abs(v) for v in struct.unpack("<%dh" % (len(data) // 2), data)) if data else 0
if peak < 1000:
    print("the mixed sound is silent (peak %d)" % peak); sys.exit(1)
PY
