#!/usr/bin/env bash
# Asynchronous saves and loads from code text: a single save goes to
# default/ in the local folder with the bytes of the call and raises event 72
# next step; a load grows its buffer; a group makes one request; a bad range
# gives status 0; a load whose buffer was deleted, its id taken by another,
# fails and leaves the new buffer alone; a fixed buffer takes what fits and
# keeps its size, and a load that does not fit whole there (a range past its
# end included) fails; a wrap buffer takes it all; an empty group's end is
# fatal.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
L="$1/local"
[ "$(cat "$L/default/a.bin")" = data ] || { echo "default/a.bin: wrong bytes"; exit 1; }
[ "$(cat "$L/slot/one.bin")$(cat "$L/slot/two.bin")" = Xata ] || { echo "slot files: wrong bytes"; exit 1; }
[ ! -e "$L/default/bad.bin" ] || { echo "bad.bin was written"; exit 1; }
