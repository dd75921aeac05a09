#!/usr/bin/env bash
# A looping sync group of two Ogg sounds (330 Hz for one second, 880 Hz for one
# and a half) carries both tones, each wrapped at its own length, until it is
# stopped at frame 150; then a looping WAV sound plays with the audio debug
# view on: in the last frame the playing source's row at y 100 shows its
# numbers in white from x 10, and its white bar (one
# overlay line high, from x 220 after the columns of overlay-font widths)
# carries the buffer's number 0 in red at x 260. The console lines are the
# builtins' answers.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/audio_sync/expected.txt" "$WORK/console.txt"
check_py "$WORK/audio.wav" "$WORK/screenshot.png" <<'PY'
import sys
from wav_tone import power
import png_pixels as png
problems = []
# Across both wraps of the shorter sound, and after the group stopped.
for start, end in ((0.3, 0.9), (1.1, 1.4), (1.6, 2.3)):
    low, high = power(sys.argv[1], start, end, 330), power(sys.argv[1], start, end, 880)
    print("%.1f-%.1f s: 330 Hz %.0f, 880 Hz %.0f" % (start, end, low, high))
    if low < 2000 or high < 2000:
        problems.append("both tones not heard at %.1f s" % start)
w, h, rows = png.read_png(sys.argv[2])
def at(x, y):
    return png.pixel_at(rows, x, y)
def count(colour, x0, x1, y0, y1):
    return png.count_colour(rows, colour, x0, x1, y0, y1)
if count("FFFFFFFF", 10, 16, 101, 109) < 5:
    problems.append("no white source name at (10, 100)")
if count("FF0000FF", 260, 266, 101, 109) < 5:
    problems.append("no red buffer number at (260, 100)")
if at(219, 107) == "FFFFFFFF" or at(221, 107) != "FFFFFFFF":
    problems.append("the bar does not begin at x 220: %s %s" % (at(219, 107), at(221, 107)))
if at(300, 107) != "FFFFFFFF":
    problems.append("no bar at (300, 107): %s" % at(300, 107))
if at(300, 130) == "FFFFFFFF":
    problems.append("a bar below the row at (300, 130)")
if problems:
    print("\n".join(problems)); sys.exit(1)
PY
