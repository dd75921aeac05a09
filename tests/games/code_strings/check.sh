#!/usr/bin/env bash
# Strings of code text: texts joined, folded, compared, passed to a script
# and returned, backslashes and quotes kept as they stand (the language has no
# escapes), a tab, a line break and UTF-8 inside a text; the same whether the
# packer compiled the code or the runner compiled its text at load.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
