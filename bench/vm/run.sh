#!/usr/bin/env bash
# Times each program of this folder on the runner's virtual machine in three
# forms (NAME.code compiled by the runner's compiler, NAME.asm assembled as
# another producer writes bytecode, NAME.gf.asm assembled in the generic forms
# of a game file), on Lua 5.4 (NAME.lua) and on LuaJIT's
# interpreter (`luajit -joff`, NAME.lua, or NAME.jit.lua where the program
# needs operators LuaJIT lacks), and prints the times side by side with the
# ratios runner / Lua and runner / LuaJIT.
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
command -v luajit >/dev/null || { echo "run.sh: luajit is not installed (Debian package luajit)" >&2; exit 1; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESS_SANITIZE=OFF -DTESS_BENCH=ON >/dev/null
cmake --build "$build" --target VMPrograms_bench >/dev/null
bench="$build/VMPrograms_bench"

# The smaller of two numbers, the first one empty at the start.
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
same() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 == b + 0) }'; }

names=()
for code in "$here"/*.code; do names+=("$(basename "$code" .code)"); done

# "name form" -> fastest milliseconds; Lua's under "name lua", LuaJIT's under
# "name jit".
declare -A best result  # result: Lua's value of each program
for ((k = 0; k < runs; k++)); do
  for name in "${names[@]}"; do
    for form in lua code asm gf jit; do
      if [[ "$form" == lua ]]; then
        read -r ms value < <(lua5.4 "$here/$name.lua")
      elif [[ "$form" == jit ]]; then
        file="$here/$name.lua"
        [[ -f "$here/$name.jit.lua" ]] && file="$here/$name.jit.lua"
        read -r ms value < <(luajit -joff "$file")
      elif [[ -f "$here/$name.$form" || ( "$form" == gf && -f "$here/$name.gf.asm" ) ]]; then
        read -r ms value < <("$bench" --programs "$here" --run "$name" "$form") || { ms=""; value=""; }
      else
        continue
      fi
      [[ -z "$ms" ]] && continue
      if [[ "$form" != lua && -n "${result[$name]:-}" ]] && ! same "$value" "${result[$name]}"; then
        echo "run.sh: $name ($form) gives $value and Lua 5.4 gives ${result[$name]}" >&2
      fi
      [[ "$form" == lua ]] && result[$name]="$value"
      best["$name $form"]="$(smaller "${best[$name $form]:-}" "$ms")"
    done
  done
done

printf "%-10s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n" "program" "code ms" "asm ms" "gf ms" "lua ms" \
  "jit ms" "code/lua" "asm/lua" "gf/lua" "code/jit" "asm/jit" "gf/jit"
for name in "${names[@]}"; do
  awk -v n="$name" -v c="${best[$name code]:-}" -v a="${best[$name asm]:-}" -v g="${best[$name gf]:-}" \
    -v l="${best[$name lua]:-}" -v j="${best[$name jit]:-}" '
    function ratio(x, y) { return (x == "" || y == "") ? "-" : sprintf("%.2f", x / y) }
    function shown(x) { return x == "" ? "-" : sprintf("%.1f", x) }
    BEGIN { printf "%-10s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s\n", n, shown(c), shown(a), shown(g), shown(l),
            shown(j), ratio(c, l), ratio(a, l), ratio(g, l), ratio(c, j), ratio(a, j), ratio(g, j) }'
done
