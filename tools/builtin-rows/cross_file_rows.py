#!/usr/bin/env python3
"""Lists the builtin table rows that name a routine defined in another file.

Every builtin family registers, in the table at the end of its file, exactly the
routines that file defines. The one exception is an alias: a second name of a
builtin whose own file registers the routine too (action_snap is move_snap's
routine, and the action family must register every action_ name in its own
order); aliases are listed apart and do not count. This reads every registration table row
({"name", routine, count}) under src/ and every routine definition, and prints
each row whose routine is defined in a different .cpp than its table, then the
count. Exit status 1 when there is any such row.

  tools/builtin-rows/cross_file_rows.py [SRC_DIR] [--quiet]
"""
import os
import re
import sys

# A registration table, and its rows {"name", routine, count}.
TABLE = re.compile(r'\bBuiltinRecord\s+\w+\s*\[\s*\]\s*=\s*\{(.*?)\n\s*\};', re.S)
ROW = re.compile(r'\{\s*"([^"\\]+)"\s*,\s*([A-Za-z_]\w*)(?:\s*<[^{}>]*>)?\s*,\s*[^{}]*\}')
# A routine's definition: a function at the start of a line (not a declaration),
# one made by a macro (MACRO(F_Name) {), or a TRoutine constant.
DEF_FUNC = re.compile(r'^(?:template\s*<[^>]*>\s*)?(?:static\s+|inline\s+)*void\s+([A-Za-z_]\w*)\s*\([^;{]*\{', re.M)
DEF_MACRO = re.compile(r'^[A-Z][A-Z0-9_]*\(\s*([A-Za-z_]\w*)\s*[,)][^;{]*\{', re.M)
DEF_MACRO_LINE = re.compile(r'^[A-Z][A-Z0-9_]*\(\s*(F_\w+)\s*[,)][^;\n]*$', re.M)
DEF_CONST = re.compile(r'\bTRoutine\s+([A-Za-z_]\w*)\s*=')


def sources(root):
    for base, _, files in os.walk(root):
        for f in sorted(files):
            if f.endswith(('.cpp', '.h')):
                yield os.path.join(base, f)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    quiet = '--quiet' in sys.argv
    root = args[0] if args else os.path.join(os.path.dirname(__file__), '..', '..', 'src')
    root = os.path.normpath(root)
    defined = {}
    rows = []
    for path in sources(root):
        text = open(path, encoding='utf-8', errors='replace').read()
        for pattern in (DEF_FUNC, DEF_MACRO, DEF_MACRO_LINE, DEF_CONST):
            for m in pattern.finditer(text):
                defined.setdefault(m.group(1), set()).add(path)
        if path.endswith('.cpp'):
            for table in TABLE.finditer(text):
                for m in ROW.finditer(table.group(1)):
                    line = text.count('\n', 0, table.start(1) + m.start()) + 1
                    rows.append((path, line, m.group(1), m.group(2)))
    cross = []
    aliases = []
    table_rows = 0
    registered_in = {}
    for path, line, name, routine in rows:
        registered_in.setdefault(routine, set()).add(path)
    for path, line, name, routine in rows:
        where = defined.get(routine)
        table_rows += 1
        if where is None:
            print(f'{os.path.relpath(path, root)}:{line}: {name} -> {routine}: no definition found')
            continue
        if path in where:
            continue
        if any(w in registered_in.get(routine, ()) for w in where):
            aliases.append((path, line, name, routine, sorted(where)))
        else:
            cross.append((path, line, name, routine, sorted(where)))
    if not quiet:
        for path, line, name, routine, where in cross:
            print(f'{os.path.relpath(path, root)}:{line}: {name} -> {routine} in '
                  + ', '.join(os.path.relpath(w, root) for w in where))
        for path, line, name, routine, where in aliases:
            print(f'alias {os.path.relpath(path, root)}:{line}: {name} -> {routine} of '
                  + ', '.join(os.path.relpath(w, root) for w in where))
    print(f'{len(cross)} of {table_rows} builtin table rows name a routine of another file'
          f' ({len(aliases)} more are aliases of a builtin its own file registers)')
    return 1 if cross else 0


if __name__ == '__main__':
    sys.exit(main())
