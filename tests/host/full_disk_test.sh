#!/usr/bin/env bash
# Saves on a full disk. A first run saves every kind of file (INI, text,
# binary, legacy file, secure map, buffers, saved game, high scores, screen
# save, file copy, asynchronous buffer save, the host's screenshot, the input
# recording, the profiler's report) into a roomy local folder. Those files are placed on a small tmpfs, the rest of it
# is filled, and the game runs again: every save must fail, leave the earlier
# file byte for byte as it was and no temporary file behind, be reported once
# on the console, and give a failing result where the builtin has one
# (file_copy -1, the asynchronous save's status 0, the host's exit code).
# The tmpfs is mounted in a mount namespace of the test's own; where none can
# be made, or mounting is refused, the test is skipped (exit 77).
#   full_disk_test.sh PACKER RUNNER SOURCE_DIR WORK_DIR
set -euo pipefail
PACK=$1 RUNNER=$2 WORK=$4
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "${TESS_FULL_DISK_NS:-}" ]; then
  for ns in "unshare -m" "unshare -r -m"; do
    if $ns true 2>/dev/null; then
      export TESS_FULL_DISK_NS=1
      exec $ns "$0" "$@"
    fi
  done
  echo "skipped: no mount namespace can be made here (unshare -m is refused)"
  exit 77
fi
rm -rf "$WORK"; mkdir -p "$WORK/game" "$WORK/first" "$WORK/disk"
"$PACK" "$HERE/full_disk" -o "$WORK/game/game.win" >/dev/null
cp "$HERE/full_disk/bundle/source.txt" "$WORK/game/"
FILES="save.ini text.txt data.bin map.dat buffer.bin part.bin game.sav hiscore.dat
       screen.png copy.txt legacy.txt default/async.bin shot.png input.rec prof.txt"

# play LOCAL CONSOLE: the exit code is left in $code.
play() {
  set +e
  "$RUNNER" --headless --game "$WORK/game" --local "$1" --frames 5 --console "$2" --screenshot "$1/shot.png" \
    --record input.rec -- -profiledump prof.txt 0
  code=$?
  set -e
  if grep -q "the teardown left" "$2"; then
    echo "the teardown left memory of the runner:"; grep "^tessarine: " "$2"; exit 1
  fi
}
fail() { echo "$*"; exit 1; }

play "$WORK/first" "$WORK/first.txt"
[ "$code" = 0 ] || fail "the first run ended with $code"
for line in "round 1" "copy 0" "async status 1"; do
  grep -qx "$line" "$WORK/first.txt" || fail "the first run did not say: $line"
done
for f in $FILES; do [ -s "$WORK/first/$f" ] || fail "the first run wrote no $f"; done
! grep -q "Unable to save file" "$WORK/first.txt" || fail "the first run reported a failed save"

if ! mount -t tmpfs -o size=512k tmpfs "$WORK/disk" 2>"$WORK/mount.txt"; then
  echo "skipped: a tmpfs cannot be mounted here: $(cat "$WORK/mount.txt")"
  exit 77
fi
cp -a "$WORK/first/." "$WORK/disk/"
dd if=/dev/zero of="$WORK/disk/filler" bs=4096 2>/dev/null || true
play "$WORK/disk" "$WORK/second.txt"

[ "$code" = 1 ] || fail "the run on the full disk ended with $code, not 1 (the screenshot failed)"
for line in "round 2" "copy -1" "async status 0"; do
  grep -qx "$line" "$WORK/second.txt" || fail "the run on the full disk did not say: $line"
done
for f in $FILES; do
  cmp -s "$WORK/first/$f" "$WORK/disk/$f" || fail "$f is not the earlier file any more"
done
left=$(cd "$WORK/disk" && find . -name '*.tmp*')
[ -z "$left" ] || fail "temporary files were left: $left"
for f in $FILES; do
  [ "$f" = shot.png ] && continue
  n=$(grep -c "^Unable to save file $WORK/disk/$f: No space left on device$" "$WORK/second.txt" || true)
  [ "$n" = 1 ] || fail "the failed save of $f was reported $n times"
done
n=$(grep -c "Unable to save file" "$WORK/second.txt" || true)
[ "$n" = 14 ] || fail "$n failed saves were reported, not 14"
n=$(grep -c "cannot write the screenshot $WORK/disk/shot.png" "$WORK/second.txt" || true)
[ "$n" = 1 ] || fail "the failed screenshot was reported $n times"
echo "every earlier file stayed whole; every failure was reported once"
