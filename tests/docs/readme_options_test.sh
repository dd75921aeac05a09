#!/usr/bin/env bash
# The README names every option that the two programs' --help lists, and
# `-- WORDS` with the runner's own switches that --help gives as examples.
#   readme_options_test.sh PACKER RUNNER README
set -uo pipefail
PACK=$1 RUNNER=$2 README=$3
failed=0
for prog in "$RUNNER" "$PACK"; do
  for option in $("$prog" --help | grep -o '^ *--[a-z][a-z-]*' | tr -d ' ' | sort -u); do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" "$README" || { echo "FAIL: the README does not name $(basename "$prog") $option"; failed=1; }
  done
done
for switch in $("$RUNNER" --help | sed -n 's/^ *-- WORDS.*(\(.*\)).*/\1/p' | grep -o -- '-[a-z]*'); do
  grep -qE -- "\`$switch[\` ]" "$README" || { echo "FAIL: the README does not name the runner's switch $switch"; failed=1; }
done
grep -q -- '`-- WORDS`' "$README" || { echo "FAIL: the README does not name -- WORDS"; failed=1; }
[ "$failed" = 0 ] && echo "the README names every option of --help"
exit "$failed"
