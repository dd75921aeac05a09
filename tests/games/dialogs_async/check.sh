#!/usr/bin/env bash
# Dialogs as a game meets them: the once-modal ones answer at once, the
# asynchronous ones are handed to the host one at a time (each answer's event
# comes a step after the one before) and answered from the answers file, line
# by line. A message dialog shows the display text of its number. The
# login's password (the one offered and the one answered) is written nowhere:
# not to the console, not to the services log.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
for file in "$1/console.txt" "$1/local/tessarine_services.log"; do
  if grep -a -q -e secret -e offered "$file"; then
    echo "a password reached $file"; exit 1
  fi
done
grep -a -q '^GetLoginAsync 2 "user" password <7 characters>$' "$1/local/tessarine_services.log" ||
  { echo "the login was not handed to the host"; cat "$1/local/tessarine_services.log"; exit 1; }
# The message dialog shows the display text of its number.
grep -a -q '^ShowMessageAsync [0-9]* ".*" "2.50"$' "$1/local/tessarine_services.log" ||
  { echo "the message was not handed to the host"; cat "$1/local/tessarine_services.log"; exit 1; }
