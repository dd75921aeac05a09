#!/usr/bin/env bash
# Run-time errors name the line they happen on, its text and the project file
# and line, also for an error raised by a statement's last instruction (a
# refused assignment to a builtin variable), inside a with, in a script's
# last line with the line it was called from, and three calls deep through
# scripts without locals or builtins (called directly and through
# script_execute) with the line of each call. Packed as bytecode or as code
# text compiled at load, the reports read the same, the code units' names
# too.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
