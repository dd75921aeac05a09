#!/usr/bin/env bash
# A fatal error (a builtin given a text where it takes a number) names the
# code unit, the line and its text, and the project file and line it was
# written at, in bytecode, in code text on the virtual machine and on the
# tree interpreter (game.fatal_code_line.tree): nothing after it runs and the run
# ends with exit code 255 (the report is shown twice: in its box and on the
# error console). Code compiled from text carries the packer's unit names.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
