#!/usr/bin/env bash
# The game was given links (placed by setup.sh) to a file and a folder outside
# both roots, in the local folder and in the package, in every family of file
# builtins. Nothing outside was read (the game's lines), listed, changed or
# created; the links are still the same links, and the local folder holds only
# the game's own file beside them.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$1
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
# Every save the links refused says why, for each family that writes.
python3 - "$WORK/console.txt" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
reason = ": a symbolic link on its way is refused"
saves = [line[line.index("Unable to save file "):] for line in lines if "Unable to save file " in line]
unclear = [line for line in saves if not line.endswith(reason)]
if unclear:
    sys.exit("a save through a link does not name the refusal:\n" + "\n".join(unclear))
refused = {line[len("Unable to save file "):-len(reason)].split("/local/", 1)[-1] for line in saves}
want = {"linkfile", "linkdir/secret.txt", "linkdir/new.ini", "linkdir/new.txt", "linkdir/open.txt",
        "linkdir/open.bin", "linkdir/sub/deep.txt", "linkdir/new2.txt", "linkdir/m.dat", "linkdir/b.bin",
        "linkdir/g.sav", "linkdir/surf.png", "linkdir/part.png", "linkdir/spr.png", "linkdir/strip.png",
        "linkdir/bg.png", "linkdir/screen.png", "linkdir/screenpart.png", "linkdir/copied.txt", "linkdir/b.txt"}
if want - refused:
    sys.exit("no refusal named for: " + " ".join(sorted(want - refused)))
PY
(cd "$WORK/outside" && find . -printf '%y %p %s\n' | sort && find . -type f | sort | xargs sha256sum) \
  | diff "$WORK/outside.before" - || { echo "the folder outside both roots changed"; exit 1; }
python3 - "$WORK" <<'PY'
import os, sys
work = sys.argv[1]
out = os.path.join(work, "outside")
links = {
    "local/linkfile": out + "/secret.txt",
    "local/linkdir": out,
    "local/linkzip.zip": out + "/leak.zip",
    "local/hiscore.dat": out + "/hiscore.dat",
    "game/gamelink.txt": out + "/secret.txt",
    "game/gamedir": out,
}
for name, target in links.items():
    path = os.path.join(work, name)
    if not os.path.islink(path) or os.readlink(path) != target:
        sys.exit("the link " + name + " was replaced or changed")
want = {"own.txt": b"own"}
local = os.path.join(work, "local")
for root, dirs, files in os.walk(local):
    for entry in dirs + files:
        rel = os.path.relpath(os.path.join(root, entry), local)
        if "local/" + rel in links:
            continue
        if rel not in want:
            sys.exit("unexpected in the local folder: " + rel)
        if open(os.path.join(root, entry), "rb").read() != want[rel]:
            sys.exit("the local file " + rel + " holds other bytes")
for rel in want:
    if not os.path.isfile(os.path.join(local, rel)):
        sys.exit("missing from the local folder: " + rel)
PY
