#!/usr/bin/env bash
# Holders of a texture id whose texture is freed while held, and a red
# surface made at once takes the id (texture ids are handed out again):
# draw_primitive_begin_texture with a surface's texture id (column 0) and a
# sprite's page entry (1), d3d_primitive_begin_texture with a texture id (3),
# and a skeleton attachment made from a run-time sprite that is deleted (the
# right-hand side), and a shader's sampler stage set by texture_set_stage
# (below). None shows red: the lists draw untextured (white), the
# attachment draws nothing, the stage samples white. Columns 2 and 4 and the
# second stage keep their texture and show it.
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
expect_exit_0
if grep -q "did not take the freed id" "$WORK/console.txt"; then
  echo "a decoy did not take the freed texture id"; exit 1
fi
check_py "$WORK/screenshot.png" <<'PY'
import sys
import png_pixels as png
w, h, rows = png.read_png(sys.argv[1])
GREEN, WHITE, BLACK = (0, 255, 0), (255, 255, 255), (0, 0, 0)
cases = [
    (40, 40, WHITE, "primitive of a freed surface texture, first triangle"),
    (70, 70, WHITE, "primitive of a freed surface texture, second triangle"),
    (140, 40, WHITE, "primitive of a deleted sprite's page entry, first triangle"),
    (170, 70, WHITE, "primitive of a deleted sprite's page entry, second triangle"),
    (240, 40, GREEN, "primitive of a kept sprite's page entry"),
    (270, 70, GREEN, "primitive of a kept sprite's page entry, second triangle"),
    (340, 40, WHITE, "3-D primitive of a freed surface texture, first triangle"),
    (370, 70, WHITE, "3-D primitive of a freed surface texture, second triangle"),
    (440, 40, GREEN, "3-D primitive of a kept surface texture"),
    (470, 70, GREEN, "3-D primitive of a kept surface texture, second triangle"),
    (565, 160, WHITE, "skeleton's own region"),
    (560, 120, BLACK, "attachment of a deleted sprite"),
    (50, 330, WHITE, "sampler stage of a freed surface texture"),
    (150, 330, GREEN, "sampler stage of a kept surface texture"),
]
sys.exit(1 if png.mismatches(rows, cases) else 0)
PY
