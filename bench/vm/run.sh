#!/usr/bin/env bash
# Times each program of this folder on the runner's virtual machine in both
# forms (NAME.code compiled by the runner's compiler, NAME.asm assembled as
# another producer writes bytecode) and on Lua 5.4 (NAME.lua), and prints the
# times side by side with the ratios runner / Lua.
#
# Each program runs for about a second. Every side runs it RUNS times (default
# 3), the sides taking turns within each round, and the fastest CPU time of
# each counts: on a shared machine the slow samples are other work's.
#
# Usage: [RUNS=N] bench/vm/run.sh [BUILD_DIR]   (default: build/bench-vm, a Release build)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/bench-vm}"
runs="${RUNS:-3}"

command -v lua5.4 >/dev/null || { echo "run.sh: lua5.4 is not installed (Debian package lua5.4)" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_SANITIZE=OFF -DTESS_BENCH=ON >/dev/null
cmake --build "$build" --target VMPrograms_bench >/dev/null
bench="$build/VMPrograms_bench"

# The smaller of two numbers, the first one empty at the start.
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
same() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 == b + 0) }'; }

names=()
for code in "$here"/*.code; do names+=("$(basename "$code" .code)"); done

# "name form" -> fastest milliseconds; Lua's under "name lua".
declare -A best result  # result: Lua's value of each program
for ((k = 0; k < runs; k++)); do
  for name in "${names[@]}"; do
    for form in code asm lua; do
      if [[ "$form" == lua ]]; then
        read -r ms value < <(lua5.4 "$here/$name.lua")
      elif [[ -f "$here/$name.$form" ]]; then
        read -r ms value < <("$bench" --programs "$here" --run "$name" "$form") || { ms=""; value=""; }
      else
        continue
      fi
      [[ -z "$ms" ]] && continue
      if [[ "$form" != lua && -n "${result[$name]:-}" ]] && ! same "$value" "${result[$name]}"; then
        echo "run.sh: $name ($form) gives $value on the runner and ${result[$name]} on Lua" >&2
      fi
      [[ "$form" == lua ]] && result[$name]="$value"
      best["$name $form"]="$(smaller "${best[$name $form]:-}" "$ms")"
    done
  done
done

printf "%-10s %10s %10s %10s %10s %10s\n" "program" "code ms" "asm ms" "lua ms" "code/lua" "asm/lua"
for name in "${names[@]}"; do
  awk -v n="$name" -v c="${best[$name code]:-}" -v a="${best[$name asm]:-}" -v l="${best[$name lua]:-}" '
    function ratio(x) { return (x == "" || l == "") ? "-" : sprintf("%.2f", x / l) }
    function shown(x) { return x == "" ? "-" : sprintf("%.1f", x) }
    BEGIN { printf "%-10s %10s %10s %10s %10s %10s\n", n, shown(c), shown(a), shown(l), ratio(c), ratio(a) }'
done
