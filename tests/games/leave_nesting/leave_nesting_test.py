"""Every statement that leaves (return with a value, exit, break, continue)
from every nesting of two and three of the constructs that keep something
open (a switch on a text and on a real, repeat, with over an object, all and
an id, for, while, do-until), placed in the innermost body and right after
the innermost construct, in scripts (pairs and triples) and in create events
(pairs).

The game is written here, packed as bytecode and as code text and played in
the three code forms (bytecode, code text compiled when the game loads, and
the tree interpreter); the three consoles must give every case the same
trace and result, every case must be reached, and the runs must end cleanly
(the sanitizer build and the teardown check catch anything left behind).

    leave_nesting_test.py PACKER RUNNER WORK_DIR
"""
import itertools
import json
import os
import shutil
import subprocess
import sys

CONSTRUCTS = ["sw_text", "sw_real", "repeat", "with_obj", "with_all", "with_id", "for", "while", "do"]
LEAVES = {"ret": 'return "r" + global.tr;', "exit": "exit;", "break": "break;", "cont": "continue;"}


def construct(kind, level, body):
    v = "v%d" % level
    if kind == "sw_text":
        return ('switch (st) { case "z": global.tr += "?"; break; case "a": %s break; '
                'default: global.tr += "d"; }' % body)
    if kind == "sw_real":
        return "switch (sr) { case 0: global.tr += \"?\"; break; case 1: %s break; }" % body
    if kind == "repeat":
        return "repeat (2) { %s }" % body
    if kind == "with_obj":
        return "with (obj_item) { %s }" % body
    if kind == "with_all":
        return "with (all) { %s }" % body
    if kind == "with_id":
        return "with (global.first_item) { %s }" % body
    if kind == "for":
        return "for (%s = 0; %s < 2; %s += 1) { %s }" % (v, v, v, body)
    if kind == "while":
        return "%s = 0; while (%s < 2) { %s += 1; %s }" % (v, v, v, body)
    if kind == "do":
        return "%s = 0; do { %s += 1; %s } until (%s >= 2);" % (v, v, body, v)
    raise ValueError(kind)


def nest(kinds, leave, after):
    """The code of one case: the constructs from the outermost in, the
    leaving statement in the innermost body or right after the innermost
    construct (inside the one around it)."""
    n = len(kinds)
    inner = 'global.tr += "%d"; ' % n
    if not after:
        inner += LEAVES[leave]
    code = construct(kinds[-1], n, inner)
    code += ' global.tr += "/%d";' % n
    if after:
        code += " " + LEAVES[leave]
    for level in range(n - 1, 0, -1):
        code = construct(kinds[level - 1], level, 'global.tr += "%d"; %s' % (level, code))
        code += ' global.tr += "/%d";' % level
    return code


def cases():
    for size in (2, 3):
        for kinds in itertools.product(CONSTRUCTS, repeat=size):
            for leave in LEAVES:
                for after in (False, True):
                    name = "%s_%s_%s" % ("_".join(kinds), leave, "after" if after else "in")
                    yield name, kinds, leave, after


def write_game(project):
    os.makedirs(project, exist_ok=True)
    scripts, objects = [], []
    calls = []
    count = 0
    for name, kinds, leave, after in cases():
        body = nest(kinds, leave, after)
        script = "scr_%d" % count
        with open(os.path.join(project, script + ".code"), "w") as f:
            f.write('var v1, v2, v3, st, sr;\nst = "a" + ""; sr = 1;\n%s\nglobal.tr += "E";\nreturn "n";\n' % body)
        scripts.append({"name": script, "code": script + ".code"})
        calls.append('global.tr = ""; r = %s(); show_debug_message("case %s " + global.tr + " " + string(r));'
                     % (script, name))
        if len(kinds) == 2:
            obj = "obj_ev_%d" % count
            with open(os.path.join(project, obj + ".code"), "w") as f:
                f.write('var v1, v2, v3, st, sr;\nst = "a" + ""; sr = 1;\n%s\nglobal.tr += "E";\n' % body)
            objects.append({"name": obj, "events": [{"event": "create", "code": obj + ".code"}]})
            calls.append('global.tr = ""; e = instance_create(0, 0, %s); show_debug_message("event %s " + global.tr);'
                         ' with (e) instance_destroy();' % (obj, name))
        count += 1
    # The calls in a few scripts, so no one unit grows past what is usual.
    runners = []
    for k in range(0, len(calls), 200):
        runner = "scr_run_%d" % (k // 200)
        with open(os.path.join(project, runner + ".code"), "w") as f:
            f.write("var r, e;\n" + "\n".join(calls[k:k + 200]) + "\n")
        scripts.append({"name": runner, "code": runner + ".code"})
        runners.append(runner + "();")
    with open(os.path.join(project, "ctl_create.code"), "w") as f:
        f.write("global.first_item = instance_find(obj_item, 0);\n" + "\n".join(runners) +
                '\nshow_debug_message("cases done");\ngame_end();\n')
    with open(os.path.join(project, "item_create.code"), "w") as f:
        f.write('tag = "item";\n')
    objects.append({"name": "obj_item", "events": [{"event": "create", "code": "item_create.code"}]})
    objects.append({"name": "obj_ctl", "events": [{"event": "create", "code": "ctl_create.code"}]})
    game = {"name": "leave_nesting", "scripts": scripts, "objects": objects,
            "rooms": [{"name": "rm_main", "instances": [
                {"x": 0, "y": 0, "object": "obj_item"}, {"x": 0, "y": 0, "object": "obj_item"},
                {"x": 0, "y": 0, "object": "obj_ctl"}]}]}
    with open(os.path.join(project, "project.json"), "w") as f:
        json.dump(game, f, indent=1)
    return count


def expected_apart(kinds, leave, after):
    """Where the code forms' own rules give a case different outcomes: an
    exit gives the caller the real 0 in bytecode and undefined in the tree
    interpreter (which clears its result before each statement); a continue
    outside every loop and with does nothing in bytecode and ends the code in
    the tree interpreter; a break directly in a with over one instance ends
    that with in bytecode and reaches the statement around it in the tree
    interpreter. Returns "result" (the traces agree, the results are the two
    forms' own), "own" (the bytecode forms agree with each other only) or
    None (all three agree)."""
    scope = kinds if not after else kinds[:-1]
    loops = [k for k in scope if not k.startswith("sw_")]
    if leave == "cont" and not loops:
        return "own"
    if leave == "break" and scope[-1] == "with_id":
        return "own"
    if leave == "exit":
        return "result"
    return None


def play(runner, game, work, words):
    """Plays the game headless; the console's case lines, or a failure."""
    os.makedirs(work, exist_ok=True)
    console = os.path.join(work, "console.txt")
    command = [runner, "--headless", "--unthrottled", "--game", game, "--local", os.path.join(work, "local"),
               "--frames", "3", "--console", console]
    if words:
        command += ["--"] + words
    return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True), console


def main():
    packer, runner, work = sys.argv[1:4]
    project = os.path.join(work, "project")
    if os.path.isdir(work):
        shutil.rmtree(work)
    total = write_game(project)
    packs = {}
    for name, options in (("bytecode", []), ("code_text", ["--code-text"])):
        os.makedirs(os.path.join(work, name), exist_ok=True)
        packs[name] = subprocess.Popen([packer, project, "-o", os.path.join(work, name, "game.win")] + options,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for name, pack in packs.items():
        _, err = pack.communicate()
        if pack.returncode != 0:
            print("packing %s failed (%d): %s" % (name, pack.returncode, err.strip()))
            return 1
    runs = {"bytecode": play(runner, os.path.join(work, "bytecode"), os.path.join(work, "run_bytecode"), []),
            "code_text": play(runner, os.path.join(work, "code_text"), os.path.join(work, "run_code_text"), []),
            "tree": play(runner, os.path.join(work, "code_text"), os.path.join(work, "run_tree"), ["-oldexec"])}
    consoles = {}
    failed = False
    for form, (run, console) in runs.items():
        _, err = run.communicate()
        text = open(console, encoding="utf-8", errors="replace").read() if os.path.exists(console) else ""
        lines = text.splitlines()
        if run.returncode != 0 or "cases done" not in lines or "the teardown left" in text:
            tail = [line for line in lines if not line.startswith(("case ", "event "))][-8:]
            print("%s: the run ended with %d:\n%s\n%s" % (form, run.returncode, "\n".join(tail), err[-2000:]))
            failed = True
            continue
        consoles[form] = [line for line in lines if line.startswith(("case ", "event "))]
    if failed:
        return 1
    names = [(name, kinds, leave, after) for name, kinds, leave, after in cases()]
    want = sum(2 if len(kinds) == 2 else 1 for _, kinds, _, _ in names)
    for form, lines in consoles.items():
        if len(lines) != want:
            print("%s: %d case lines, not %d" % (form, len(lines), want))
            failed = True
    if failed:
        return 1
    apart = {name: expected_apart(kinds, leave, after) for name, kinds, leave, after in names}
    shown = 0
    for got, code_text, tree in zip(consoles["bytecode"], consoles["code_text"], consoles["tree"]):
        case = got.split(" ")[1]
        wrong = None
        if got != code_text:
            wrong = "bytecode and code text differ:\n  %s\n  %s" % (got, code_text)
        elif apart[case] is None and got != tree:
            wrong = "bytecode and the tree interpreter differ:\n  %s\n  %s" % (got, tree)
        elif apart[case] == "result" and got.startswith("case "):
            # The traces agree; the caller sees 0 and undefined.
            if got.rsplit(" ", 1) != [tree.rsplit(" ", 1)[0], "0"] or not tree.endswith(" undefined"):
                wrong = "an exit's trace or result is wrong:\n  %s\n  %s" % (got, tree)
        elif apart[case] == "result" and got != tree:
            wrong = "bytecode and the tree interpreter differ:\n  %s\n  %s" % (got, tree)
        if wrong is not None:
            failed = True
            shown += 1
            if shown <= 10:
                print(wrong)
    print("%d cases in scripts and %d in events, in three code forms%s" %
          (total, want - total, ": %d differ" % shown if shown else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
