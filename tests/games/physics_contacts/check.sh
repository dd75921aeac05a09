#!/usr/bin/env bash
# Contacts: twelve library steps of a resting pair keep eight manifolds and
# warn four times, raising one event pair for the game step; a sensor raises
# its events only on the step its contact begins; a thirty-third object with
# collision events gets no category.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
