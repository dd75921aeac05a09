"""Writes the images, the vector sprite file and project.json of this game
test (standard library only).

    python3 make_files.py      rewrites images/*.png, bundle/masked.kvs and
                               project.json

The game pairs nine collision shapes; each shape has an object in each of
two sets (obj_a*, then obj_b*), and every object of one set has a collision
event with every object of the other, so that the collision stage tests
each pair of shapes from both sides.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from png_pixels import solid, write_png

# Shape: (name, sprite, mask); the game sets the rest (see ctl_create.code).
SHAPES = [
    ("plain", "spr_plain", None),
    ("precise", "spr_half", None),
    ("frames", "spr_frames", None),
    ("vector", None, None),
    ("skeleton", "spr_skel", None),
    ("none", None, None),
    ("skeleton_mask", "spr_plain", "spr_skel"),
    ("turned", "spr_half_centred", None),
    ("scaled", "spr_half_centred", None),
]


def masked_square_kvs():
    """A vector sprite file: a red square of 640 units (32 pixels), one frame,
    and one 32 x 32 collision mask whose lower half is solid."""
    size = 640.0
    words = [("I", 0), ("i", 1)]
    words += [("i", 1), ("i", 1)] + [("I", 0)] * 4 + [("i", 1), ("i", 1), ("i", 0), ("i", 1)]
    words += [("i", 1), ("I", 0xFF0000FF)]
    words += [("i", v) for v in (0, 0, -1, 4, 0, 2, 0, 0)]
    words += [("f", v) for v in (0, 0, size, 0, size, size, 0, size)]
    words += [("i", v) for v in (0, 1, 2, 0, 2, 3)]
    bounds = [("f", v) for v in (0, size, 0, size)]
    words += [("I", 0), ("i", 1)] + bounds + [("i", 1), ("i", 32), ("i", 32)]
    words += [("i", 1)] + bounds
    words += [("i", 1), ("i", 0), ("i", 1), ("i", 0)] + [("i", 256)] * 4 + [("i", 0)] * 4 + bounds
    words += [("f", v) for v in (1, 0, 0, 0, 1, 0, 0, 0, 1)]
    # Runs of 128 bytes: 512 clear, then 512 solid.
    runs = bytes([0x7F] * 4 + [0xFF] * 4)
    return b"".join(struct.pack("<" + k, v) for k, v in words) + struct.pack("<i", len(runs)) + runs


def project():
    half = {"frames": ["images/half_left.png"], "precise": True, "bbox_mode": 1}
    sprites = [
        {"name": "spr_plain", "frames": ["images/plain.png"]},
        dict(half, name="spr_half"),
        {"name": "spr_frames", "frames": ["images/half_left.png", "images/half_top.png"], "precise": True,
         "separate_masks": True, "bbox_mode": 1},
        dict(half, name="spr_half_centred", origin=[16, 16]),
        {"name": "spr_skel", "skeleton": {"json": "skeleton/hero.json", "atlas": "skeleton/hero.atlas",
                                          "image": "skeleton/page.png"}},
    ]
    objects = []
    for side, other in (("a", "b"), ("b", "a")):
        for i, (_, sprite, mask) in enumerate(SHAPES):
            obj = {"name": "obj_%s%d" % (side, i)}
            if sprite:
                obj["sprite"] = sprite
            if mask:
                obj["mask"] = mask
            obj["events"] = [{"event": "collision", "subtype": "obj_%s%d" % (other, j), "code": "count_hit.code"}
                             for j in range(len(SHAPES))]
            objects.append(obj)
    objects.append({"name": "obj_ctl", "events": [
        {"event": "create", "code": "ctl_create.code"},
        {"event": "step", "subtype": 2, "code": "ctl_end_step.code"}]})
    return {
        "name": "collide_pair_table",
        "sprites": sprites,
        "objects": objects,
        "scripts": [{"name": "scr_setup", "code": "scr_setup.code"},
                    {"name": "scr_evaluate", "code": "scr_evaluate.code"},
                    {"name": "scr_differ", "code": "scr_differ.code"},
                    {"name": "scr_travel", "code": "scr_travel.code"}],
        "rooms": [{"name": "rm_main", "width": 1200, "height": 1200, "instances": [
            {"x": 0, "y": 0, "object": "obj_ctl"}]}],
    }


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    images = os.path.join(here, "images")
    write_png(os.path.join(images, "plain.png"), 6, 6, solid((255, 255, 255, 255)))
    write_png(os.path.join(images, "half_left.png"), 32, 32,
              lambda x, y: (255, 0, 0, 255) if x < 16 else (0, 0, 0, 0))
    write_png(os.path.join(images, "half_top.png"), 32, 32,
              lambda x, y: (0, 255, 0, 255) if y < 16 else (0, 0, 0, 0))
    with open(os.path.join(here, "bundle", "masked.kvs"), "wb") as f:
        f.write(masked_square_kvs())
    # One line for each sprite, object, script and room.
    lines = []
    for key, value in project().items():
        if isinstance(value, list):
            items = ",\n".join("  " + json.dumps(item) for item in value)
            lines.append("%s: [\n%s]" % (json.dumps(key), items))
        else:
            lines.append("%s: %s" % (json.dumps(key), json.dumps(value)))
    with open(os.path.join(here, "project.json"), "w") as f:
        f.write("{\n" + ",\n".join(" " + line for line in lines) + "\n}\n")
