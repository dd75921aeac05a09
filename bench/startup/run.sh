#!/usr/bin/env bash
# Start-up: a tiny game (by default docs/coin: two small sprites, a font, a
# chime) is packed and played to its first frame by the host, headless, in
# turns with the same game in LOVE 11 (bench/startup/love, in a window on a
# virtual X display). Each run is a whole process, from its start to its end
# after the first frame; for each peer the fastest run and the smallest peak
# resident memory (VmHWM) are printed. Both mix sound on OpenAL Soft's null
# output, as the host does headless.
#
#   bench/startup/run.sh [ROUNDS] [PROJECT_DIR]     (default 5, docs/coin)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROUNDS=${1:-5}
PROJECT=${2:-docs/coin}
BUILD=${BUILD:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_BENCH=ON >/dev/null
cmake --build "$BUILD" --target tessarine tessarine-pack >/dev/null
scripts/deps bench
WORK=$BUILD/startup
rm -rf "$WORK"; mkdir -p "$WORK/local"
"$BUILD/tessarine-pack" "$PROJECT" -o "$WORK/game" >/dev/null
export ALSOFT_DRIVERS=null

# Runs COMMAND... once; prints "SECONDS PEAK_KB" (the peak from wait4).
measure() {
  python3 -c '
import os, subprocess, sys, time
start = time.monotonic()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
_, status, usage = os.wait4(child.pid, 0)
if status != 0: sys.exit("startup: %s failed (%d)" % (sys.argv[1], status))
print("%.3f %d" % (time.monotonic() - start, usage.ru_maxrss))' "$@"
}

best() { sort -n | head -1; }
runner=() love=()
DISPLAY_NUMBER=${DISPLAY_NUMBER:-187}
if command -v love >/dev/null && command -v Xvfb >/dev/null; then
  Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB=$!
  trap 'kill $XVFB' EXIT
  sleep 1
fi
for ((r = 0; r < ROUNDS; ++r)); do
  runner+=("$(measure "$BUILD/tessarine" --headless --game "$WORK/game" --local "$WORK/local" --frames 1)")
  [ -n "${XVFB:-}" ] && love+=("$(DISPLAY=":$DISPLAY_NUMBER" measure love bench/startup/love 1 "$PROJECT")")
done
report() {
  local name=$1; shift
  printf "%-7s first_frame_s %s peak_rss_mb %s\n" "$name" "$(printf '%s\n' "$@" | cut -d' ' -f1 | best)" \
    "$(printf '%s\n' "$@" | cut -d' ' -f2 | best | awk '{printf "%.1f", $1 / 1024}')"
}
report runner "${runner[@]}"
[ ${#love[@]} -gt 0 ] && report love "${love[@]}"
exit 0
