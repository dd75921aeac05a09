#!/usr/bin/env python3
"""Writes the games tests/games/hostile_1 ... hostile_N, which play every
builtin of docs/builtins.md with hostile numbers: NaN, +-infinity, +-1e300,
+-2^31, 2^32 and 2^32 plus each canary's id in one argument, zeros in the
others. A builtin without arguments has nothing to play; one that takes any
number of arguments is played with 1 to 4; the builtins of skips.txt are not
played, the text arguments of texts.txt get the empty text, and the
canaries that reaches.txt names may change in the calls of that builtin. The harness (the values, the canaries and their checks) is the code
of this folder; each game holds only its generated step code.

    tests/games/hostile/make_games.py           rewrite the games
    tests/games/hostile/make_games.py --check   exit 1 when they are not current

Game code cannot call a builtin by a name it computes, so the calls are
written out here, one loop per builtin and argument count.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GAMES = os.path.dirname(HERE)
ROOT = os.path.dirname(os.path.dirname(GAMES))
REFERENCE = os.path.join(ROOT, "docs", "builtins.md")
SKIPS = os.path.join(HERE, "skips.txt")
TEXTS = os.path.join(HERE, "texts.txt")
REACHES = os.path.join(HERE, "reaches.txt")

# Games, so that ctest plays them side by side; builtins per step.
GAME_COUNT = 6
PER_STEP = 8
VARIABLE_COUNTS = [1, 2, 3, 4]
ROW = re.compile(r"^\| `([A-Za-z_][A-Za-z0-9_]*)` \| (-?\d+) \|")

SCRIPTS = ["scr_zero", "hx_make_canaries", "hx_check", "hx_remake", "hx_begin",
           "hx_next", "hx_after", "hx_fault", "hx_finish", "hx_settle"]


def builtins():
    rows = []
    in_table = False
    with open(REFERENCE, encoding="utf-8") as f:
        for line in f:
            if line.startswith("## "):
                in_table = line.strip() == "## Builtins"
                continue
            m = ROW.match(line) if in_table else None
            if m:
                rows.append((m.group(1), int(m.group(2))))
    return rows


def entries(path):
    """{name: the text after its colon} of a list of this folder."""
    out = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, rest = line.split(":", 1)
                out[name.strip()] = rest.strip()
    return out


def kinds(name, n, texts):
    """One letter an argument: t for a text argument, n for a number."""
    positions = {int(p) for p in texts.get(name, "").split()}
    return "".join("t" if i in positions else "n" for i in range(n))


def plays():
    """(name, argument count) of every call loop, in the reference's order."""
    skip = entries(SKIPS)
    texts = entries(TEXTS)
    reaches = entries(REACHES)
    out = []
    for name, count in builtins():
        if name in skip or count == 0:
            continue
        for n in (VARIABLE_COUNTS if count < 0 else [count]):
            out.append((name, n, kinds(name, n, texts), reaches.get(name, "").split("(")[0].strip()))
    return out


def split(loops, parts):
    """Consecutive runs of loops with about the same number of calls each."""
    total = sum(loop[1] for loop in loops)
    out, run, done = [], [], 0
    for loop in loops:
        run.append(loop)
        done += loop[1]
        if done >= total * (len(out) + 1) / parts and len(out) < parts - 1:
            out.append(run)
            run = []
    out.append(run)
    return out


def step_code(loops):
    lines = ["// Written by tests/games/hostile/make_games.py; do not edit.",
             "// Each step plays a few builtins, each with every hostile value in",
             "// each of its arguments.",
             "if (id != global.hx_main) exit;",
             "// A call that runs this event again is a fault; the event then ends.",
             "if (global.hx_busy) {",
             '  hx_fault("ran the step event again");',
             "  exit;",
             "}",
             "global.hx_busy = 1;",
             "hx_settle();",
             "switch (global.hx_chunk) {"]
    chunks = [loops[i:i + PER_STEP] for i in range(0, len(loops), PER_STEP)]
    for index, chunk in enumerate(chunks):
        lines.append("case %d:" % index)
        for name, n, letters, reach in chunk:
            # A reach that takes effect before the next frame, not in the
            # call: the next step's settle allows it.
            later = reach[len("later "):] if reach.startswith("later ") else ""
            if later:
                reach = ""
            args = ", ".join("global.hx_a[%d]" % i for i in range(n))
            lines.append('  hx_begin("%s", "%s", "%s");' % (name, letters, reach))
            lines.append("  while (hx_next()) {")
            lines.append("    with (global.hx_victim) %s(%s);" % (name, args))
            lines.append("    hx_after();")
            lines.append("  }")
            if later:
                lines.append('  global.hx_later = "%s";' % later)
        lines.append("  break;")
    lines.append("default:")
    lines.append("  hx_finish();")
    lines.append("}")
    lines.append("global.hx_chunk += 1;")
    lines.append("global.hx_busy = 0;")
    return "\n".join(lines) + "\n", len(chunks)


def project(name):
    shared = "../hostile/"
    return {
        "name": name,
        "sprites": [{"name": "spr_red", "frames": [shared + "red.png"]}],
        "backgrounds": [{"name": "bg_red", "file": shared + "red.png"}],
        "sounds": [{"name": "snd_tone", "file": shared + "tone.wav"}],
        # No path 0: a path appended to itself doubles, and zeros would
        # name it in every call of path_append.
        "paths": [None, {"name": "pth_line", "points": [[0, 0], [32, 0], [32, 32]]}],
        "fonts": [{"name": "fnt_main", "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "size": 8}],
        "timelines": [{"name": "tl_zero", "moments": [{"time": 0, "code": shared + "scr_zero.code"}]}],
        "scripts": [{"name": s, "code": shared + s + ".code"} for s in SCRIPTS],
        "objects": [
            {"name": "obj_decoy"},
            {"name": "obj_victim"},
            {"name": "obj_canary"},
            {"name": "obj_main", "events": [
                {"event": "create", "code": shared + "main_create.code"},
                {"event": "step", "code": "step.code"}]},
        ],
        "rooms": [{"name": "rm_main", "width": 320, "height": 240,
                   "instances": [{"x": 0, "y": 0, "object": "obj_main"}]}],
    }


CHECK = """#!/usr/bin/env bash
# Written by tests/games/hostile/make_games.py: the hostile games' check.
exec "$(dirname "$0")/../hostile/check.sh" "$@"
"""


def files():
    """{path relative to tests/games: text} of every generated file."""
    out = {}
    for index, loops in enumerate(split(plays(), GAME_COUNT), 1):
        name = "hostile_%d" % index
        code, chunks = step_code(loops)
        out[name + "/step.code"] = code
        out[name + "/project.json"] = json.dumps(project(name), indent=1) + "\n"
        # Played in real time, the host counts the frames a slow step takes;
        # the game ends itself after its last step.
        out[name + "/frames"] = "1000000\n"
        out[name + "/both_code_forms"] = ""
        out[name + "/throttled"] = ""
        # Errors reported without the variables' dump: many calls are refused.
        out[name + "/runner_args"] = "-noerrors\n"
        out[name + "/check.sh"] = CHECK
    return out


def main():
    check = sys.argv[1:] == ["--check"]
    stale = []
    for rel, text in files().items():
        path = os.path.join(GAMES, rel)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        stale.append(rel)
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            if rel.endswith(".sh"):
                os.chmod(path, 0o755)
    if check and stale:
        print("not current (run tests/games/hostile/make_games.py): " + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
