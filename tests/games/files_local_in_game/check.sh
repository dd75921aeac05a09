#!/usr/bin/env bash
# The local folder lies inside the game's folder (WORK/game/local): every
# family of file builtins writes into that folder itself, never into a
# folder named local inside it, reads back what it wrote, and the package's
# listing does not show the local folder as one of its folders.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
# The signed map differs from machine to machine, and the saved game and
# screen are checked elsewhere: here they must exist in the local folder.
rm "$1/game/local/sec.dat" "$1/game/local/g.sav" "$1/game/local/shot.png"
python3 "$HERE/../files_check.py" "$1/game/local" --only <<'LIST'
t.txt 68656c6c6f21
only_local.txt 6d696e650a
b.dat 07
l.txt 6f6c64
s.ini 5b615d0d0a6b3d2276220d0a
buf.bin 0900
dir/r.txt 68656c6c6f21
unz/a.txt 616c706861
unz/sub/b.txt 62657461
LIST
