#!/usr/bin/env bash
# What a with visits when its body deactivates, creates, destroys, changes or
# links anew the instances it walks, in each code form; the run ends with
# exit code 0 and gives back all its memory.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
