#!/usr/bin/env bash
# Plays the guide's coin game (docs/coin) as a player would: the right arrow
# held takes the three coins on the player's row (score and chime), the score
# is drawn in the top-left corner, and the best score is saved; a second run
# starts from that save file and shows the best score it kept.
#   coin_test.sh PACKER RUNNER SOURCE_DIR WORK_DIR
set -euo pipefail
PACK=$1 RUNNER=$2 SRC=$3 WORK=$4
GAMES=$SRC/tests/games
rm -rf "$WORK"; mkdir -p "$WORK"

# First run: no save file yet; the right arrow from frame 2 to frame 80.
cp -R "$SRC/docs/coin" "$WORK/first"
printf '2 press 39\n80 release 39\n' > "$WORK/first/keys"
echo 120 > "$WORK/first/frames"
printf '%s\n' "Best so far: 0" "Score: 1" "Score: 2" "Score: 3" > "$WORK/first/expected.txt"
"$GAMES/run_game_test.sh" "$PACK" "$RUNNER" "$WORK/first" "$WORK/first.run"
code=$(cat "$WORK/first.run/exit_code")
if [ "$code" != 0 ]; then echo "first run: exit code $code"; cat "$WORK/first.run/console.txt"; exit 1; fi
if grep -q "Score: 4" "$WORK/first.run/console.txt"; then echo "first run: a fourth coin was taken"; exit 1; fi
if ! tr -d '\r' < "$WORK/first.run/local/save.ini" | grep -qx 'best="3.000000"'; then
  echo "first run: save.ini does not hold the best score 3:"; cat "$WORK/first.run/local/save.ini"; exit 1
fi
# The score line in white at the top left, the player (blue) at the right edge.
PYTHONPATH="$GAMES" python3 - "$WORK/first.run/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
white = sum(1 for y in range(0, 40) for x in range(0, 300) if png.pixel_at(rows, x, y) == "FFFFFFFF")
blue = png.count_colour(rows, "285ADCFF", 0, w, 0, h)
if white < 200 or blue < 400:
    print("screenshot: %d white pixels of the score, %d blue pixels of the player" % (white, blue)); sys.exit(1)
PY

# Second run: the save file of the first run is in the local folder.
cp -R "$SRC/docs/coin" "$WORK/second"
mkdir -p "$WORK/second/local"
cp "$WORK/first.run/local/save.ini" "$WORK/second/local/"
echo 10 > "$WORK/second/frames"
printf '%s\n' "Best so far: 3" > "$WORK/second/expected.txt"
"$GAMES/run_game_test.sh" "$PACK" "$RUNNER" "$WORK/second" "$WORK/second.run"
code=$(cat "$WORK/second.run/exit_code")
if [ "$code" != 0 ]; then echo "second run: exit code $code"; cat "$WORK/second.run/console.txt"; exit 1; fi
echo "coin game: three coins, score drawn, best score saved and read back"
