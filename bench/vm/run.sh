#!/usr/bin/env bash
# Times each program of this folder on the runner's virtual machine (compiled
# from NAME.code by the runner's compiler) and on Lua 5.4 (NAME.lua), and
# prints the times side by side with their ratio (runner / Lua).
#
# Each side is timed RUNS times (default 5), the two sides taking turns, and
# the fastest time of each counts: on a shared machine the slow samples are
# other work's, not the program's.
#
# Usage: [RUNS=N] bench/vm/run.sh [BUILD_DIR]   (default: build/bench-vm, a Release build)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/bench-vm}"
runs="${RUNS:-5}"

command -v lua5.4 >/dev/null || { echo "run.sh: lua5.4 is not installed (Debian package lua5.4)" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_SANITIZE=OFF -DTESS_BENCH=ON >/dev/null
cmake --build "$build" --target VMCompiled_bench >/dev/null

# The smaller of two numbers, the first one empty at the start.
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }

# name -> the program's result on the runner, checked against Lua's.
declare -A answer
while read -r name value; do answer["$name"]="$value"; done < <("$build/VMCompiled_bench" --programs "$here" --results)

# name -> fastest mean milliseconds of one run (cpu time), per side.
declare -A vm lua
for ((k = 0; k < runs; k++)); do
  while IFS=, read -r name iterations real cpu unit rest; do
    name="${name//\"/}"
    [[ "$name" == "name" || -z "$cpu" ]] && continue
    vm["$name"]="$(smaller "${vm[$name]:-}" "$cpu")"
  done < <("$build/VMCompiled_bench" --programs "$here" --benchmark_format=csv --benchmark_min_time=0.3 2>/dev/null)
  for code in "$here"/*.code; do
    name="$(basename "$code" .code)"
    read -r lua_ms lua_result < <(lua5.4 "$here/$name.lua")
    if ! awk -v a="${answer[$name]:-x}" -v b="$lua_result" 'BEGIN { exit !(a + 0 == b + 0) }'; then
      echo "run.sh: $name gives ${answer[$name]:-nothing} on the runner and $lua_result on Lua" >&2
    fi
    lua["$name"]="$(smaller "${lua[$name]:-}" "$lua_ms")"
  done
done

printf "%-10s %12s %12s %8s\n" "program" "runner ms" "lua ms" "ratio"
for code in "$here"/*.code; do
  name="$(basename "$code" .code)"
  vm_ms="${vm[$name]:-}"
  if [[ -z "$vm_ms" ]]; then
    printf "%-10s %12s %12.3f %8s\n" "$name" "failed" "${lua[$name]}" "-"
    continue
  fi
  awk -v n="$name" -v v="$vm_ms" -v l="${lua[$name]}" 'BEGIN { printf "%-10s %12.3f %12.3f %8.2f\n", n, v, l, v / l }'
done
