#!/usr/bin/env bash
# Hostile names (climbing "..", absolute, mixed separators, 8 KB long) given
# to every builtin that writes create nothing outside the local folder and
# nothing in the package; the local folder holds only the game's own file.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
python3 "$HERE/../world_check.py" "$1" "$HERE"
python3 "$HERE/../files_check.py" "$1/local" --only <<'LIST'
src.txt 736f75726365
LIST
python3 - "$1" <<'PY'
import os, sys
work = os.path.abspath(sys.argv[1])
allowed = {"game/game.win", "game/game.kvdebug", "game/pack.zip", "console.txt", "screenshot.png", "exit_code", "stderr.txt"}
for root, dirs, files in os.walk(work):
    rel_root = os.path.relpath(root, work)
    if rel_root == "local" or rel_root.startswith("local" + os.sep):
        continue
    for f in files:
        rel = os.path.normpath(os.path.join(rel_root, f))
        if rel not in allowed:
            sys.exit("written outside the local folder: " + rel)
    for d in dirs:
        rel = os.path.normpath(os.path.join(rel_root, d))
        if rel not in ("game", "local"):
            sys.exit("folder made outside the local folder: " + rel)
# Above the work folder and in /tmp.
up = work
for _ in range(4):
    up = os.path.dirname(up)
    for name in ("escape_up.txt", "escape_up2.txt", "escape_mid.txt", "escape_back.txt",
                 "escape_mixed.txt", "escape_far"):
        if os.path.exists(os.path.join(up, name)):
            sys.exit("escaped to " + os.path.join(up, name))
for name in ("/tmp/tessarine_hostile_abs.txt", "/tmp/tessarine_hostile_abs2.txt"):
    if os.path.exists(name):
        sys.exit("absolute name written: " + name)
PY
