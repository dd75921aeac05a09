"""Reads src/layers.txt: the runner's layers from the bottom up, its listed
hooks, and the layer of a path.

Each line "LAYER: path path ..." is one layer, the first line the lowest; a
path names a folder (ending in /) or one file, and the longest path that
matches a file decides its layer, so a subfolder belongs to its parent's
layer unless it is named itself. '#' starts a comment; a comment line
"#   hook NAME HEADER what it is for" lists a hook."""
import os
import re


class LayerTable:
    def __init__(self, root="."):
        self.layers = []  # (name, [paths]) from the bottom up
        self.hooks = {}  # hook name -> the header that declares it
        self.rank = {}  # path -> index of its layer in self.layers
        with open(os.path.join(root, "src/layers.txt")) as table:
            for line in table:
                m = re.match(r"#\s*hook\s+(\S+)\s+(\S+)", line)
                if m:
                    self.hooks[m.group(1)] = m.group(2)
                    continue
                line = line.split("#", 1)[0].strip()
                if not line:
                    continue
                name, _, paths = line.partition(":")
                for p in paths.split():
                    self.rank[p] = len(self.layers)
                self.layers.append((name.strip(), paths.split()))

    def place_of(self, path):
        """(the table's path that places a path from the project's root, the
        index of its layer, 0 the lowest), or None when no line places it."""
        best = None
        for p, r in self.rank.items():
            if path == p or (p.endswith("/") and path.startswith(p)):
                if best is None or len(p) > len(best[0]):
                    best = (p, r)
        return best

    def layer_of(self, path):
        """The index of the layer of a path from the project's root (0 the
        lowest), or None when no line of the table places it."""
        place = self.place_of(path)
        return None if place is None else place[1]

    def name(self, rank):
        return self.layers[rank][0]
