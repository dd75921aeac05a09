#!/usr/bin/env python3
"""Fails when a fused sequence or a variant of the virtual machine is
described outside its one list.

Each decoded operation, and each variant of one that linking chooses by the
source of its variable, is one line of src/Files/Code/VM_Operations.h: its
name, its span or what it is a variant of, its form column and, for an
operation, what in the decoder makes it (NONE, MATCH(matcher) or
PASS(pass)). Every matcher and pass a row names is a function of
VM_Decode.cpp, and every matcher (bool F(VMOp& op, const Window& w)) and
pass (void PassF(std::vector<VMOp>& ops, size_t count)) there is named by a
row, so the decoder fuses no sequence the list does not name. The decoder
reads a sequence's instructions through its Window (its span from the list),
so it holds no bare `ops[j + N]`; every form column names a kind of label
the loop makes; the loop writes a label of its own only for a row whose form
is OWN, the others coming from the list; and every loop label (L_Name) that
the dispatch names is a row's, so no label lives outside the list (the
loop's own steps are Step_Name).

Usage: vm_sequences_declared_once.py [ROOT]   (ROOT: the project's root)."""
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else "."
code = root + "/src/Files/Code/"
faults = []

decode = open(code + "VM_Decode.cpp").read()
for n, line in enumerate(decode.splitlines(), 1):
    if re.search(r"\bops\[\s*j\s*\+", line):
        faults.append("VM_Decode.cpp:%d: a bare ops[j + N]: %s" % (n, line.strip()))

forms = {"OWN", "GENERIC", "DEPTH", "BASE", "CMPBR", "IN_PLACE_CMPBR", "AS_VarVarArith_ADD", "AS_ArithVV",
         "AS_VarVarArith", "AS_VarArith"}
operations = open(code + "VM_Operations.h").read()
listed = {}  # name -> (group of four, form)
named = {"MATCH": set(), "PASS": set()}  # the decoder's functions the rows name
for macro, name, form, made in re.findall(r"^(VM_OPERATION4?)\((\w+), \d+, (\w+), (\w+(?:\(\w+\))?)\)",
                                         operations, re.M):
    listed[name] = (macro.endswith("4"), form)
    how = re.fullmatch(r"(MATCH|PASS)\((\w+)\)", made)
    if how:
        named[how.group(1)].add(how.group(2))
    elif made != "NONE":
        faults.append("VM_Operations.h: %s is made by %s, not NONE, MATCH(f) or PASS(f)" % (name, made))
rows = len(re.findall(r"^VM_OPERATION4?\(", operations, re.M))
if rows != len(listed):
    faults.append("VM_Operations.h: %d of %d operation rows do not read as (Name, span, form, made)" %
                  (rows - len(listed), rows))
if not listed:
    faults.append("VM_Operations.h: no operation found")
for macro, name, of, form in re.findall(r"^(VM_VARIANT4?)\((\w+), (\w+), \w+, \w+, (\w+)\)", operations, re.M):
    if of not in listed or listed[of][0] != macro.endswith("4"):
        faults.append("VM_Operations.h: %s is a variant of %s, which is no %s" %
                      (name, of, "group of four" if macro.endswith("4") else "operation"))
    if name in listed:
        faults.append("VM_Operations.h: %s is listed twice" % name)
    listed[name] = (macro.endswith("4"), form)
for name, (four, form) in sorted(listed.items()):
    if form not in forms:
        faults.append("VM_Operations.h: %s has the unknown form %s" % (name, form))

# The matchers and passes of the decoder, against those the rows name.
defined = {"MATCH": set(re.findall(r"^bool (\w+)\(VMOp& op, const Window& w\)", decode, re.M)),
           "PASS": set(re.findall(r"^void (Pass\w+)\(std::vector<VMOp>& ops, size_t count\)", decode, re.M))}
for how in ("MATCH", "PASS"):
    for f in sorted(named[how] - defined[how]):
        faults.append("VM_Operations.h: %s(%s) names no function of VM_Decode.cpp" % (how, f))
    for f in sorted(defined[how] - named[how]):
        faults.append("VM_Decode.cpp: %s is named by no row of VM_Operations.h (%s)" % (f, how))

# The labels of the rows: L_Name, or L_Name_ADD .. L_Name_DIV for a group.
labels = set()
for name, (four, form) in listed.items():
    labels |= {name + "_" + op for op in ("ADD", "SUB", "MUL", "DIV")} if four else {name}

dispatch = re.sub(r"//[^\n]*|/\*.*?\*/", "", open(code + "VM_Dispatch.cpp").read(), flags=re.S)
# Labels the loop writes by hand: "L_Name:" at the start of a line, or
# "L_Name_##OP:" in the macro of a group's own labels.
written = set(re.findall(r"^L_(\w+?)(?:_##OP)?:", dispatch, re.M))
for name, (four, form) in sorted(listed.items()):
    if form != "OWN" and name in written:
        faults.append("VM_Dispatch.cpp: L_%s is written by hand, but its form is %s" % (name, form))
    if form == "OWN" and name not in written:
        faults.append("VM_Dispatch.cpp: L_%s has the form OWN and no label of its own" % name)
# Every label the dispatch names, written, jumped to or tabled (but those the
# list's macros paste together, L_##Name), is a row's.
for name in sorted(set(re.findall(r"\bL_(\w+)", dispatch))):
    base = name[:-1] if name.endswith("_") else name  # L_Name_##OP
    if name not in labels and not (name.endswith("_") and base in listed and listed[base][0]):
        faults.append("VM_Dispatch.cpp: the label L_%s is no row of VM_Operations.h" % name)

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
