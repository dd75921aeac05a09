#!/usr/bin/env bash
# The journal of saves under way survives a kill at any instant: whatever a
# kill left of it (see kills.py), the next run's save is journaled and the
# temporary file of a run killed mid-save is removed by the run after it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
python3 "$HERE/../console_check.py" "$HERE/expected.txt" "$WORK/console.txt"
exec python3 "$HERE/kills.py" "$WORK" "$HERE"
