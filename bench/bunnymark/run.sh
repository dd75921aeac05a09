#!/usr/bin/env bash
# Bunnymark: N bunnies bounce through one room; each is an instance with a step
# event and a sprite on one texture page. For N = 1,000, 10,000 and 50,000 the
# game is packed and played headless in-process by Bunnymark_bench, which
# prints microseconds per frame and device draws per frame (draws that reached
# the device: the room's and the present's, shown apart) over the measured
# frames, and how large the batcher's staging area and first device vertex
# buffer have grown. In turns with it run its peers on the same software
# device: BunnyRaw_bench (the same quads with plain OpenGL ES calls, one draw
# a frame, then presented onto a surface like the host's as the runner
# presents: the raw limit; raw-np is the same without the present; tuned is
# raw with glibc's allocator tuned as the host tunes it, keeping freed heap:
# the tuned bare program) and LOVE 11 (bench/bunnymark/love, in a window on a
# virtual X display, presenting to it), each printing microseconds per frame.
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
cmake --build "$BUILD" --target Bunnymark_bench BunnyRaw_bench tessarine-pack >/dev/null
scripts/deps bench
WORK=$BUILD/bunnymark
for n in "${COUNTS[@]}"; do
  rm -rf "$WORK/$n"; mkdir -p "$WORK/$n/local"
  cp -r bench/bunnymark/project "$WORK/$n/project"
  sed -i "s/repeat (1000)/repeat ($n)/" "$WORK/$n/project/code/room_create.code"
  "$BUILD/tessarine-pack" "$WORK/$n/project" -o "$WORK/$n/game" >/dev/null
  printf "N=%-6s runner " "$n"
  # What the host says (the game's end) goes to a log; it is shown on failure.
  if ! "$BUILD/Bunnymark_bench" "$WORK/$n/game" "$WORK/$n/local" "$FRAMES" 10 2>"$WORK/$n/stderr.txt"; then
    cat "$WORK/$n/stderr.txt"; exit 1
  fi
  printf "N=%-6s raw    " "$n"
  "$BUILD/BunnyRaw_bench" "$n" "$FRAMES" 10
  printf "N=%-6s raw-np " "$n"
  "$BUILD/BunnyRaw_bench" "$n" "$FRAMES" 10 --no-present
  printf "N=%-6s tuned  " "$n"
  "$BUILD/BunnyRaw_bench" "$n" "$FRAMES" 10 --tuned
  if command -v love >/dev/null && command -v xvfb-run >/dev/null; then
    printf "N=%-6s love   " "$n"
    xvfb-run -a -s "-screen 0 1024x768x24" love bench/bunnymark/love "$n" "$FRAMES" 10 2>/dev/null | grep frames
  fi
done
