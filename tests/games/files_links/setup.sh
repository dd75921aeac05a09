#!/usr/bin/env bash
# Places what copying cannot: a folder outside both roots (WORK/outside) and
# symbolic links to it and to its files, in the local folder and in the
# package. The outside folder's listing and bytes are kept for check.sh.
set -euo pipefail
WORK=$1 LOCAL=$2
OUT="$WORK/outside"
mkdir -p "$OUT/sub"
printf '[s]\r\nk=secret\r\n' > "$OUT/secret.txt"
printf 'deep' > "$OUT/sub/deep.txt"
python3 - "$OUT/leak.zip" "$WORK/game/pack.zip" "$OUT/hiscore.dat" <<'PY'
import struct, sys, zipfile
# A high-score table whose first entry would show if it were read.
body = struct.pack("<I", 4) + b"leak" + struct.pack("<i", 777)
open(sys.argv[3], "wb").write(b"HISC" + struct.pack("<I", 8 + len(body)) + body)
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("leak.txt", "leaked")
with zipfile.ZipFile(sys.argv[2], "w") as z:
    z.writestr("b.txt", "beta")
    z.writestr("sub/a.txt", "alpha")
PY
ln -s "$OUT/secret.txt" "$LOCAL/linkfile"
ln -s "$OUT" "$LOCAL/linkdir"
ln -s "$OUT/leak.zip" "$LOCAL/linkzip.zip"
ln -s "$OUT/hiscore.dat" "$LOCAL/hiscore.dat"
ln -s "$OUT/secret.txt" "$WORK/game/gamelink.txt"
ln -s "$OUT" "$WORK/game/gamedir"
(cd "$OUT" && find . -printf '%y %p %s\n' | sort && find . -type f | sort | xargs sha256sum) > "$WORK/outside.before"
