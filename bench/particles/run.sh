#!/usr/bin/env bash
# Particles against bunnymark: 10,000 live particles (5,000 of a shape type,
# 5,000 of a sprite type) stepped and drawn every frame, and 10,000 bunnymark
# sprites, each played headless in-process by Bunnymark_bench in the same run.
# Prints microseconds per frame of both; the particles should cost no more.
#
#   bench/particles/run.sh [FRAMES]     (default 120 frames)
set -euo pipefail
cd "$(dirname "$0")/../.."
FRAMES=${1:-120}
BUILD=${BUILD:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_BENCH=ON >/dev/null
cmake --build "$BUILD" --target Bunnymark_bench tessarine-pack >/dev/null
WORK=$BUILD/particles
rm -rf "$WORK"; mkdir -p "$WORK/particles/local" "$WORK/bunnies/local"
"$BUILD/tessarine-pack" bench/particles/project -o "$WORK/particles/game" >/dev/null
cp -r bench/bunnymark/project "$WORK/bunnies/project"
sed -i "s/repeat (1000)/repeat (10000)/" "$WORK/bunnies/project/code/room_create.code"
"$BUILD/tessarine-pack" "$WORK/bunnies/project" -o "$WORK/bunnies/game" >/dev/null
for what in particles bunnies; do
  printf "%-10s " "$what"
  if ! "$BUILD/Bunnymark_bench" "$WORK/$what/game" "$WORK/$what/local" "$FRAMES" 10 2>"$WORK/$what/stderr.txt"; then
    cat "$WORK/$what/stderr.txt"; exit 1
  fi
done
