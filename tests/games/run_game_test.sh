#!/usr/bin/env bash
# Packs one game project, plays it headless and checks what it produced.
#   run_game_test.sh PACKER RUNNER PROJECT_DIR WORK_DIR [PACKER_OPTION...]
# Packer options follow the project (--code-text: the runner compiles the
# code text when it loads the game). A project with a file named
# "both_code_forms" is run twice by ctest: packed as bytecode and as code
# text, with the same checks.
# The project's check.sh (if any) runs last with WORK_DIR as argument; without
# one, expected.txt must appear, line by line in order, in the console.
# A project with a file named "window" is played in a window on a virtual X
# display (xvfb-run) instead, and skipped where xvfb-run is missing; its
# lsan.supp, if any, names leaks of libraries that the window brings in.
# A file named code_text packs the code as text only; a file named
# runner_args holds words for the runner's own command line (after "--").
# Optional files: frames (how many to play), answers (for message boxes),
# touches, keys and pads (scripts of a finger, a keyboard and gamepads, see the
# host's --touches, --keys and --pads), record (a file name: the runner
# records the input into it in the local folder), store.json (the store's
# catalogue, see the host's --store), audio_out (the mixed sound goes to
# WORK_DIR/audio.wav) and record_from.wav (the host's one capture device, fed
# from it); a folder named bundle is copied beside
# game.win, as files shipped in the installed folder. A folder named local is
# copied into the local folder, as files the game wrote in an earlier run.
# A file named local_in_game puts the local folder inside the game's folder
# (WORK_DIR/game/local in place of WORK_DIR/local), as a player may choose.
# A file named test_extension places the tests' native library
# ($TESS_TEST_EXTENSION): each line "game NAME" or "local NAME" copies it under
# NAME into the installed or the local folder. A check.sh finds the runner and
# the project in RUNNER and PROJECT.
set -euo pipefail
PACK=$1 RUNNER=$2 PROJECT=$3 WORK=$4
shift 4
LOCAL="$WORK/local"
[ -f "$PROJECT/local_in_game" ] && LOCAL="$WORK/game/local"
rm -rf "$WORK"; mkdir -p "$WORK/game" "$LOCAL"
CODE_TEXT=()
[ -f "$PROJECT/code_text" ] && CODE_TEXT=(--code-text)
"$PACK" "$PROJECT" -o "$WORK/game/game.win" "$@" "${CODE_TEXT[@]}"
if [ -d "$PROJECT/bundle" ]; then cp -RL "$PROJECT/bundle/." "$WORK/game/"; fi
if [ -d "$PROJECT/local" ]; then cp -RL "$PROJECT/local/." "$LOCAL/"; fi
if [ -f "$PROJECT/test_extension" ]; then
  while read -r where name; do
    case $where in "") continue ;; local) dir=$LOCAL ;; *) dir=$WORK/$where ;; esac
    cp "$TESS_TEST_EXTENSION" "$dir/$name"
  done < "$PROJECT/test_extension"
fi
FRAMES=$(cat "$PROJECT/frames" 2>/dev/null || echo 60)
ARGS=(--game "$WORK/game" --local "$LOCAL" --frames "$FRAMES"
      --console "$WORK/console.txt" --screenshot "$WORK/screenshot.png")
[ -f "$PROJECT/answers" ] && ARGS+=(--answers "$PROJECT/answers")
[ -f "$PROJECT/touches" ] && ARGS+=(--touches "$PROJECT/touches")
[ -f "$PROJECT/audio_out" ] && ARGS+=(--audio-out "$WORK/audio.wav")
[ -f "$PROJECT/keys" ] && ARGS+=(--keys "$PROJECT/keys")
[ -f "$PROJECT/pads" ] && ARGS+=(--pads "$PROJECT/pads")
[ -f "$PROJECT/store.json" ] && ARGS+=(--store "$PROJECT/store.json")
[ -f "$PROJECT/record" ] && ARGS+=(--record "$(cat "$PROJECT/record")")
[ -f "$PROJECT/record_from.wav" ] && ARGS+=(--record-from "$PROJECT/record_from.wav")
export RUNNER PROJECT
if [ -f "$PROJECT/runner_args" ]; then
  read -r -a WORDS < "$PROJECT/runner_args"
  ARGS+=(-- "${WORDS[@]}")
fi
PLAY=("$RUNNER" --headless)
if [ -f "$PROJECT/window" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "skipped: xvfb-run is not installed (scripts/deps installs it)"
    exit 0
  fi
  PLAY=(xvfb-run -a -s "-screen 0 1024x768x24" "$RUNNER")
  [ -f "$PROJECT/lsan.supp" ] && export LSAN_OPTIONS="suppressions=$PROJECT/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
set +e
"${PLAY[@]}" "${ARGS[@]}"
echo $? > "$WORK/exit_code"
set -e
if [ -x "$PROJECT/check.sh" ]; then
  exec "$PROJECT/check.sh" "$WORK"
fi
if [ -f "$PROJECT/expected.txt" ]; then
  # Every expected line must appear, in order.
  python3 "$(dirname "$0")/console_check.py" "$PROJECT/expected.txt" "$WORK/console.txt"
fi
