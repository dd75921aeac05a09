#!/usr/bin/env bash
# Many instances: N instances of an object with a step event and no draw
# event (nothing is drawn but the room's colour). For N = 10,000, 50,000 and
# 100,000 the game is packed and played headless in-process by
# Bunnymark_bench, which prints microseconds per frame; the frame time should
# grow in step with N, the draw sub-event passes costing next to nothing.
#
#   bench/instances/run.sh [FRAMES] [COUNTS...]     (default 60 frames)
set -euo pipefail
cd "$(dirname "$0")/../.."
FRAMES=${1:-60}
shift || true
COUNTS=("$@")
[ ${#COUNTS[@]} -eq 0 ] && COUNTS=(10000 50000 100000)
BUILD=${BUILD:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_BENCH=ON >/dev/null
cmake --build "$BUILD" --target Bunnymark_bench tessarine-pack >/dev/null
WORK=$BUILD/instances
for n in "${COUNTS[@]}"; do
  rm -rf "$WORK/$n"; mkdir -p "$WORK/$n/local"
  cp -r bench/instances/project "$WORK/$n/project"
  sed -i "s/repeat (1000)/repeat ($n)/" "$WORK/$n/project/code/room_create.code"
  "$BUILD/tessarine-pack" "$WORK/$n/project" -o "$WORK/$n/game" >/dev/null
  printf "N=%-7s " "$n"
  if ! "$BUILD/Bunnymark_bench" "$WORK/$n/game" "$WORK/$n/local" "$FRAMES" 5 2>"$WORK/$n/stderr.txt"; then
    cat "$WORK/$n/stderr.txt"; exit 1
  fi
done
