#!/usr/bin/env python3
"""Fails when an object of the core library uses a symbol that an object of a
higher layer of src/layers.txt defines: the link-time twin of the include
check, which cannot see a function declared in a lower header and defined in
a higher source.

Each object under OBJECTS (the core library's object folder of a built tree,
BUILD/CMakeFiles/tessarine_core.dir) stands for its source, the path below
OBJECTS without ".o", and so for that source's layer; objects on no layer are
left out. A use is a symbol the object leaves undefined (nm -u); its definer is
the object that defines it as a global (nm --defined-only --extern-only). An
inline function, a template or a vtable that several objects define weakly
belongs to the lowest of them, so only a use of one that no object at or below
the user's layer defines counts. A hook is defined in the lower layer and only
set from above, so it is no use of a higher symbol.

Usage: upward_symbols.py ROOT OBJECTS [--list | --count]
(ROOT: the project's root; --list prints each upward use as "user object,
symbol, defining object, their layers"; --count one line "upward symbols: N".)
Exit 0 when no symbol is used upward, 1 otherwise."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layer_table import LayerTable  # noqa: E402

args = [a for a in sys.argv[1:] if not a.startswith("--")]
if len(args) != 2:
    sys.exit(__doc__)
root, objects = args
table = LayerTable(root)
if not os.path.isdir(objects):
    sys.exit("upward_symbols: no object folder %s (build first)" % objects)

layer = {}  # object path from OBJECTS -> layer index
for base, _, files in os.walk(objects):
    for f in files:
        if f.endswith(".o"):
            path = os.path.relpath(os.path.join(base, f), objects)
            rank = table.layer_of(path[:-2])
            if rank is not None:
                layer[path] = rank


def nm(*flags):
    """(object, type letter, symbol) for every line nm prints, the objects
    given in batches so that no command line grows too long."""
    paths = sorted(layer)
    for i in range(0, len(paths), 200):
        out = subprocess.run(["nm", "-A", *flags, *paths[i:i + 200]], cwd=objects,
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            obj, _, rest = line.partition(":")
            fields = rest.split()
            if len(fields) >= 2:
                yield obj, fields[-2], fields[-1]


strong, weak = {}, {}  # symbol -> objects that define it
for obj, kind, sym in nm("--defined-only", "--extern-only"):
    (weak if kind in "WV" else strong).setdefault(sym, []).append(obj)


def definer(sym):
    objs = strong.get(sym) or weak.get(sym)
    return None if objs is None else min(objs, key=lambda o: (layer[o], o))


upward = []
for obj, kind, sym in nm("--undefined-only"):
    owner = definer(sym)
    if owner is not None and layer[owner] > layer[obj]:
        upward.append((obj, sym, owner))

names = {}
if upward:
    syms = sorted({sym for _, sym, _ in upward})
    out = subprocess.run(["c++filt"], input="\n".join(syms), capture_output=True, text=True).stdout
    names = dict(zip(syms, out.splitlines()))
if "--count" in sys.argv:
    print("upward symbols: %d" % len(upward))
else:
    for obj, sym, owner in sorted(upward):
        print("%s%s (%s) uses %s, defined in %s (%s)" % (
            "" if "--list" in sys.argv else "upward_symbols: ", obj[:-2], table.name(layer[obj]),
            names.get(sym, sym), owner[:-2], table.name(layer[owner])))
    if not upward and "--list" not in sys.argv:
        print("upward_symbols: no object uses a symbol of a higher layer (%d objects)" % len(layer))
sys.exit(1 if upward else 0)
