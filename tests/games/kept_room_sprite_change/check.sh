#!/usr/bin/env bash
# A sprite changed while instances that wear it wait in a persistent room the
# game has left: back in that room, each wearer's box is the changed
# sprite's at once, though it has not moved, also for a wearer that wears it
# as its mask only and for one that was deactivated there.
# Covers: sprite_replace, sprite_assign, sprite_merge, sprite_add_from_surface,
# sprite_collision_mask, sprite_set_offset, sprite_set_bbox (after
# sprite_set_bbox_mode), sprite_delete; read through bbox_left, bbox_top,
# bbox_right, bbox_bottom and collision_point; holders: the kept room's
# active and deactivated lists (sprite_index and mask_index).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
