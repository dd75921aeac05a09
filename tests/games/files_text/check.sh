#!/usr/bin/env bash
# Text files: "AB", a line break and "C" are the bytes 41 42 0D 0A 43 and read
# back as read_string, eoln, readln, read_string, eof; numbers are written
# with "%g "; a package file extended in the local folder keeps its mark; the
# 32nd handle is refused; files left open are written at shutdown. The
# legacy family writes CR LF and "%10.4f". Binary files: bytes written, read,
# sought (negative to 0, past 2 GiB refused) and grown.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
python3 "$HERE/../files_check.py" "$1/local" <<'LIST'
notes/t.txt 41420d0a43
echo.txt 0d0a302e3120322e3520
bom.txt efbbbf6f6e650d0a74776f
unclosed.txt 6b657074
w.txt -
legacy/l.txt 68690d0a20202020312e35303030
bin/b.dat 0102ff00000009
bin/left_open.dat 41
LIST
