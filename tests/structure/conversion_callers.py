#!/usr/bin/env python3
"""Every caller of the real-to-integer conversions (src/Files/Base/RealToInt.h)
and of the integer readers of builtin arguments (src/Files/Code/Code_Arguments.h)
is listed in conversion_callers.txt with the use it serves. The name of each
function says its family (Bits or Quantity); the list says why that family is
the right one at that place. A caller that is not listed, or a listed one that
is gone, fails the check, so a new caller must be classified.

  conversion_callers.py ROOT           check the tree against the list
  conversion_callers.py ROOT --print   print the found (file, function, count)
"""
import os
import re
import sys

NAMES = re.compile(r"\b(Real_ToInt64|Real_Bits\w+|Real_Item\w+|Real_Index\w+|Real_Quantity\w+|Code_GetArgQuantity\w*|Code_GetArgBits\w*|"
                   r"Code_LooseArgQuantity\w*|Code_GetArgPointer)\s*\(")
# Where the functions are defined (their declarations are no callers).
DEFINITIONS = {"src/Files/Base/RealToInt.h", "src/Files/Code/Code_Arguments.h"}
FOLDERS = ("src", "host", "tools", "port", "fuzz", "tests/unit")


def found(root):
    counts = {}
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".cpp", ".h", ".cc", ".c", ".mm")):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root)
                if rel in DEFINITIONS:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        code = line.split("//", 1)[0]
                        for m in NAMES.finditer(code):
                            # A definition starts at the line's first column.
                            if not line[:1].isspace() and re.match(r"^[\w:<>*&\s]+\b" + m.group(1) + r"\s*\(", code):
                                continue
                            key = (rel, m.group(1))
                            counts[key] = counts.get(key, 0) + 1
    return counts


def listed(path):
    entries = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.rstrip("\n")
            if not text.strip() or text.startswith("#"):
                continue
            fields = text.split(None, 3)
            if len(fields) < 4 or not fields[2].isdigit():
                sys.exit(f"conversion_callers.txt:{number}: want FILE FUNCTION COUNT USE, got: {text}")
            key = (fields[0], fields[1])
            if key in entries:
                sys.exit(f"conversion_callers.txt:{number}: {fields[0]} {fields[1]} listed twice")
            entries[key] = int(fields[2])
    return entries


def main():
    root = sys.argv[1]
    counts = found(root)
    if "--print" in sys.argv[2:]:
        for (rel, name), count in sorted(counts.items()):
            print(f"{rel} {name} {count}")
        return 0
    entries = listed(os.path.join(os.path.dirname(os.path.abspath(__file__)), "conversion_callers.txt"))
    faults = []
    for key, count in sorted(counts.items()):
        if key not in entries:
            faults.append(f"not listed: {key[0]} calls {key[1]} {count} times; add it with its use")
        elif entries[key] != count:
            faults.append(f"{key[0]} calls {key[1]} {count} times, the list says {entries[key]}")
    for key in sorted(entries):
        if key not in counts:
            faults.append(f"listed but not called: {key[0]} {key[1]}")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(counts)} callers listed with their use")
    return 0


if __name__ == "__main__":
    sys.exit(main())
