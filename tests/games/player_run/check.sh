#!/usr/bin/env bash
# kvw_player_run starts game files of the installed folder only: names found
# only in the local folder, or nowhere, and save folders outside the local
# folder are named on the terminal and change nothing; a game file of the
# installed folder ends the running game in the same frame, and the host
# plays it next, to its end, with the save folder the first game named as
# its local folder.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
python3 "$GAMES/console_check.py" "$GAMES/player_run/expected.txt" "$WORK/console.txt"
if grep -q "^step 3$" "$WORK/console.txt"; then echo "the game went on after kvw_player_run"; exit 1; fi
for said in "saved.win is not a game file of the installed folder" \
            "nowhere.win is not a game file of the installed folder" \
            "../outside is not a folder of the local folder"; do
  grep -qxF "player_run(): $said" "$WORK/stderr.txt" ||
    { echo "'$said' is not on the terminal:"; cat "$WORK/stderr.txt"; exit 1; }
done
[ "$(cat "$WORK/local/save/next.txt")" = "written by the next game" ] ||
  { echo "the next game did not write into its save folder:"; ls -R "$WORK/local"; exit 1; }
# A file of the installed folder that is no game is named on the terminal
# when its turn comes, and the run ends as a game that could not start does.
rm -rf "$WORK/broken" "$WORK/broken_local"
cp -R "$WORK/game" "$WORK/broken"
printf 'not a game\n' > "$WORK/broken/next.win"
set +e
"$RUNNER" --headless --unthrottled --game "$WORK/broken" --local "$WORK/broken_local" --console "$WORK/broken.txt" \
  2>"$WORK/broken_err.txt"
code=$?
set -e
[ "$code" = 1 ] || { echo "a broken next game ended with $code, not 1"; cat "$WORK/broken_err.txt"; exit 1; }
grep -q "^tessarine: the game $WORK/broken/next.win could not be loaded: " "$WORK/broken_err.txt" ||
  { echo "the broken next game is not named:"; cat "$WORK/broken_err.txt"; exit 1; }
if grep -q "the teardown left" "$WORK/broken.txt"; then echo "the broken next game left memory"; exit 1; fi
