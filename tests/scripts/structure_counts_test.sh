#!/usr/bin/env bash
# scripts/structure-counts counts upward includes from the repository alone:
# run from a copy of the script and of tests/structure/ in a tree of its own,
# with nothing beside it, it counts the includes (and, given a build folder,
# the objects' symbols) of that tree. It exits 0 when the counts pass their
# checks and 1 when one fails, with -v or without, before or after the
# folder; a folder that does not exist, an unknown option or a second folder
# is a usage error: one line on standard error and exit code 2.
#   structure_counts_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
SOURCE=$1 WORK=$2
rm -rf "$WORK"; mkdir -p "$WORK/tree/scripts" "$WORK/tree/tests" "$WORK/tree/src/low" "$WORK/tree/src/high"
cp "$SOURCE/scripts/structure-counts" "$WORK/tree/scripts/"
cp -R "$SOURCE/tests/structure" "$WORK/tree/tests/"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# counts EXIT_CODE [-v]: the counts of the tree, and the exit code they give.
counts() {
  local want=$1; shift
  (cd "$WORK/tree" && scripts/structure-counts "$@" 2>/dev/null) >"$WORK/out"
  local got=$?
  [ "$got" = "$want" ] || fail "structure-counts $* exited $got, not $want: $(cat "$WORK/out")"
}

printf 'low: src/low/\nhigh: src/high/\n' >"$WORK/tree/src/layers.txt"
printf '#pragma once\n' >"$WORK/tree/src/low/a.h"
printf '#pragma once\n#include "low/a.h"\n' >"$WORK/tree/src/high/b.h"
counts 0 -v
counts 0
grep -qx "upward includes: 0" "$WORK/out" || fail "a tree with no upward include: $(head -3 "$WORK/out")"
grep -qx "two-way pairs: 0" "$WORK/out" || fail "a tree with no two-way pair: $(head -3 "$WORK/out")"

# A built tree: the core library's objects, counted for their symbols too.
objects=$WORK/tree/build/CMakeFiles/tessarine_core.dir
mkdir -p "$objects/src/low" "$objects/src/high"
built() { printf '%s\n' "$2" >"$WORK/unit.cpp" && c++ -c "$WORK/unit.cpp" -o "$objects/$1.o"; }
built src/low/a.cpp 'int Low() { return 1; }'
built src/high/b.cpp 'int Low(); int High() { return Low(); }'
counts 0 build
grep -qx "upward symbols: 0" "$WORK/out" || fail "a built tree with no upward symbol: $(cat "$WORK/out")"
counts 0 -v build
# The lower layer calls the higher one.
built src/low/a.cpp 'int High(); int Low() { return High(); }'
counts 1 build
grep -qx "upward symbols: 1" "$WORK/out" || fail "one upward symbol: $(cat "$WORK/out")"
counts 1 -v build
rm -rf "$WORK/tree/build"

# The lower layer includes the higher one.
printf '#pragma once\n#include "high/b.h"\n' >"$WORK/tree/src/low/a.h"
counts 1 -v
grep -qxF "    UP src/low/a.h:2 -> src/high/b.h (low -> high)" "$WORK/out" ||
  fail "-v does not list the upward include: $(cat "$WORK/out")"
counts 1
grep -qx "upward includes: 1" "$WORK/out" || fail "one upward include: $(head -3 "$WORK/out")"
# -v after the folder lists as well.
mkdir -p "$WORK/tree/unbuilt"
counts 1 unbuilt -v
grep -qxF "    UP src/low/a.h:2 -> src/high/b.h (low -> high)" "$WORK/out" ||
  fail "-v after the folder does not list the upward include: $(cat "$WORK/out")"
# Usage errors: named in one line, exit code 2, nothing counted.
for args in "/nonexistent" "-v /nonexistent" "/nonexistent -v" "-x" "unbuilt unbuilt"; do
  # shellcheck disable=SC2086
  (cd "$WORK/tree" && scripts/structure-counts $args) >"$WORK/out" 2>"$WORK/err"
  got=$?
  [ "$got" = 2 ] || fail "structure-counts $args exited $got, not 2"
  [ ! -s "$WORK/out" ] || fail "structure-counts $args counted: $(cat "$WORK/out")"
  [ "$(wc -l <"$WORK/err")" = 1 ] || fail "structure-counts $args said: $(cat "$WORK/err")"
done
grep -qxF "structure-counts: /nonexistent: no such build folder" <(cd "$WORK/tree" && scripts/structure-counts /nonexistent 2>&1) ||
  fail "a missing folder is not named"
(cd "$WORK/tree" && python3 tests/structure/upward_includes.py . >"$WORK/listed")
[ $? = 1 ] || fail "upward_includes.py passed an upward include"
grep -qxF "upward include: src/low/a.h:2 -> src/high/b.h (low -> high)" "$WORK/listed" ||
  fail "upward_includes.py said: $(cat "$WORK/listed")"

# Two folders of one layer that include each other.
printf 'low: src/low/ src/side/\nhigh: src/high/\n' >"$WORK/tree/src/layers.txt"
printf '#pragma once\n' >"$WORK/tree/src/low/a.h"
mkdir -p "$WORK/tree/src/side"
printf '#pragma once\n#include "low/a.h"\n' >"$WORK/tree/src/side/c.h"
printf '#pragma once\n#include "side/c.h"\n' >"$WORK/tree/src/low/a.h"
counts 1
grep -qx "upward includes: 0" "$WORK/out" || fail "a pair is no upward include: $(head -3 "$WORK/out")"
grep -qx "two-way pairs: 1" "$WORK/out" || fail "one two-way pair: $(head -3 "$WORK/out")"

[ "$failed" = 0 ] && echo "scripts/structure-counts counts the includes and symbols of its own tree"
exit "$failed"
