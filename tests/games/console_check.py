"""Reads the console of a game test's run and finds the expected lines in it.

    python3 console_check.py EXPECTED.txt CONSOLE.txt
        fails, showing the console, unless every line of EXPECTED.txt appears
        in CONSOLE.txt, in order
"""
import sys


def read_lines(path, errors="strict"):
    """The lines of a UTF-8 text file without their line ends."""
    with open(path, encoding="utf-8", errors=errors) as f:
        return [l.rstrip("\n") for l in f]


def read_console(path):
    return read_lines(path, errors="replace")


def first_missing(want, got):
    """The first line of want that does not appear in got in order, or None."""
    i = 0
    for line in got:
        if i < len(want) and line == want[i]:
            i += 1
    return want[i] if i < len(want) else None


if __name__ == "__main__":
    got = read_console(sys.argv[2])
    missing = first_missing(read_lines(sys.argv[1]), got)
    if missing is not None:
        print("missing from console (in order):", missing)
        print("---- console ----"); print("\n".join(got))
        sys.exit(1)
