#!/usr/bin/env python3
"""Fails when the README's table of layers disagrees with src/layers.txt.

The README's table (under "## Where things are") has a row per layer whose
last cell lists that layer's lines from the bottom up, "LINE: `folder`, ...;"
(a row of one line may give its folders alone: the line is named as the
layer). A folder is a path from the project's root when that folder exists
there (`port/`, `host/`, `tools/`, `src/...`), else one under src/Files/.
The table must hold exactly the lines of src/layers.txt in their order, each
with its folders in their order, and a line whose name is a layer's or begins
with it ("media-assets" in "media") in that layer's row.

Usage: readme_layers.py [ROOT]
Exit 0 when they agree; 1 otherwise, naming each difference."""
import difflib
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layer_table import LayerTable  # noqa: E402

root = sys.argv[1] if len(sys.argv) > 1 else "."
os.chdir(root)


def readme_lines():
    """[(layer, line, [folders])] from the README's table, bottom up."""
    text = open("README.md", encoding="utf-8").read()
    section = text.split("## Where things are", 1)[1]
    rows = []
    for row in section.splitlines():
        cells = [c.strip() for c in row.strip().strip("|").split("|")]
        if not row.startswith("|") or len(cells) != 3 or cells[0] in ("layer", "") or cells[0].startswith("-"):
            if rows and not row.startswith("|"):
                break
            continue
        layer = cells[0]
        for part in cells[2].split(";"):
            name, colon, folders = part.strip().rpartition(":")
            if not colon or "`" in name:
                name, folders = layer, part
            paths = []
            for folder in re.findall(r"`([^`]+)`", folders):
                paths.append(folder if os.path.isdir(folder) else "src/Files/" + folder)
            rows.append((layer, name.strip(), paths))
    return rows


def shown(lines):
    return ["%s: %s" % (name, " ".join(paths)) for name, paths in lines]


table = LayerTable(".")
readme = readme_lines()
faults = []
for diff in difflib.unified_diff(shown(table.layers), shown((n, p) for _, n, p in readme),
                                 "src/layers.txt", "README.md", lineterm="", n=0):
    if not diff.startswith("@@"):
        faults.append(diff)
layers = {layer for layer, _, _ in readme}
for layer, name, paths in readme:
    for other in layers:
        if (name == other or name.startswith(other + "-")) and other != layer:
            faults.append("the README puts line %s in layer %s, not %s" % (name, layer, other))
    faults += ["the README names %s, which is no folder" % p for p in paths if not os.path.isdir(p)]
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
