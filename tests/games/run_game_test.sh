#!/usr/bin/env bash
# Packs one game project, plays it headless and checks what it produced.
#   run_game_test.sh PACKER RUNNER PROJECT_DIR WORK_DIR [--tree] [PACKER_OPTION...]
# Packer options follow the project (--code-text: the runner compiles the
# code text when it loads the game). --tree plays the tree interpreter's
# form: the code packed as text (--code-text) and the runner's word -oldexec
# after the project's runner_args; the files of the project's folder tree/
# (if any) replace the project's own for this form: the game is packed and
# checked from a copy of the project with them laid over it (its check.sh
# finds beside it what it names in tests/games as ../NAME). An override
# replaces a file and cannot take one away: a check the tree form must not
# make gets a file of its own (expected_exit holding 0, say).
# ctest plays every project as bytecode (game.NAME); each marker file adds
# one form: a file named "both_code_forms" adds the code text
# (game.NAME.code_text), a file named "three_code_forms" the tree
# interpreter's (game.NAME.tree, with --tree); a game played in all three
# forms holds both. Every form runs the same checks.
# The project's check.sh (if any) runs last with WORK_DIR as argument; without
# one, expected.txt must appear, line by line in order, in the console.
# A project with a file named "window" is played in a window on a virtual X
# display (xvfb-run) instead, and skipped where xvfb-run is missing (the
# host itself suppresses the leaks of libraries the window brings in).
# A file named code_text packs the code as text only; a file named
# runner_args holds words for the runner's own command line (after "--").
# A file named timeout holds the seconds the run may take: a run still going
# then is killed, and its exit code (137) fails the checks.
# Games run unthrottled (the host's --unthrottled: frames back to back, the
# game's clock moving one frame's time per frame); a file named throttled
# plays the game in real time instead, for tests whose subject is real time
# (peers, servers and debuggers beside the game, sound threads in real time).
# Optional files: frames (how many to play), answers (for message boxes),
# touches, keys and pads (scripts of a finger, a keyboard and gamepads, see the
# host's --touches, --keys and --pads), record (a file name: the runner
# records the input into it in the local folder), store.json (the store's
# catalogue, see the host's --store), audio_out (the mixed sound goes to
# WORK_DIR/audio.wav) and record_from.wav (the host's one capture device, fed
# from it); a folder named bundle is copied beside
# game.win, as files shipped in the installed folder. A folder named local is
# copied into the local folder, as files the game wrote in an earlier run.
# A folder named games holds more projects, each packed as the game is (the
# same code form, or as bytecode when it holds a file named bytecode) into
# the installed folder as NAME.win (NAME its folder's name) with its debug
# information as NAME.kvdebug: game files that game code can ask to play next.
# A file named local_in_game puts the local folder inside the game's folder
# (WORK_DIR/game/local in place of WORK_DIR/local), as a player may choose.
# A file named test_extension places the tests' native library
# ($TESS_TEST_EXTENSION): each line "game NAME" or "local NAME" copies it under
# NAME into the installed or the local folder. A check.sh finds the runner and
# the project in RUNNER and PROJECT. A project's setup.sh (if any) runs just
# before the play with WORK_DIR and the local folder as arguments, for what
# copying cannot place (symbolic links, files outside both roots).
# A file named debugger holds a port: a debugger attaches to the game on that
# port (the project's "debugger_port"; its options_ini turns the debugger
# on), lets the game run and leaves; its steps go to WORK_DIR/debugger.txt.
# A file named free_port gives the game a debugger port nobody listens on:
# one the system hands out and that is let go again, as the network unit
# tests pick theirs. The project is packed from a copy of its folder whose
# "debugger_port" is that port, and the port goes to WORK_DIR/port for the
# peer and the debugger's session.
# A file named open_descriptors holds a count: the runner starts with that
# many descriptors of /dev/null already open, as a launcher that leaks its
# own leaves them, and its soft limit raised to make room (the test is skipped
# where the hard limit is too low); the lowest descriptor still free then goes
# to WORK_DIR/free_descriptor.
# A file named peer.py is another program on the network: it runs beside the
# game (python3 peer.py WORK_DIR, its output in WORK_DIR/peer.txt), and the
# test fails when it fails.
# The runner's standard error goes to WORK_DIR/stderr.txt too (what a player
# sees on the terminal).
# Every game fails when its console names memory of the runner that the
# teardown left ("the teardown left ..."), whatever its checks say.
set -euo pipefail
PACK=$1 RUNNER=$2 PROJECT=$3 WORK=$4
shift 4
TREE=
[ "${1:-}" = --tree ] && { TREE=1; shift; }
rm -rf "$WORK"
# copy_project: packs and checks from a copy of the project, in a folder
# beside links to everything else in the project's parent folder (the files
# and games of tests/games that check scripts name as ../NAME).
copy_project() {
  [ -d "$WORK/project" ] && return
  mkdir -p "$WORK/project"
  local name entry
  name=$(basename "$PROJECT")
  for entry in "$(dirname "$PROJECT")"/*; do
    [ "$(basename "$entry")" != "$name" ] && ln -s "$entry" "$WORK/project/"
  done
  PACK_FROM=$WORK/project/$name
  cp -RL "$PROJECT" "$PACK_FROM"
}
PACK_FROM=$PROJECT
if [ -n "$TREE" ] && [ -d "$PROJECT/tree" ]; then
  copy_project
  cp -RL "$PROJECT/tree/." "$PACK_FROM/"
  rm -rf "$PACK_FROM/tree"
  PROJECT=$PACK_FROM
fi
LOCAL="$WORK/local"
[ -f "$PROJECT/local_in_game" ] && LOCAL="$WORK/game/local"
mkdir -p "$WORK/game" "$LOCAL"
CODE_TEXT=()
[ -f "$PROJECT/code_text" ] || [ -n "$TREE" ] && CODE_TEXT=(--code-text)
if [ -f "$PROJECT/free_port" ]; then
  copy_project
  python3 - "$PACK_FROM/project.json" "$WORK/port" <<'PORT'
import json
import socket
import sys
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
with open(sys.argv[1]) as f:
    project = json.load(f)
project["debugger_port"] = port
with open(sys.argv[1], "w") as f:
    json.dump(project, f, indent=1)
with open(sys.argv[2], "w") as f:
    f.write("%d\n" % port)
PORT
fi
"$PACK" "$PACK_FROM" -o "$WORK/game/game.win" "$@" "${CODE_TEXT[@]}"
if [ -d "$PROJECT/bundle" ]; then cp -RL "$PROJECT/bundle/." "$WORK/game/"; fi
if [ -d "$PROJECT/games" ]; then
  for more in "$PROJECT"/games/*/; do
    name=$(basename "$more")
    FORM=("$@" "${CODE_TEXT[@]}")
    [ -f "$more/bytecode" ] && FORM=()
    "$PACK" "$more" -o "$WORK/more/$name/game.win" "${FORM[@]}" >/dev/null
    cp "$WORK/more/$name/game.win" "$WORK/game/$name.win"
    cp "$WORK/more/$name/game.kvdebug" "$WORK/game/$name.kvdebug"
  done
fi
if [ -d "$PROJECT/local" ]; then cp -RL "$PROJECT/local/." "$LOCAL/"; fi
if [ -f "$PROJECT/test_extension" ]; then
  while read -r where name; do
    case $where in "") continue ;; local) dir=$LOCAL ;; *) dir=$WORK/$where ;; esac
    cp "$TESS_TEST_EXTENSION" "$dir/$name"
  done < "$PROJECT/test_extension"
fi
[ -x "$PROJECT/setup.sh" ] && "$PROJECT/setup.sh" "$WORK" "$LOCAL"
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
WORDS=()
[ -f "$PROJECT/runner_args" ] && { read -r -a WORDS < "$PROJECT/runner_args" || true; }
[ -n "$TREE" ] && WORDS+=(-oldexec)
[ ${#WORDS[@]} -gt 0 ] && ARGS+=(-- "${WORDS[@]}")
OPEN=
if [ -f "$PROJECT/open_descriptors" ]; then
  read -r OPEN < "$PROJECT/open_descriptors"
  LIMIT=$((OPEN + 1024))
  HARD=$(ulimit -Hn)
  if [ "$HARD" != unlimited ] && [ "$HARD" -lt "$LIMIT" ]; then
    echo "skipped: the hard limit of descriptors ($HARD) is below $LIMIT"
    exit 0
  fi
fi
PLAY=("$RUNNER" --headless)
THROTTLE=(--unthrottled)
[ -f "$PROJECT/throttled" ] && THROTTLE=()
if [ -f "$PROJECT/window" ]; then
  if ! command -v xvfb-run >/dev/null; then
    echo "skipped: xvfb-run is not installed (scripts/deps installs it)"
    exit 0
  fi
  PLAY=(xvfb-run -a -s "-screen 0 1024x768x24" "$RUNNER")
fi
[ -f "$PROJECT/timeout" ] && PLAY=(timeout -s KILL "$(cat "$PROJECT/timeout")" "${PLAY[@]}")
# A debugger's session runs beside the game (see debugger_session.py).
SESSION=
if [ -f "$PROJECT/debugger" ]; then
  read -r DEBUG_PORT < "$PROJECT/debugger"
  [ -f "$PROJECT/free_port" ] && read -r DEBUG_PORT < "$WORK/port"
  python3 "$(dirname "$0")/debugger_session.py" "$DEBUG_PORT" "$WORK/debugger.txt" &
  SESSION=$!
fi
PEER=
if [ -f "$PROJECT/peer.py" ]; then
  python3 "$PROJECT/peer.py" "$WORK" >"$WORK/peer.txt" 2>&1 &
  PEER=$!
fi
# Plays the command, with the descriptors of open_descriptors open.
play() {
  if [ -z "$OPEN" ]; then
    "$@"
    return
  fi
  (
    [ "$(ulimit -Sn)" != unlimited ] && [ "$(ulimit -Sn)" -lt "$LIMIT" ] && ulimit -Sn "$LIMIT"
    # The lowest numbers first, as the system gives them.
    n=3 opened=0
    while [ "$opened" -lt "$OPEN" ]; do
      if [ ! -e "/dev/fd/$n" ]; then
        eval "exec $n</dev/null"
        opened=$((opened + 1))
      fi
      n=$((n + 1))
    done
    n=0
    while [ -e "/dev/fd/$n" ]; do n=$((n + 1)); done
    echo "$n" > "$WORK/free_descriptor"
    exec "$@"
  )
}
set +e
play "${PLAY[@]}" "${THROTTLE[@]}" "${ARGS[@]}" 2>"$WORK/stderr.txt"
echo $? > "$WORK/exit_code"
cat "$WORK/stderr.txt" >&2
if [ -n "$PEER" ]; then
  wait "$PEER"
  PEER_CODE=$?
fi
if [ -n "$SESSION" ]; then
  wait "$SESSION"
  SESSION_CODE=$?
fi
set -e
if [ -n "$PEER" ] && [ "$PEER_CODE" != 0 ]; then
  echo "the peer failed ($PEER_CODE):"; cat "$WORK/peer.txt"
  exit 1
fi
if [ -n "$SESSION" ] && [ "$SESSION_CODE" != 0 ]; then
  echo "the debugger's session failed ($SESSION_CODE):"; cat "$WORK/debugger.txt"
  exit 1
fi
# Whatever the game did, its end gives back all the runner's memory: the
# host names what the teardown left in the console (the exit code stays 0).
if grep -q "the teardown left" "$WORK/console.txt" 2>/dev/null; then
  echo "the teardown left memory of the runner:"
  grep "^tessarine: " "$WORK/console.txt"
  exit 1
fi
if [ -x "$PROJECT/check.sh" ]; then
  exec "$PROJECT/check.sh" "$WORK"
fi
if [ -f "$PROJECT/expected.txt" ]; then
  # Every expected line must appear, in order.
  python3 "$(dirname "$0")/console_check.py" "$PROJECT/expected.txt" "$WORK/console.txt"
fi
