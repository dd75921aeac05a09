#!/usr/bin/env bash
# scripts/run plays the game it is given with that game's own files: a game
# packed before it leaves nothing behind that the next one reads (its debug
# information would name another game's file and line). Run from a copy of
# the script, so that its build/run folder is the test's own.
#   run_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
SOURCE=$1 BUILD=$2 WORK=$3
rm -rf "$WORK"; mkdir -p "$WORK/root/scripts"
cp "$SOURCE/scripts/run" "$WORK/root/scripts/"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY "$WORK/root/scripts/run" --build "$BUILD" "$@" >"$WORK/out" 2>&1; }

# A second game whose error lies in its own file, at its second line.
mkdir -p "$WORK/second"
printf '{"name": "second", "objects": [{"name": "obj_b", "events": [{"event": "create", "code": "second.code"}]}],\n'\
' "rooms": [{"name": "rm_b", "instances": [{"x": 0, "y": 0, "object": "obj_b"}]}]}\n' >"$WORK/second/project.json"
printf 's = "text";\nb = -s;\n' >"$WORK/second/second.code"
mkdir -p "$WORK/packed" "$WORK/named"
"$BUILD/tessarine-pack" "$WORK/second" -o "$WORK/packed/game.win" >/dev/null || fail "the second game did not pack"
"$BUILD/tessarine-pack" "$WORK/second" -o "$WORK/named/second.win" >/dev/null 2>"$WORK/note" || fail "second.win did not pack"
# The packer says that the runner plays only game.win (and its game.kvdebug).
grep -qxF "tessarine-pack: note: the runner plays only a file named game.win: rename second.win to game.win and second.kvdebug to game.kvdebug to play it" "$WORK/note" ||
  fail "packing second.win gave no note: $(cat "$WORK/note")"

for given in "$WORK/packed/game.win" "$WORK/named/second.win"; do
  # The first game is packed by scripts/run itself, into its own folder.
  run "$SOURCE/tests/games/error_line"
  grep -qx "at fail_create.code:3" "$WORK/out" || fail "the first game's error: $(tail -c 400 "$WORK/out")"
  run "$given"
  grep -qx "at second.code:2" "$WORK/out" ||
    fail "scripts/run $(basename "$given") does not name its own file and line: $(grep "^at \|line" "$WORK/out")"
done
# A build folder without the programs is named in one line, exit 2, as a
# wrong argument.
env -u DISPLAY -u WAYLAND_DISPLAY "$WORK/root/scripts/run" --build "$WORK/nobuild" "$WORK/packed/game.win" \
  >"$WORK/out" 2>&1
code=$?
[ "$code" = 2 ] || fail "scripts/run --build with no programs ended with $code: $(cat "$WORK/out")"
[ "$(cat "$WORK/out")" = "scripts/run: $WORK/nobuild holds no built tessarine and tessarine-pack" ] ||
  fail "scripts/run --build with no programs said: $(cat "$WORK/out")"
[ "$failed" = 0 ] && echo "scripts/run plays each game with its own files"
exit "$failed"
