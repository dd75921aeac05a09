#!/usr/bin/env bash
# The two programs' command lines as a user meets them: --help and --version
# answer on standard output with exit 0, a wrong argument gets one line naming
# it and exit 2, a game plays from its folder or its game.win, an output file
# that cannot be written ends the run with exit 1, and cmake --install puts
# both programs in bin/.
#   command_line_test.sh PACKER RUNNER SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
PACK=$1 RUNNER=$2 SOURCE=$3 BUILD=$4 WORK=$5
rm -rf "$WORK"; mkdir -p "$WORK"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# A game that ended gave back all the runner's memory: the console names
# nothing the teardown left.
all_returned() {
  if grep -q "the teardown left" "$1"; then fail "$2: $(grep "^tessarine: " "$1" | head -c 600)"; fi
}

# expect CODE STDOUT_PATTERN STDERR_PATTERN COMMAND...: the exit code, a
# pattern the output must hold ("" for empty output) and one the error output
# must hold ("" for empty); a non-empty error output must be a single line.
expect() {
  local code=$1 out=$2 err=$3; shift 3
  "$@" >"$WORK/out" 2>"$WORK/err"
  local got=$?
  [ "$got" = "$code" ] || fail "$* exited $got, not $code ($(head -c 300 "$WORK/err"))"
  if [ -z "$out" ]; then
    [ ! -s "$WORK/out" ] || fail "$* printed on standard output: $(head -c 200 "$WORK/out")"
  else
    grep -q -e "$out" "$WORK/out" || fail "$* standard output lacks '$out'"
  fi
  if [ -z "$err" ]; then
    [ ! -s "$WORK/err" ] || fail "$* printed on standard error: $(head -c 200 "$WORK/err")"
  else
    grep -q -e "$err" "$WORK/err" || fail "$* error output lacks '$err': $(head -c 200 "$WORK/err")"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$* error output is not one line: $(head -c 300 "$WORK/err")"
  fi
}

for prog in "$RUNNER" "$PACK"; do
  name=$(basename "$prog")
  expect 0 "^usage: $name " "" "$prog" --help
  expect 0 "^$name [0-9][0-9.]*\$" "" "$prog" --version
  expect 2 "" "unknown option --bogus" "$prog" --bogus
done
expect 2 "" "^tessarine: --frames .*'abc'" "$RUNNER" --frames abc
expect 2 "" "^tessarine: --frames .*'-3'" "$RUNNER" --frames -3 somewhere
expect 2 "" "^tessarine: --game needs a value" "$RUNNER" --headless --game
expect 2 "" "^tessarine: no game given" "$RUNNER" --headless
expect 2 "" "$WORK/nowhere" "$RUNNER" --headless "$WORK/nowhere"
expect 2 "" "unexpected argument $WORK/b" "$RUNNER" "$WORK" "$WORK/b"
expect 2 "" "^tessarine-pack: -o needs a value" "$PACK" "$SOURCE/tests/games/clear_red" -o
expect 2 "" "^tessarine-pack: no -o OUT given" "$PACK" "$SOURCE/tests/games/clear_red"

# A game plays from its folder, its game.win and --game.
mkdir -p "$WORK/game" "$WORK/local"
# A pack says what it did in one line.
expect 0 "^tessarine-pack: [0-9][0-9]* resources into $WORK/game/game.win ([0-9][0-9]* bytes) in [0-9.]* s\$" "" \
  "$PACK" "$SOURCE/tests/games/clear_red" -o "$WORK/game/game.win"
cp "$WORK/game/game.win" "$WORK/other.win"
for form in "$WORK/game" "$WORK/game/game.win" "--game $WORK/game"; do
  # shellcheck disable=SC2086
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --console "$WORK/play.txt" $form >"$WORK/out" 2>&1 ||
    fail "tessarine $form did not play: $(tail -c 300 "$WORK/out")"
  all_returned "$WORK/play.txt" "tessarine $form"
done
# A screenshot, sound or console file that cannot be written is named in one
# line and fails the run (a folder that does not exist; a device that takes no
# bytes); written ones end it with exit 0.
expect 1 "" "^tessarine: cannot write the screenshot $WORK/none/shot.png" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --screenshot "$WORK/none/shot.png" "$WORK/game"
expect 1 "" "^tessarine: audio: cannot write $WORK/none/sound.wav" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --audio-out "$WORK/none/sound.wav" "$WORK/game"
if [ -w /dev/full ]; then
  expect 1 "" "^tessarine: audio: cannot write /dev/full" \
    "$RUNNER" --headless --local "$WORK/local" --frames 5 --audio-out /dev/full "$WORK/game"
  expect 1 "" "^tessarine: cannot write /dev/full" \
    "$RUNNER" --headless --local "$WORK/local" --frames 5 --console /dev/full "$WORK/game"
fi
# -noaudio plays no sound, so there is none to write: --audio-out with it is
# a wrong argument.
expect 2 "" "^tessarine: --audio-out and -noaudio exclude each other" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --audio-out "$WORK/silent.wav" "$WORK/game" -- -noaudio
[ ! -e "$WORK/silent.wav" ] || fail "--audio-out with -noaudio wrote $WORK/silent.wav"
expect 0 "" "" "$RUNNER" --headless --local "$WORK/local" --frames 5 --screenshot "$WORK/shot.png" \
  --audio-out "$WORK/sound.wav" "$WORK/game"
[ -s "$WORK/shot.png" ] && [ -s "$WORK/sound.wav" ] || fail "no screenshot or sound file after a good run"
# Without --local the game writes under the data directory, in a folder named
# after the game's name in its file (the project's "name"), not its folder.
XDG_DATA_HOME=$WORK/xdg "$RUNNER" --headless --frames 5 "$WORK/game" >"$WORK/out" 2>&1 ||
  fail "tessarine without --local did not play: $(tail -c 300 "$WORK/out")"
[ -d "$WORK/xdg/tessarine/clear_red" ] || fail "no local folder named after the game: $(ls "$WORK/xdg/tessarine" 2>&1)"
expect 2 "" "other.win: the game file must be named game.win" "$RUNNER" --headless "$WORK/other.win"

# The terminal shows the game's own lines (the demo greets the player) and
# its errors; the runner's start-up and teardown trace joins them only with
# --verbose, and the console file always holds everything.
mkdir -p "$WORK/demo"
"$PACK" "$SOURCE/demo" -o "$WORK/demo/game.win" >/dev/null || fail "the demo did not pack"
for verbose in "" --verbose; do
  # shellcheck disable=SC2086
  "$RUNNER" --headless $verbose --local "$WORK/local" --frames 5 --console "$WORK/console.txt" "$WORK/demo" \
    >"$WORK/out" 2>"$WORK/err" || fail "the demo did not play: $(tail -c 300 "$WORK/err")"
  all_returned "$WORK/console.txt" "the demo ${verbose:-without --verbose}"
  grep -qx "Demo: the field. Shoot the rocks!" "$WORK/err" || fail "${verbose:-a plain run}: no game message on the terminal"
  for trace in "Entering main loop." "Create Error Form" "RunnerLoadGame: game.win" "GR_D3D_End()"; do
    grep -qx "$trace" "$WORK/console.txt" || fail "${verbose:-a plain run}: the console file lacks '$trace'"
    if [ -n "$verbose" ]; then
      grep -qx "$trace" "$WORK/err" || fail "--verbose: the terminal lacks '$trace'"
    elif grep -qx "$trace" "$WORK/err"; then
      fail "the runner's trace '$trace' reached the terminal without --verbose"
    fi
  done
done
[ "$(cat "$WORK/err")" = "$(cat "$WORK/console.txt")" ] || fail "--verbose: the terminal and the console file differ"

# A fatal error reaches the terminal once, with its line and the project file
# and line it was written at; the process ends
# with the runner's exit code.
mkdir -p "$WORK/error"
"$PACK" "$SOURCE/tests/games/error_line" -o "$WORK/error/game.win" >/dev/null || fail "error_line did not pack"
"$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/error" >"$WORK/out" 2>"$WORK/err"
[ $? = 255 ] || fail "a fatal error did not end with exit code 255"
[ "$(grep -c "Cannot operate on string type" "$WORK/err")" = 1 ] || fail "the fatal error is not on the terminal once: $(cat "$WORK/err")"
grep -q "(line 3) - b = -s;" "$WORK/err" || fail "the fatal error does not name its line: $(cat "$WORK/err")"
grep -qx "at fail_create.code:3" "$WORK/err" || fail "the fatal error does not name its file and line: $(cat "$WORK/err")"

# A placed instance of an object that does not exist, a name two resources
# share, a tab written raw in a string, an object that is its own parent and
# a NUL written as an escape fail the pack with exit 1 and their place, and
# write no game.
mkdir -p "$WORK/bad"
for bad in '{"objects": [{"name": "o"}],
 "rooms": [{"name": "r", "instances": [{"object": 99}]}]}|project.json:2:51: room r: object 99 does not exist' \
           '{"objects": [{"name": "twin"}],
 "sprites": [], "rooms": [{"name": "twin"}]}|project.json:2:36: room twin: the name is taken by object 0; code names a resource by its name, so each needs a name of its own' \
           $'{"name": "a\tb"}|project.json:1:12: control character U+0009 inside a string; write it as .t' \
           '{"objects": [{"name": "obj_coin", "parent": "obj_coin"}]}|project.json:1:45: object obj_coin: the parent chain loops: obj_coin -> obj_coin' \
           '{"name": "Co\u0000in"}|project.json:1:13: .u0000 inside a string; a text of the game ends at a NUL character'; do
  printf '%s' "${bad%%|*}" >"$WORK/bad/project.json"
  expect 1 "" "^tessarine-pack: ${bad#*|}\$" "$PACK" "$WORK/bad" -o "$WORK/bad/out/game.win"
  [ ! -e "$WORK/bad/out/game.win" ] || fail "a refused project wrote a game: ${bad#*|}"
done

# A misspelt sound and room are variables that nothing sets: the pack warns
# of each with the resource it likely means and still writes the game;
# --strict, or "strict": true in project.json, fails the pack on them and
# writes no game.
mkdir -p "$WORK/misspelt"
"$PACK" "$SOURCE/tests/host/misspelt" -o "$WORK/misspelt/loose" >"$WORK/out" 2>"$WORK/err" ||
  fail "the misspelt project did not pack without --strict: $(cat "$WORK/err")"
for said in "code/player_create.code:3:18: warning: snd_jmup is read but never set; did you mean snd_jump?" \
            "code/player_create.code:4:11: warning: rm_plya is read but never set; did you mean rm_play?"; do
  grep -qxF "tessarine-pack: $said" "$WORK/err" || fail "the pack does not say '$said': $(cat "$WORK/err")"
done
[ -f "$WORK/misspelt/loose/game.win" ] || fail "a pack with warnings wrote no game"
"$PACK" "$SOURCE/tests/host/misspelt" -o "$WORK/misspelt/strict" --strict >"$WORK/out" 2>"$WORK/err"
[ $? = 1 ] || fail "a strict pack of misspelt names did not end with exit 1"
for said in "code/player_create.code:3:18: error: snd_jmup is read but never set; did you mean snd_jump?" \
            "code/player_create.code:4:11: error: rm_plya is read but never set; did you mean rm_play?"; do
  grep -qF "$said" "$WORK/err" || fail "the strict pack does not say '$said': $(cat "$WORK/err")"
done
[ ! -e "$WORK/misspelt/strict/game.win" ] || fail "a failed strict pack wrote a game"
cp -R "$SOURCE/tests/host/misspelt" "$WORK/misspelt/project"
sed -i 's/"name": "misspelt",/"name": "misspelt", "strict": true,/' "$WORK/misspelt/project/project.json"
"$PACK" "$WORK/misspelt/project" -o "$WORK/misspelt/by_project" >"$WORK/out" 2>"$WORK/err"
[ $? = 1 ] || fail "\"strict\": true in project.json did not fail the pack"
grep -qF "did you mean rm_play?" "$WORK/err" || fail "the project's strict pack does not name rm_play: $(cat "$WORK/err")"

# A project folder is no game: one line says so and how to pack or play it.
expect 2 "" "^tessarine: $SOURCE/tests/games/clear_red is a project folder: pack it with tessarine-pack $SOURCE/tests/games/clear_red -o OUT, or play it with scripts/run $SOURCE/tests/games/clear_red\$" \
  "$RUNNER" --headless --local "$WORK/local" "$SOURCE/tests/games/clear_red"

# A folder without a game is a wrong argument: one line names the folder
# given, not the local one.
mkdir -p "$WORK/empty"
expect 2 "" "^tessarine: $WORK/empty holds no game.win\$" "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/empty"
expect 2 "" "^tessarine: $WORK/empty holds no game.win\$" "$RUNNER" --headless --local "$WORK/local" --game "$WORK/empty"

# A damaged game file is refused with a line on the terminal naming the
# step that failed, not only in the console file.
mkdir -p "$WORK/cut"
head -c 200 "$WORK/game/game.win" >"$WORK/cut/game.win"
"$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/cut" >"$WORK/out" 2>&1
[ $? = 1 ] || fail "a damaged game file did not end with exit 1"
grep -q "^tessarine: the game in $WORK/cut could not be loaded: " "$WORK/out" ||
  fail "the damaged game file is not named on the terminal: $(cat "$WORK/out")"

# A key script names its keys by code or by name; a name that is no key is
# refused with its line before anything plays. --fullscreen is taken, and
# headless nothing is shown.
printf '2 press left\n3 press Banana\n' >"$WORK/keys"
expect 2 "" "^tessarine: $WORK/keys:2: expected FRAME press|release KEY" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --keys "$WORK/keys" "$WORK/game"
expect 0 "" "" "$RUNNER" --headless --fullscreen --local "$WORK/local" --frames 5 "$WORK/game"
# A recording to play back, or a microphone's file, that is not there is a
# wrong argument too, named before anything plays.
expect 2 "" "^tessarine: cannot open missing.rec (in $WORK/local or $WORK/game)\$" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --playback missing.rec "$WORK/game"
# The recording's file lies in the local folder (a recording to play may
# also lie in the game's folder): a name that leaves it, or a folder, is a
# wrong argument, named before anything plays, and a good name records.
printf 'recorded\n' >"$WORK/outside.rec"
for option in --record --playback; do
  for name in "$WORK/outside.rec" ../outside.rec 'sub\..\..\outside.rec' sub/; do
    expect 2 "" "^tessarine: $option takes a file name inside the local folder, not " \
      "$RUNNER" --headless --local "$WORK/local" --frames 5 "$option" "$name" "$WORK/game"
  done
done
mkdir -p "$WORK/local/takes"
expect 2 "" "^tessarine: --record takes is a folder in $WORK/local\$" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --record takes "$WORK/game"
for option in --record --playback; do
  "$RUNNER" --headless --local "$WORK/local" --frames 5 "$option" takes/input.rec "$WORK/demo" >"$WORK/out" 2>&1 ||
    fail "$option takes/input.rec did not play: $(tail -c 300 "$WORK/out")"
  [ -s "$WORK/local/takes/input.rec" ] || fail "$option takes/input.rec: no recording in the local folder"
done
# Nor may a link, or a file, lie on the way to a file to write in the local
# folder: the runner could not write it there, and the recording or profile
# would be lost at the end.
mkdir -p "$WORK/elsewhere"
ln -sfn "$WORK/elsewhere" "$WORK/local/lnk"
printf 'plain\n' >"$WORK/local/plain.txt"
for words in "--record lnk/new.dat" "-- -profiledump lnk/prof.txt 0" "-- -record lnk/new.dat"; do
  option=${words#-- }
  # shellcheck disable=SC2086
  expect 2 "" "^tessarine: ${option%% *} lnk/.* lies behind a link in $WORK/local\$" \
    "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/game" $words
done
expect 2 "" "^tessarine: --record plain.txt/new.dat: plain.txt is a file in $WORK/local, not a folder\$" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --record plain.txt/new.dat "$WORK/game"
[ -z "$(ls "$WORK/elsewhere")" ] || fail "a file was written through the link: $(ls "$WORK/elsewhere")"

# The runner's own switches (after --) are checked by the runner's table
# before anything plays: a switch without its words, a count of seconds that
# is no whole number or too large, and a profile's file outside the local
# folder are wrong arguments. A good profile is written in the local folder,
# in the folders its name makes.
for words in "-profiledump" "-profiledump prof.txt" "-oldexec -profiledump"; do
  # shellcheck disable=SC2086
  expect 2 "" "^tessarine: -profiledump needs a file name and a number of seconds\$" \
    "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/game" -- $words
done
expect 2 "" "^tessarine: -profiledump takes a whole number of seconds, not 'often'\$" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/game" -- -profiledump prof.txt often
expect 2 "" "^tessarine: -profiledump takes at most 2147483647 seconds, not 99999999999\$" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/game" -- -profiledump prof.txt 99999999999
expect 2 "" "^tessarine: --record needs a file name, not an empty one\$" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --record "" "$WORK/game"
expect 0 "" "" "$RUNNER" --headless --local "$WORK/local" --frames 5 --console "$WORK/made.txt" "$WORK/game" \
  -- -profiledump made/deeper/prof.txt 0
[ -s "$WORK/local/made/deeper/prof.txt" ] || fail "-profiledump made/deeper/prof.txt 0: the folders were not made"
if grep -q "Unable to save" "$WORK/made.txt"; then fail "-profiledump into new folders: $(grep "Unable" "$WORK/made.txt")"; fi
for name in ../prof.txt "$WORK/prof.txt" 'sub\..\..\prof.txt' sub/; do
  expect 2 "" "^tessarine: -profiledump takes a file name inside the local folder, not " \
    "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/game" -- -profiledump "$name" 0
done
[ ! -e "$WORK/prof.txt" ] || fail "a refused profile was written outside the local folder"
expect 0 "" "" "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/game" -- -profiledump takes/prof.txt 0 -oldexec
[ -s "$WORK/local/takes/prof.txt" ] || fail "-profiledump takes/prof.txt 0: no profile in the local folder"
expect 2 "" "^tessarine: --record-from $WORK/none.wav: " \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 --record-from "$WORK/none.wav" "$WORK/game"

# The words after -- are the game's parameters too, read as the runner
# reads its command line (double quotes group and are not kept), ahead of
# -game game.win: in bytecode, in code text on the virtual machine and on
# the tree interpreter (-oldexec). A word that looks like a switch and is
# none is named in one line, and the game plays; an empty word is kept, given
# as "" or as an empty word of its own, and a quote may close in a later word.
# -oldexec on a game packed as bytecode, which holds no code text to run, is
# a wrong argument.
mkdir -p "$WORK/params/bytecode" "$WORK/params/text"
"$PACK" "$SOURCE/tests/host/params" -o "$WORK/params/bytecode/game.win" >/dev/null || fail "params did not pack"
"$PACK" "$SOURCE/tests/host/params" -o "$WORK/params/text/game.win" --code-text >/dev/null ||
  fail "params did not pack as code text"
# params FORM EXPECTED_LINE EXPECTED_ERROR WORDS...: the game's line of its
# parameters, and the runner's own line on standard error ("" for none).
params() {
  local form=$1 said=$2 err=$3; shift 3
  "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/params/$form" -- "$@" >"$WORK/out" 2>"$WORK/err"
  local got=$?
  [ "$got" = 0 ] || fail "params ($form) $* exited $got: $(head -c 300 "$WORK/err")"
  grep -qxF "$said" "$WORK/err" || fail "params ($form) $*: no line '$said': $(grep -a "params\|tessarine" "$WORK/err" | head -c 300)"
  if [ -n "$err" ]; then
    [ "$(grep -c "^tessarine: " "$WORK/err")" = 1 ] && grep -qxF "$err" "$WORK/err" ||
      fail "params ($form) $*: the runner's line is not '$err': $(grep "^tessarine: " "$WORK/err")"
  elif grep -q "^tessarine: " "$WORK/err"; then
    fail "params ($form) $*: $(grep "^tessarine: " "$WORK/err")"
  fi
}
for form in bytecode text; do
  params $form "params 5[x y][ab cd][-debug][-game][game.win]" "" '"x y"' 'a"b c"d' -debug
  params $form "params 6[-bogus][level5][-Oldexec][][-game][game.win]" \
    "tessarine: no switch of the runner, kept as the game's parameters: -bogus, -Oldexec" \
    -bogus level5 -Oldexec '""'
done
# The host joins the words alike for either code form.
params text "params 6[level][][x y][][-game][game.win]" "" level '' '"x' 'y"' ''
# A double quote that no later word closes would take the runner's own
# -game game.win into the game's last word: the word that opens it is named
# in one line, with exit code 2, before anything plays.
for case in 'a"b c|a"b' '-record x"y|x"y' 'x "y"z" w|"y"z"'; do
  # shellcheck disable=SC2086
  expect 2 "" "^tessarine: the word ${case#*|} after -- opens a double quote that no word closes\$" \
    "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/params/text" -- ${case%%|*}
done
params text "params 6[x y][ab cd][-debug][-oldexec][-game][game.win]" "" '"x y"' 'a"b c"d' -debug -oldexec
expect 2 "" "^tessarine: -oldexec runs code text, and $WORK/params/bytecode holds its code as bytecode: pack it with tessarine-pack --code-text, or drop -oldexec\$" \
  "$RUNNER" --headless --local "$WORK/local" --frames 5 "$WORK/params/bytecode" -- -oldexec

# Installing puts both programs in bin/ under the prefix.
cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/out" 2>&1 || fail "cmake --install: $(tail -c 300 "$WORK/out")"
for name in tessarine tessarine-pack; do
  [ -x "$WORK/prefix/bin/$name" ] || fail "cmake --install left no bin/$name"
done

[ "$failures" = 0 ] && echo "all command-line checks passed"
exit $((failures > 0))
