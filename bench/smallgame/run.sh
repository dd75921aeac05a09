#!/usr/bin/env bash
# The small game: a snake over a 1280 x 960 field seen through a 640 x 480
# view that follows its head, about 40 sprites and a HUD line of text, written
# as a new user writes it (bench/smallgame/project, code text), and the same
# game in LOVE 11 (bench/smallgame/love). Both play the same FRAMES frames in
# a 640 x 480 window without vertical sync on one virtual X display, on the
# same software GL, the arrow keys pressed by the same keyboard script
# (keys.txt); the runner plays at the room's speed, as a player sees it, LOVE
# as fast as its loop goes, and again paced at 60 frames a second as the
# runner is (love-paced: what pacing costs LOVE); the runner also plays its
# frames back to back (runner-unthrottled: near LOVE's own loop, which waits
# only 1 ms a frame). Each run is a whole process: its processor time
# (user + system, from wait4, all its threads) over the frames played is the
# figure, with one renderer thread (LP_NUM_THREADS=0) and with the renderer's
# default threads. With TURNS=N each peer plays N times in each mode, the
# peers taking turns; the fastest and the median CPU per frame of each follow,
# with the runner's ratios to LOVE and to paced LOVE, and the back-to-back
# runner's to LOVE. First it prints what a 15 ms wait (a paced frame's) and a
# 1 ms wait (LOVE's loop's) cost the work after them on this machine
# (IdleCache_bench): where the caches do not outlast the longer wait, every
# paced frame pays for it. RUNNER names another build of the host to
# play (say, one from before a change), packed with this build's packer.
#
#   [TURNS=N] [RUNNER=BIN] bench/smallgame/run.sh [FRAMES]     (default 1400 frames, 3 turns)
set -euo pipefail
cd "$(dirname "$0")/../.."
FRAMES=${1:-1400}
TURNS=${TURNS:-3}
BUILD=${BUILD:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_BENCH=ON >/dev/null
cmake --build "$BUILD" --target tessarine tessarine-pack IdleCache_bench >/dev/null
scripts/deps bench
RUNNER=${RUNNER:-$BUILD/tessarine}
WORK=$BUILD/smallgame
rm -rf "$WORK"; mkdir -p "$WORK/local"
"$BUILD/tessarine-pack" bench/smallgame/project -o "$WORK/game" >/dev/null
KEYS=bench/smallgame/keys.txt
# No sound card: OpenAL Soft (LOVE) and SDL (the runner) mix to nowhere.
export ALSOFT_DRIVERS=null SDL_AUDIODRIVER=dummy

DISPLAY_NUMBER=${DISPLAY_NUMBER:-188}
Xvfb ":$DISPLAY_NUMBER" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB' EXIT
sleep 1
export DISPLAY=":$DISPLAY_NUMBER"

# Runs COMMAND... once; prints its processor seconds (user + system) and
# keeps its output's last line in WORK/said.txt.
cpu() {
  python3 -c '
import os, subprocess, sys
with open(sys.argv[1], "w") as said:
    child = subprocess.Popen(sys.argv[2:], stdout=said, stderr=subprocess.STDOUT)
    _, status, usage = os.wait4(child.pid, 0)
if status != 0:
    sys.exit("smallgame: %s failed (%d): %s" % (sys.argv[2], status, open(sys.argv[1]).read()[-2000:]))
print("%.3f" % (usage.ru_utime + usage.ru_stime))' "$WORK/said.txt" "$@"
}

"$BUILD/IdleCache_bench" 15000
"$BUILD/IdleCache_bench" 1000

# Each peer's command line; the runs below add only how they are paced.
runner=("$RUNNER" --game "$WORK/game" --local "$WORK/local" --frames "$FRAMES" --keys "$KEYS")
love=(love bench/smallgame/love "$FRAMES" bench/smallgame/project "$KEYS")

have_love=false
command -v love >/dev/null && have_love=true
for mode in one default; do
  : >"$WORK/runner-$mode.s"; : >"$WORK/runner-unthrottled-$mode.s"
  : >"$WORK/love-$mode.s"; : >"$WORK/love-paced-$mode.s"
done
for ((turn = 1; turn <= TURNS; turn++)); do
  for mode in one default; do
    threads=()
    [ "$mode" = one ] && threads=(env LP_NUM_THREADS=0)
    cpu "${threads[@]}" "${runner[@]}" >>"$WORK/runner-$mode.s"
    [ "$turn" = 1 ] && echo "runner ($mode): $(grep -m1 eaten "$WORK/said.txt" || echo 'no score line')"
    cpu "${threads[@]}" "${runner[@]}" --unthrottled >>"$WORK/runner-unthrottled-$mode.s"
    if $have_love; then
      cpu "${threads[@]}" "${love[@]}" >>"$WORK/love-$mode.s"
      [ "$turn" = 1 ] && echo "love   ($mode): $(grep -m1 eaten "$WORK/said.txt" || echo 'no score line')"
      cpu "${threads[@]}" "${love[@]}" paced >>"$WORK/love-paced-$mode.s"
    fi
  done
done
python3 - "$WORK" "$FRAMES" "$TURNS" <<'PY'
import os, statistics, sys
work, frames, turns = sys.argv[1], int(sys.argv[2]), sys.argv[3]
print(f"cpu_ms_per_frame over {frames} frames, {turns} turns; load {os.getloadavg()[0]:.2f}")
for mode in ("one", "default"):
    ms = {}
    for peer in ("runner", "runner-unthrottled", "love", "love-paced"):
        v = [float(s) * 1000 / frames for s in open(os.path.join(work, f"{peer}-{mode}.s")).read().split()]
        if v:
            ms[peer] = v
            print(f"{mode:<8} {peer:<18} fastest {min(v):.3f} median {statistics.median(v):.3f}")
    for runner, peer in (("runner", "love"), ("runner", "love-paced"), ("runner-unthrottled", "love")):
        if runner in ms and peer in ms:
            r, p = ms[runner], ms[peer]
            print(f"{mode:<8} {runner}/{peer} fastest {min(r) / min(p):.2f} median {statistics.median(r) / statistics.median(p):.2f}")
PY
