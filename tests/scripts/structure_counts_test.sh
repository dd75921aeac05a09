#!/usr/bin/env bash
# scripts/structure-counts counts upward includes from the repository alone:
# run from a copy of the script and of tests/structure/ in a tree of its own,
# with nothing beside it, it counts the includes of that tree.
#   structure_counts_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
SOURCE=$1 WORK=$2
rm -rf "$WORK"; mkdir -p "$WORK/tree/scripts" "$WORK/tree/tests" "$WORK/tree/src/low" "$WORK/tree/src/high"
cp "$SOURCE/scripts/structure-counts" "$WORK/tree/scripts/"
cp -R "$SOURCE/tests/structure" "$WORK/tree/tests/"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
counts() { (cd "$WORK/tree" && scripts/structure-counts 2>/dev/null) >"$WORK/out"; }

printf 'low: src/low/\nhigh: src/high/\n' >"$WORK/tree/src/layers.txt"
printf '#pragma once\n' >"$WORK/tree/src/low/a.h"
printf '#pragma once\n#include "low/a.h"\n' >"$WORK/tree/src/high/b.h"
counts
grep -qx "upward includes: 0" "$WORK/out" || fail "a tree with no upward include: $(head -3 "$WORK/out")"
grep -qx "two-way pairs: 0" "$WORK/out" || fail "a tree with no two-way pair: $(head -3 "$WORK/out")"

# The lower layer includes the higher one.
printf '#pragma once\n#include "high/b.h"\n' >"$WORK/tree/src/low/a.h"
counts
grep -qx "upward includes: 1" "$WORK/out" || fail "one upward include: $(head -3 "$WORK/out")"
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
counts
grep -qx "upward includes: 0" "$WORK/out" || fail "a pair is no upward include: $(head -3 "$WORK/out")"
grep -qx "two-way pairs: 1" "$WORK/out" || fail "one two-way pair: $(head -3 "$WORK/out")"

[ "$failed" = 0 ] && echo "scripts/structure-counts counts the includes of its own tree"
exit "$failed"
