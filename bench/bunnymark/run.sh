#!/usr/bin/env bash
# Bunnymark: N bunnies bounce through one room; each is an instance with a step
# event and a sprite on one texture page. For N = 1,000, 10,000 and 50,000 the
# game is packed and played headless in-process by Bunnymark_bench, which
# prints microseconds per frame and device draws per frame (draws that reached
# the device: the room's and the present's, shown apart) over the measured
# frames, and how large the batcher's staging area and first device vertex
# buffer have grown.
#
#   bench/bunnymark/run.sh [FRAMES] [COUNTS...]     (default 120 frames)
set -euo pipefail
cd "$(dirname "$0")/../.."
FRAMES=${1:-120}
shift || true
COUNTS=("$@")
[ ${#COUNTS[@]} -eq 0 ] && COUNTS=(1000 10000 50000)
BUILD=${BUILD:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_BENCH=ON >/dev/null
cmake --build "$BUILD" --target Bunnymark_bench tessarine-pack >/dev/null
WORK=$BUILD/bunnymark
for n in "${COUNTS[@]}"; do
  rm -rf "$WORK/$n"; mkdir -p "$WORK/$n/local"
  cp -r bench/bunnymark/project "$WORK/$n/project"
  sed -i "s/repeat (1000)/repeat ($n)/" "$WORK/$n/project/code/room_create.code"
  "$BUILD/tessarine-pack" "$WORK/$n/project" -o "$WORK/$n/game" >/dev/null
  printf "N=%-6s " "$n"
  # What the host says (the game's end) goes to a log; it is shown on failure.
  if ! "$BUILD/Bunnymark_bench" "$WORK/$n/game" "$WORK/$n/local" "$FRAMES" 10 2>"$WORK/$n/stderr.txt"; then
    cat "$WORK/$n/stderr.txt"; exit 1
  fi
done
