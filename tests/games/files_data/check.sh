#!/usr/bin/env bash
# INI, JSON, secure maps, the registry, parameters, file names, the file
# system and zip extraction, as a game sees them: INI values written with
# "%f" and read back, an open document written at shutdown; json-c's spaced
# text with "%lf" reals, a list holding itself written as null; a secure map
# loads back, and with any one byte changed it does not; zip entries that are
# absolute, climb out or are empty are not written.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
# The signed files differ from machine to machine: they must exist.
rm "$1/local/secure.dat" "$1/local/tampered.dat"
python3 "$HERE/../files_check.py" "$1/local" --only <<'LIST'
cfg/settings.ini 5b615d0d0a783d22312e353030303030220d0a
cfg/unclosed.ini 5b755d0d0a6b3d226b657074220d0a
data/set.ini 5b735d0d0a6e3d223132616263220d0a6b3d2277220d0a
copies/renamed.txt 73686970706564
unzipped/b.txt 62657461
unzipped/sub/a.txt 616c706861
LIST
# The package is unchanged and nothing left the local folder.
python3 - "$1" "$HERE/bundle" <<'PY'
import filecmp, os, sys
work, bundle = sys.argv[1], sys.argv[2]
for root, _, files in os.walk(bundle):
    for f in files:
        rel = os.path.relpath(os.path.join(root, f), bundle)
        if not filecmp.cmp(os.path.join(root, f), os.path.join(work, "game", rel), shallow=False):
            sys.exit("package file changed: " + rel)
for name in ("escape.txt", "local/escape.txt"):
    if os.path.exists(os.path.join(work, name)):
        sys.exit("zip entry escaped: " + name)
if os.path.exists("/tmp/tessarine_zip_absolute.txt"):
    sys.exit("absolute zip entry written")
PY
