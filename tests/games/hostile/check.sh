#!/usr/bin/env bash
# The check of every hostile_N game (each one's check.sh runs this one): the
# game reached its end, and no call took over a second or changed a canary.
# It lists the builtins that no game plays.
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
echo "not played (they end the game or wait on such numbers):"
grep -v '^#' "$GAMES/hostile/skips.txt" | sed 's/^/  /'
grep "^hostile " "$WORK/console.txt" || true
if ! grep -q "^hostile done: .* 0 faults$" "$WORK/console.txt"; then
  echo "the game did not play every call without a fault"
  exit 1
fi
