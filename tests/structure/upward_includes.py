#!/usr/bin/env python3
"""Fails on an #include that runs up a layer of src/layers.txt, or on two
paths of one layer that include each other.

Every C++ source under src, port, host and tools is read for its
`#include "..."` lines; an include names the file found beside the includer,
under src/ or under the root, in that order (others, such as the system's
headers, are left out). A file may include files of its own layer and of the
layers below: an include of a higher layer runs upward. Inside one layer, two
paths of the table (folders or files) of which each includes the other form
a two-way pair: the table's order of a layer's lines is the order in which
they may include each other, and a pair has none. A file that no line of the
table places is named, not counted.

Usage: upward_includes.py [ROOT] [--list | --count]   (ROOT: the project's
root, default the working folder; --list prints each upward include as
"includer -> included (layers)", each two-way pair with one include of each
way, and each file on no layer; --count prints the two lines
"upward includes: N" and "two-way pairs: N".)
Exit 0 when no include runs upward and no pair includes itself both ways, 1
otherwise."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layer_table import LayerTable  # noqa: E402

args = [a for a in sys.argv[1:] if not a.startswith("--")]
show = "--list" in sys.argv
count = "--count" in sys.argv
os.chdir(args[0] if args else ".")
table = LayerTable(".")

sources = []
for top in ("src", "port", "host", "tools"):
    for base, _, files in os.walk(top):
        for f in files:
            if f.endswith((".cpp", ".h", ".hpp", ".cc")):
                sources.append(os.path.normpath(os.path.join(base, f)))
known = set(sources)
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def resolve(src, inc):
    for cand in (os.path.join(os.path.dirname(src), inc), os.path.join("src", inc), inc):
        cand = os.path.normpath(cand)
        if cand in known:
            return cand
    return None


upward = []  # (includer:line, included, includer's layer, included's layer)
edges = {}  # (path, path) of one layer -> the first include that makes it
unplaced = set()
for src in sorted(sources):
    mine = table.place_of(src)
    if mine is None:
        unplaced.add(src)
        continue
    with open(src, errors="replace") as fh:
        for no, line in enumerate(fh, 1):
            m = include.match(line)
            if not m:
                continue
            dst = resolve(src, m.group(1))
            if dst is None:
                continue
            theirs = table.place_of(dst)
            if theirs is None:
                unplaced.add(dst)
            elif theirs[1] > mine[1]:
                upward.append(("%s:%d" % (src, no), dst, table.name(mine[1]), table.name(theirs[1])))
            elif theirs[1] == mine[1] and theirs[0] != mine[0]:
                edges.setdefault((mine[0], theirs[0]), "%s:%d" % (src, no))

pairs = [(a, b, edges[(a, b)], edges[(b, a)]) for (a, b) in sorted(edges) if a < b and (b, a) in edges]
if count:
    print("upward includes: %d" % len(upward))
    print("two-way pairs: %d" % len(pairs))
if show:
    for where, dst, lo, hi in upward:
        print("UP %s -> %s (%s -> %s)" % (where, dst, lo, hi))
    for a, b, ab, ba in pairs:
        print("TWO-WAY %s <-> %s (%s; %s)" % (a, b, ab, ba))
    for f in sorted(unplaced):
        print("on no layer: " + f)
if not count and not show:
    for where, dst, lo, hi in upward:
        print("upward include: %s -> %s (%s -> %s)" % (where, dst, lo, hi))
    for a, b, ab, ba in pairs:
        print("two-way pair: %s <-> %s (%s; %s)" % (a, b, ab, ba))
sys.exit(0 if not upward and not pairs else 1)
