#!/usr/bin/env bash
# Loading: a game of eight 2048 x 2048 texture pages (drawn by Loading_bench,
# packed by tessarine-pack) is loaded in-process until its main loop, in turns
# with libpng decoding the same pages alone; prints the fastest of each.
#
#   bench/loading/run.sh [ROUNDS]     (default 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROUNDS=${1:-5}
BUILD=${BUILD:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_BENCH=ON >/dev/null
cmake --build "$BUILD" --target Loading_bench tessarine-pack >/dev/null
WORK=$BUILD/loading
rm -rf "$WORK"; mkdir -p "$WORK/local"
cp -r bench/loading/project "$WORK/project"
mkdir -p "$WORK/project/images"
"$BUILD/Loading_bench" make "$WORK/project/images"
"$BUILD/tessarine-pack" "$WORK/project" -o "$WORK/game" >/dev/null
if ! "$BUILD/Loading_bench" run "$WORK/game" "$WORK/local" "$ROUNDS" 2>"$WORK/stderr.txt"; then
  cat "$WORK/stderr.txt"; exit 1
fi
