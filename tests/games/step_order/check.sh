#!/usr/bin/env bash
# Event order of the step: an instance made in begin step gets that step's
# step and end step events but not its begin step; alarm[0] = 3 set before the
# first step fires in the third; async_load reads -1 outside asynchronous
# events; room_goto in a step event ends the step before end step.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
