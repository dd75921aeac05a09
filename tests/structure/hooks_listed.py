#!/usr/bin/env python3
"""Fails on a hook that src/layers.txt does not list.

A hook is a function pointer that a lower layer declares and a higher layer
sets: a global variable declared in a header (extern or inline) whose type is
a function pointer (a `(*name)(...)` declarator, a typedef'd or `using`
function-pointer type, a `std::function`), a struct with a function-pointer
member, or a pointer to such a struct; or a setter declared in a header (a
function named *Set*, *Install* or *Register*) that takes a function pointer
or a pointer to an interface (a class with pure virtual functions). It counts
as a hook when a file of a higher layer than the declaring header assigns the
variable (or defines it) or calls the setter. Layers are read from the LAYER
lines of src/layers.txt; the list is its comment lines of the form
"#   hook NAME HEADER what it is for".

Usage: hooks_listed.py [ROOT] [--list | --count]   (ROOT: the project's root,
default the working folder; --list prints every hook found with its setters,
--count one line "hooks: N found, L listed, U unlisted".)
Exit 0 when every hook is listed, and every listed one is a hook declared in
the header named; 1 otherwise, naming each fault."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from layer_table import LayerTable  # noqa: E402

args = [a for a in sys.argv[1:] if not a.startswith("--")]
show = "--list" in sys.argv
count = "--count" in sys.argv
root = args[0] if args else "."
os.chdir(root)

# --- the layer table and the hook list -----------------------------------
table = LayerTable(".")
layer_of = table.layer_of
listed = {name.split("::")[-1]: header for name, header in table.hooks.items()}  # name -> header


# --- the sources, comments and strings blanked (lines kept) ---------------
blank = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/', re.S)


def strip(text):
    return blank.sub(lambda m: '""' if m.group(0)[0] == '"' else re.sub(r"[^\n]", " ", m.group(0)), text)


sources = {}
for top in ("src", "port", "host", "tools"):
    for base, _, files in os.walk(top):
        for f in files:
            if f.endswith((".cpp", ".h", ".hpp", ".cc")):
                path = os.path.join(base, f)
                with open(path, errors="replace") as fh:
                    sources[path] = fh.read()
headers = {p: strip(t) for p, t in sources.items() if p.endswith((".h", ".hpp"))}

# --- function-pointer types, hook structs, interfaces ---------------------
fn_types = set()
for text in headers.values():
    fn_types.update(re.findall(r"\busing\s+(\w+)\s*=[^;]*\(\s*\*\s*\)\s*\(", text))
    fn_types.update(re.findall(r"\btypedef\b[^;]*\(\s*\*\s*(\w+)\s*\)\s*\(", text))
    fn_types.update(re.findall(r"\busing\s+(\w+)\s*=\s*std::function\s*<", text))
    fn_types.update(re.findall(r"\btypedef\s+std::function\s*<[^;]*>\s*(\w+)\s*;", text))
fn_type = r"(?:std::function\s*<[^;]*>|(?:\w+::)*(?:%s))" % "|".join(sorted(fn_types))
ptr_declarator = re.compile(r"\(\s*\*\s*(?:const\s+)?\w+\s*\)\s*\(")
typed_member = re.compile(r"^\s*(?:const\s+)?%s\s+\w+\s*[;={]" % fn_type, re.M)
word = re.compile(r"\w+")


def has_fn_member(body):
    if ptr_declarator.search(body):
        return True
    return ("function" in body or not fn_types.isdisjoint(word.findall(body))) and typed_member.search(body) is not None


hook_structs, interfaces = set(), set()
opening = re.compile(r"\b(struct|class)\s+(\w+)\s*(?:final\s*)?(?::[^;{]*)?\{")
for text in headers.values():
    braces = [(b.start(), 1 if b.group() == "{" else -1) for b in re.finditer(r"[{}]", text)]
    at = {pos: i for i, (pos, _) in enumerate(braces)}
    for m in opening.finditer(text):
        # The struct's own level only: the text between its braces outside any
        # nested body (inline functions, nested types).
        flat, depth, start = [], 0, m.end()
        for pos, step in braces[at[m.end() - 1]:]:
            if depth == 1:
                flat.append(text[start:pos])
            depth += step
            start = pos + 1
            if depth == 0:
                break
        flat = ";".join(flat)
        if re.search(r"\bvirtual\b[^;]*=\s*0\s*;", flat):
            interfaces.add(m.group(2))
        if has_fn_member(flat):
            hook_structs.add(m.group(2))

# --- global variables and setters declared in headers ---------------------
candidates = {}  # name -> (header, "variable" | "setter")
struct_type = r"(?:\w+::)*(?:%s)" % "|".join(sorted(hook_structs))
var_decls = [
    re.compile(r"^\s*(?:extern|inline)\s+(?:const\s+)?%s\s*(?:const\s*)?\*?\s*(?:const\s+)?(\w+)\s*[;=]" % fn_type, re.M),
    re.compile(r"^\s*(?:extern|inline)\s+(?:const\s+)?%s\s*(?:const\s*)?\*?\s*(?:const\s+)?(\w+)\s*[;=]" % struct_type, re.M),
    re.compile(r"^\s*(?:extern|inline)\b[^;()]*\(\s*\*\s*(?:const\s+)?(\w+)\s*\)\s*\(", re.M),
]
callable_param = re.compile(r"%s|\(\s*\*\s*\w*\s*\)\s*\(|\b(?:%s)\s*\*" % (fn_type, "|".join(sorted(interfaces)) or "$^"))
setter_decl = re.compile(r"\b(\w*(?:Set|Install|Register)\w*)\s*\(((?:[^;{}()]|\([^;{}()]*\))*)\)\s*(?:const\s*)?[;{]")
for path, text in headers.items():
    for rx in var_decls:
        for name in rx.findall(text):
            candidates.setdefault(name, (path, "variable"))
    for name, params in setter_decl.findall(text):
        if callable_param.search(params):
            candidates.setdefault(name, (path, "setter"))

# --- where each is set ----------------------------------------------------
uses = {name: re.compile(r"(%s)\b(\s*\.\s*\w+)?\s*(\)\s*\([^;{}]*\)\s*)?(=(?!=)|\()" % name) for name in candidates}
setters = {}  # name -> set of files of a higher layer that set it
for path, text in sources.items():
    mine = layer_of(path)
    if mine is None:
        continue
    present = [name for name in candidates if name in text]
    if present:
        text = headers.get(path) or strip(text)
    for m in (m for name in present for m in uses[name].finditer(text)):
        name = m.group(1)
        if m.start() > 0 and (text[m.start() - 1].isalnum() or text[m.start() - 1] == "_"):
            continue
        header, kind = candidates[name]
        if (m.group(4) == "(") != (kind == "setter") or (kind == "setter" and m.group(3)):
            continue
        declared = layer_of(header)
        if declared is not None and mine > declared:
            setters.setdefault(name, set()).add(path)

# --- against the list ------------------------------------------------------
faults = []
for name in sorted(setters):
    header = candidates[name][0]
    if show:
        print("%s (%s): set by %s" % (name, header, ", ".join(sorted(setters[name]))))
    if name not in listed:
        faults.append("unlisted hook %s (%s), set from above by %s" % (name, header, ", ".join(sorted(setters[name]))))
    elif not ("/" + header).endswith("/" + listed[name]):
        faults.append("hook %s is declared in %s, not in %s as src/layers.txt says" % (name, header, listed[name]))
for name in sorted(set(listed) - set(setters)):
    faults.append("src/layers.txt lists %s, which no higher layer sets (not a hook, or renamed)" % name)
if count:
    unlisted = sum(1 for name in setters if name not in listed)
    print("hooks: %d found, %d listed, %d unlisted" % (len(setters), len(setters) - unlisted, unlisted))
    sys.exit(1 if faults else 0)
for fault in faults:
    print("hooks_listed: " + fault)
if not faults and not show:
    print("hooks_listed: %d hooks, all listed in src/layers.txt" % len(setters))
sys.exit(1 if faults else 0)
