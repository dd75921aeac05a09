#!/usr/bin/env bash
# Rewrites, in a game test's console (WORK_DIR/console.txt), the names that
# the runner gives code units it compiles from text (Object.obj_main.Create.0,
# Object.obj_main.Collision.obj_wall,
# Script.scr_fail) as the packer names the units it compiles
# (tql_Object_obj_main_Create_0, tql_Script_scr_fail), so that one expected
# report serves both code forms.
#   unit_names.sh WORK_DIR
set -euo pipefail
sed -i -E -e 's/Object\.([A-Za-z0-9_]+)\.([A-Za-z]+)\.([A-Za-z0-9_]+)/tql_Object_\1_\2_\3/g' \
  -e 's/Script\.([A-Za-z0-9_]+)/tql_Script_\1/g' "$1/console.txt"
