#!/usr/bin/env bash
# The game of save_journal, killed at each system call around the making of a
# save's temporary file, once and twice (see syscall_kills.py): no kill leaves
# a temporary file that the journal does not name, and the run after the
# kills clears them. Once, as bytecode: the files are the runner's, whatever
# form the code takes.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
exec python3 "$HERE/syscall_kills.py" "$WORK" "$HERE"
