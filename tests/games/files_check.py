"""Checks the files a game left in its local folder.

    files_check.py LOCAL_DIR < LIST
        LIST holds one "NAME HEX" line per file: the file must hold exactly
        those bytes ("-" for an empty file). With --only, no other file may
        exist in the folder.
"""
import os
import sys

local = sys.argv[1]
only = "--only" in sys.argv[2:]
want = {}
for line in sys.stdin:
    line = line.strip()
    if not line or line.startswith("#"):
        continue
    name, hexbytes = line.split()
    want[name] = b"" if hexbytes == "-" else bytes.fromhex(hexbytes)
failed = False
for name, data in want.items():
    path = os.path.join(local, name)
    if not os.path.isfile(path):
        print("missing file:", name)
        failed = True
        continue
    got = open(path, "rb").read()
    if got != data:
        print("file", name, "holds", got.hex(), "not", data.hex())
        failed = True
if only:
    for root, _, files in os.walk(local):
        for f in files:
            rel = os.path.relpath(os.path.join(root, f), local)
            if rel not in want:
                print("unexpected file:", rel)
                failed = True
sys.exit(1 if failed else 0)
