#!/usr/bin/env bash
# Physics: 500 boxes falling onto a floor and 5,000 particles drawn with
# physics_particle_draw. Bunnymark_bench plays the game headless in-process
# and prints, per measured frame, the device draws of the room (the
# particles go out in one draw) and the heap allocations of the whole
# process, the graphics driver's apart from the rest: after the warm-up,
# stepping the world and drawing the particles allocate nothing.
#
#   bench/physics/run.sh [FRAMES]     (default 120 frames)
set -euo pipefail
cd "$(dirname "$0")/../.."
FRAMES=${1:-120}
BUILD=${BUILD:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_BENCH=ON >/dev/null
cmake --build "$BUILD" --target Bunnymark_bench tessarine-pack >/dev/null
WORK=$BUILD/physics
rm -rf "$WORK"; mkdir -p "$WORK/local"
"$BUILD/tessarine-pack" bench/physics/project -o "$WORK/game" >/dev/null
if ! BENCH_ALLOC_SOURCES=1 "$BUILD/Bunnymark_bench" "$WORK/game" "$WORK/local" "$FRAMES" 30 2>"$WORK/stderr.txt"; then
  cat "$WORK/stderr.txt"; exit 1
fi
