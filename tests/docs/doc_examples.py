#!/usr/bin/env python3
"""Plays the code examples of a document as a game, so that every example a
reader copies compiles and runs and prints what the document says it prints.

    doc_examples.py PACKER RUNNER DOC WORK_DIR

The fenced blocks of DOC that the test takes (any other block is text):

  ```json project   a JSON object: the project's resources, objects and rooms
                    (merged into a small project of its own; without one the
                    game has one room, rm_examples)
  ```code           code run in the create event of an object of its own;
                    these objects are placed in the first room in the
                    document's order, so their code runs in that order
  ```code OBJ EVENT [SUBTYPE]
                    the code of an event of OBJ (made when the project block
                    does not name it), EVENT a name of the packer's event table
  ```code script NAME
                    the script NAME
  ```output         lines the console must show, in this order (the blocks
                    each by itself: events of later steps may print after
                    examples written below them)

A table after a line `<!-- table output -->` is an output block too: the
texts in backticks of each row's last cell, row by row.

The game is packed twice (as bytecode and as code text compiled at load) and
each form is played headless for 60 frames (a line `<!-- frames: N -->` in DOC
sets another count); it must end with exit code 0, give back all its memory
and show every output line. The pictures and the sound of the guide's coin
game (docs/coin/images, docs/coin/sounds) are in the project's folder.
"""
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "games"))
from console_check import first_missing, read_console  # noqa: E402

FENCE = re.compile(r"^```(.*)$")


def blocks_of(path):
    """(line number, info words, text) of every fenced block."""
    found, lines = [], open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if m:
            start, info, body = i + 1, m.group(1).split(), []
            i += 1
            while i < len(lines) and lines[i] != "```":
                body.append(lines[i])
                i += 1
            found.append((start, info, "\n".join(body) + "\n"))
        i += 1
    return found


def table_outputs(path):
    """(line number, lines) of each table marked as output: the texts in
    backticks of its rows' last cells, in order."""
    found, lines = [], open(path, encoding="utf-8").read().split("\n")
    for i, line in enumerate(lines):
        if line.strip() != "<!-- table output -->":
            continue
        j = i + 1
        while j < len(lines) and not lines[j].startswith("|"):
            j += 1
        want, row = [], 0
        while j < len(lines) and lines[j].startswith("|"):
            row += 1
            if row > 2:  # past the header and its rule
                want += re.findall(r"`([^`]+)`", lines[j].strip().strip("|").split("|")[-1])
            j += 1
        found.append((i + 1, want))
    return found


def build(doc, blocks, project_dir, source_root):
    project = {"name": "doc_examples", "rooms": [{"name": "rm_examples", "width": 640, "height": 480}]}
    objects, expected, anonymous = {}, [], []
    code_dir = os.path.join(project_dir, "code")
    os.makedirs(code_dir)
    for folder in ("images", "sounds"):
        shutil.copytree(os.path.join(source_root, "docs", "coin", folder), os.path.join(project_dir, folder))
    rel = os.path.relpath(doc, source_root)
    for line, info, text in blocks:
        if info[:2] == ["json", "project"]:
            project.update(json.loads(text))
            project.setdefault("name", "doc_examples")
    for o in project.get("objects", []):
        objects[o["name"]] = o
    scripts = project.setdefault("scripts", [])
    for line, info, text in blocks:
        if not info:
            continue
        if info[0] == "output":
            expected.append((line, [l for l in text.split("\n") if l]))
            continue
        if info[0] != "code":
            continue
        name = "line%d.code" % line
        # A mark before each example: a failure's console shows where it stopped.
        mark = 'show_debug_message("[%s:%d]");\n' % (rel, line)
        with open(os.path.join(code_dir, name), "w", encoding="utf-8") as f:
            f.write(text if len(info) > 1 else mark + text)
        if len(info) == 1:
            obj = {"name": "obj_example_line%d" % line,
                   "events": [{"event": "create", "code": "code/" + name}]}
            project.setdefault("objects", []).append(obj)
            anonymous.append(obj["name"])
        elif info[1] == "script":
            scripts.append({"name": info[2], "code": "code/" + name})
        else:
            obj = objects.get(info[1])
            if obj is None:
                obj = objects[info[1]] = {"name": info[1], "events": []}
                project.setdefault("objects", []).append(obj)
            event = {"event": info[2], "code": "code/" + name}
            if len(info) > 3:
                event["subtype"] = int(info[3]) if info[3].lstrip("-").isdigit() else info[3]
            obj.setdefault("events", []).append(event)
    room = project["rooms"][0]
    room.setdefault("instances", [])
    room["instances"] += [{"x": 0, "y": 0, "object": n} for n in anonymous]
    with open(os.path.join(project_dir, "project.json"), "w", encoding="utf-8") as f:
        json.dump(project, f, indent=1)
    return expected + table_outputs(doc)


def main(argv):
    pack, runner, doc, work = argv[1:5]
    source_root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    text = open(doc, encoding="utf-8").read()
    m = re.search(r"<!-- frames: (\d+) -->", text)
    frames = m.group(1) if m else "60"
    project_dir = os.path.join(work, "project")
    blocks = blocks_of(doc)
    expected = build(doc, blocks, project_dir, source_root)
    if not any(info[:1] == ["code"] for _, info, _ in blocks):
        print("%s has no code examples" % doc)
        return 1
    with open(os.path.join(project_dir, "frames"), "w") as f:
        f.write(frames + "\n")
    run_game = os.path.join(source_root, "tests", "games", "run_game_test.sh")
    failed = False
    for form, options in (("bytecode", []), ("code_text", ["--code-text"])):
        out = os.path.join(work, form)
        result = subprocess.run([run_game, pack, runner, project_dir, out] + options,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        code = open(os.path.join(out, "exit_code")).read().strip() if os.path.exists(
            os.path.join(out, "exit_code")) else "none"
        if result.returncode != 0 or code != "0":
            failed = True
            print("%s, %s: the examples failed (exit code %s):" % (doc, form, code))
            print(result.stdout[-6000:])
            console = os.path.join(out, "console.txt")
            if code != "0" and os.path.exists(console):
                lines = open(console, encoding="utf-8", errors="replace").read().split("\n")
                marks = [l for l in lines if l.startswith("[")]
                print("last example reached: %s" % (marks[-1] if marks else "none"))
                print("\n".join(lines[-40:]))
            continue
        console = read_console(os.path.join(out, "console.txt"))
        for line, want in expected:
            missing = first_missing(want, console)
            if missing is not None:
                failed = True
                print("%s, %s: the output block of line %d: missing (in order): %s" % (doc, form, line, missing))
    if failed:
        return 1
    print("%s: %d examples, %d output lines, in both code forms" % (
        os.path.relpath(doc, source_root), sum(1 for _, i, _ in blocks if i[:1] == ["code"]),
        sum(len(w) for _, w in expected)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
