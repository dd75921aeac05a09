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
# the tuned bare program; copy is tuned presenting as LOVE does, one
# untransformed copy onto a surface of the frame's size: the bare program
# the runner, which shows its frame unturned, is held to) and LOVE 11 (bench/bunnymark/love, in a window on a
# virtual X display, presenting to it), each printing microseconds per frame.
# With TURNS=N every count is played N times, the peers taking turns within
# each round; the fastest and the median microseconds per frame of each peer
# follow, with the runner's ratios to the tuned bare program and to LOVE (the
# elapsed time of a frame wanders on a shared machine, the fastest run the
# least).
#
# A count of 0 is the empty room, beside the bare programs drawing one quad.
#
#   [TURNS=N] bench/bunnymark/run.sh [FRAMES] [COUNTS...]   (default 120 frames, 1 turn)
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
TURNS=${TURNS:-1}
have_love=false
command -v love >/dev/null && command -v xvfb-run >/dev/null && have_love=true

# Prints a peer's line and records its microseconds per frame under WORK/N/.
run_peer() {
  local n=$1 name=$2 line
  shift 2
  line=$("$@")
  printf "N=%-6s %-6s %s\n" "$n" "$name" "$line"
  awk '{ for (i = 1; i < NF; i++) if ($i == "us_per_frame") print $(i + 1) }' <<<"$line" >>"$WORK/$n/$name.us"
}

for n in "${COUNTS[@]}"; do
  rm -rf "$WORK/$n"; mkdir -p "$WORK/$n/local"
  cp -r bench/bunnymark/project "$WORK/$n/project"
  sed -i "s/repeat (1000)/repeat ($n)/" "$WORK/$n/project/code/room_create.code"
  "$BUILD/tessarine-pack" "$WORK/$n/project" -o "$WORK/$n/game" >/dev/null
  for ((turn = 1; turn <= TURNS; turn++)); do
    # What the host says (the game's end) goes to a log; it is shown on failure.
    if ! line=$("$BUILD/Bunnymark_bench" "$WORK/$n/game" "$WORK/$n/local" "$FRAMES" 10 2>"$WORK/$n/stderr.txt"); then
      cat "$WORK/$n/stderr.txt"; exit 1
    fi
    run_peer "$n" runner echo "$line"
    quads=$((n > 0 ? n : 1))
    run_peer "$n" raw "$BUILD/BunnyRaw_bench" "$quads" "$FRAMES" 10
    run_peer "$n" raw-np "$BUILD/BunnyRaw_bench" "$quads" "$FRAMES" 10 --no-present
    run_peer "$n" tuned "$BUILD/BunnyRaw_bench" "$quads" "$FRAMES" 10 --tuned
    run_peer "$n" copy "$BUILD/BunnyRaw_bench" "$quads" "$FRAMES" 10 --tuned --copy-present
    if $have_love; then
      run_peer "$n" love bash -c 'xvfb-run -a -s "-screen 0 1024x768x24" love bench/bunnymark/love "$1" "$2" 10 2>/dev/null | grep frames' _ "$n" "$FRAMES"
    fi
  done
  # Fastest and median of each peer over the turns, and the runner's ratios.
  python3 - "$WORK/$n" "$n" "$TURNS" <<'PY'
import os, statistics, sys
folder, n, turns = sys.argv[1], sys.argv[2], sys.argv[3]
times = {}
for peer in ("runner", "raw", "raw-np", "tuned", "copy", "love"):
    path = os.path.join(folder, peer + ".us")
    if os.path.exists(path):
        times[peer] = [float(v) for v in open(path).read().split()]
for peer, v in times.items():
    print(f"N={n:<6} {peer:<6} turns {turns} fastest {min(v):.1f} median {statistics.median(v):.1f}")
for peer in ("tuned", "copy", "love"):
    if peer in times:
        r, p = times["runner"], times[peer]
        print(f"N={n:<6} runner/{peer} fastest {min(r) / min(p):.3f} median {statistics.median(r) / statistics.median(p):.3f}")
PY
done
