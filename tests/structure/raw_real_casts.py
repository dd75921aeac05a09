#!/usr/bin/env python3
"""A number of game code becomes an integer only through the conversion header
(src/Files/Base/RealToInt.h), whose families say what happens to NaN, the
infinities and numbers beyond the range. A cast written by hand is undefined
for those, so this check refuses every raw cast to an integer type (C++ style,
C style, static_cast, lround, llround, lrint, llrint) whose operand is a game
real: a value's real (.val, ->val), an argument read as a real
(RValue_AsReal, the Code_GetArg and Code_LooseArg readers of reals, singles and
floats, YYGetReal), a local variable set from one of those in the same
function, or a parameter of a real type (double or float), which may carry one
in from a caller.

raw_real_casts.txt allows the few casts that are no such conversion, each with
its reason. An allowance matches one cast, by the cast's own text, so another
cast on the same line is still checked; an allowed cast that is gone fails the
check too, so the list stays true.

  raw_real_casts.py ROOT [ALLOWED]

ALLOWED is the list of allowances (raw_real_casts.txt beside this script when
left out).
"""
import os
import re
import sys

HEADER = "src/Files/Base/RealToInt.h"
INTEGER = r"(?:u?int(?:8|16|32|64)_t|int|long|long\s+long|unsigned|short|size_t|ptrdiff_t|intptr_t|uintptr_t)"
CASTS = [
    re.compile(r"(?<![\w.>:])(?:std::)?" + INTEGER + r"\s*\("),                   # int32_t(x)
    re.compile(r"\bstatic_cast\s*<\s*(?:const\s+)?" + INTEGER + r"\s*>\s*\("),  # static_cast<int32_t>(x)
    re.compile(r"(?<![\w>])(?:std::)?l{1,2}(?:round|rint)f?\s*\("),             # lround(x) and kin
]
C_CAST = re.compile(r"\(\s*" + INTEGER + r"\s*\)\s*")                          # (int)x
REAL = re.compile(r"(?:\.|->)val\b|\bRValue_AsReal\s*\(|\bCode_(?:Get|Loose)Arg(?:Real|Single|Float)\w*\s*\("
                  r"|\bYYGetReal\s*\(")
CONVERTED = re.compile(r"\bReal_\w+\s*\(")
LOCAL = re.compile(r"\b(?:const\s+)?(?:double|float|auto)\s+(\w+)\s*=\s*([^;]*);")
PARAMETER = re.compile(r"(?:^|[(,])\s*(?:const\s+)?(?:double|float)\s*&?\s+(\w+)\s*(?=[,)])")


def strip(line):
    line = re.sub(r'"(?:\\.|[^"\\])*"', '""', line)
    line = re.sub(r"'(?:\\.|[^'\\])*'", "''", line)
    return line.split("//", 1)[0]


def operand(text, start):
    """The balanced text from start (just after an opening parenthesis)."""
    depth = 1
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return text[start:i]
    return text[start:]


def c_operand(text, start):
    """The operand of a C-style cast: up to the next ',', ';' or unmatched ')'."""
    depth = 0
    for i in range(start, len(text)):
        c = text[i]
        if c in "([":
            depth += 1
        elif c in ")]":
            if depth == 0:
                return text[start:i]
            depth -= 1
        elif c in ",;?:" and depth == 0:
            return text[start:i]
    return text[start:]


def converted_out(text):
    """The text without the header's calls, whose results are integers."""
    while True:
        m = CONVERTED.search(text)
        if not m:
            return text
        inner = operand(text, m.end())
        text = text[:m.start()] + "0" + text[m.end() + len(inner) + 1:]


def casts(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        raw = f.readlines()
    reals = set()

    def real(text):
        text = converted_out(text)
        return REAL.search(text) or any(re.search(r"\b" + name + r"\b", text) for name in reals)

    for number, line in enumerate(map(strip, raw), 1):
        # Locals set from a game real hold one until their function ends.
        if raw[number - 1].startswith("}"):
            reals.clear()
        for m in LOCAL.finditer(line):
            if REAL.search(converted_out(m.group(2))):
                reals.add(m.group(1))
        for m in PARAMETER.finditer(line):
            reals.add(m.group(1))
        for pattern in CASTS:
            for m in pattern.finditer(line):
                inner = operand(line, m.end())
                if real(inner):
                    yield number, line.strip(), line[m.start():m.end()] + inner + ")"
        for m in C_CAST.finditer(line):
            inner = c_operand(line, m.end())
            if real(inner):
                yield number, line.strip(), line[m.start():m.end()] + inner


def allowed(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f, 1):
            text = text.rstrip("\n")
            if not text.strip() or text.startswith("#"):
                continue
            fields = [field.strip() for field in text.split(" | ")]
            if len(fields) != 3 or not all(fields):
                sys.exit(f"{os.path.basename(path)}:{number}: want FILE | CODE | REASON, got: {text}")
            entries.append((fields[0], fields[1], number))
    return entries


def main():
    root = sys.argv[1]
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "raw_real_casts.txt")
    entries = allowed(sys.argv[2] if len(sys.argv) > 2 else default)
    used = set()
    faults = []
    for base, dirs, files in os.walk(os.path.join(root, "src")):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".cc", ".c", ".mm")):
                continue
            rel = os.path.relpath(os.path.join(base, name), root)
            if rel == HEADER:
                continue
            for number, code, cast in casts(os.path.join(base, name)):
                # An allowance names one cast: a cast whose own text holds its
                # code, not any cast on a line that holds it.
                match = [e for e in entries if e[0] == rel and e[1] in cast]
                if match:
                    used.update(e[2] for e in match)
                else:
                    faults.append(f"{rel}:{number}: a raw cast of a game real; convert it through {HEADER}: {code}")
    for path, code, number in entries:
        if number not in used:
            faults.append(f"raw_real_casts.txt:{number}: allowed but not found: {path} | {code}")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"no raw cast of a game real outside {HEADER} ({len(entries)} allowed with their reason)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
