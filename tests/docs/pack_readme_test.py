#!/usr/bin/env python3
"""The example project.json of tools/pack/README.md packs as written: its
comments cut, with an empty file for each code file it names and a small
picture for each image.
    pack_readme_test.py PACKER README WORK_DIR"""
import json
import os
import shutil
import struct
import subprocess
import sys
import zlib

pack, readme, work = sys.argv[1:4]
text = open(readme, encoding="utf-8").read()
start = text.index("```json", text.index("## project.json")) + len("```json")
block = text[start:text.index("```", start)]


def uncomment(line):
    """The line without its // comment (a // inside a string stays)."""
    quoted = False
    for i, c in enumerate(line):
        if c == '"' and (i == 0 or line[i - 1] != "\\"):
            quoted = not quoted
        elif not quoted and line.startswith("//", i):
            return line[:i]
    return line


project_text = "\n".join(uncomment(line) for line in block.splitlines())
project = json.loads(project_text)


def png(width, height):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    rows = b"".join(b"\0" + b"\x40\x90\x30\xff" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def names(value):
    if isinstance(value, dict):
        for v in value.values():
            yield from names(v)
    elif isinstance(value, list):
        for v in value:
            yield from names(v)
    elif isinstance(value, str):
        yield value


shutil.rmtree(work, ignore_errors=True)
folder = os.path.join(work, "project")
os.makedirs(folder)
with open(os.path.join(folder, "project.json"), "w", encoding="utf-8") as f:
    f.write(project_text)
for name in set(names(project)):
    kind = os.path.splitext(name)[1]
    if kind not in (".code", ".asm", ".png"):
        continue
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png(16, 16) if kind == ".png" else b"; nothing to do\n" if kind == ".asm" else b"")
done = subprocess.run([pack, folder, "-o", os.path.join(work, "game")], capture_output=True, text=True)
if done.returncode != 0:
    print("FAIL: the README's example does not pack:", done.stderr.strip())
    sys.exit(1)
print("the README's example packs")
