#!/usr/bin/env python3
"""Fails when a fused sequence of the virtual machine is described outside
its one list.

Each decoded operation is one line of src/Files/Code/VM_Operations.h: its
name, its span and its form column. The decoder reads a sequence's
instructions through its Window (its span from the list), so it holds no
bare `ops[j + N]`; every form column names a kind of label the loop makes;
and the loop writes a label of its own only for an operation whose form is
OWN (or one the list does not name), the others coming from the list.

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

forms = {"OWN", "GENERIC", "DEPTH", "BASE", "AS_VarVarArith_ADD", "AS_ArithVV", "AS_VarVarArith", "AS_VarArith"}
listed = {}
for macro, name, span, form in re.findall(r"^(VM_OPERATION4?)\((\w+), (\d+), (\w+)\)",
                                          open(code + "VM_Operations.h").read(), re.M):
    if form not in forms:
        faults.append("VM_Operations.h: %s has the unknown form %s" % (name, form))
    listed[name] = (macro, form)
if not listed:
    faults.append("VM_Operations.h: no operation found")

# Labels the loop writes by hand: "L_Name:" at the start of a line, or
# "L_Name_##OP:" in the arithmetic handlers' macro.
dispatch = open(code + "VM_Dispatch.cpp").read()
written = set(re.findall(r"^L_(\w+?)(?:_##OP)?:", dispatch, re.M))
for name, (macro, form) in sorted(listed.items()):
    if form != "OWN" and name in written:
        faults.append("VM_Dispatch.cpp: L_%s is written by hand, but its form is %s" % (name, form))
    if form == "OWN" and name not in written:
        faults.append("VM_Dispatch.cpp: L_%s has the form OWN and no label of its own" % name)

for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)
