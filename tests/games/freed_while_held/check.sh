#!/usr/bin/env bash
# Things freed, deleted, unloaded or rebuilt while another holder still has
# them; HOLDERS.md lists every freeing builtin and holder the cases cover.
# Each case prints its verdict, then the canaries made at the start (and the
# decoys a case makes right after a free, which may take the freed id) must
# be untouched. Under the sanitizer build a read of freed memory ends the run.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
