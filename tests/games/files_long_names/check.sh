#!/usr/bin/env bash
# Each writer given a name too long for a path says so on the console, as
# the text-file writer does, and the game goes on to its end. The console
# cuts a line that long (and runs the next one on), so the messages are
# counted: the text, legacy, INI, buffer, secure map, saved game and screen
# writers each say "ERROR!!! :: Failed to open file: NAME", the binary
# writer "Error opening binary file NAME".
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
said=$(grep -o "ERROR!!! :: Failed to open file: a" "$WORK/console.txt" | wc -l)
binary=$(grep -o "Error opening binary file a" "$WORK/console.txt" | wc -l)
[ "$said" = 7 ] && [ "$binary" = 1 ] || { echo "said $said times, binary $binary times, not 7 and 1"; exit 1; }
grep -q "asked$" "$WORK/console.txt" || { echo "the game did not go on"; exit 1; }
