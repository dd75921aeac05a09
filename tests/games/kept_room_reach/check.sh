#!/usr/bin/env bash
# The instances of a persistent room the game has left are out of reach of
# every other room, the deactivated ones as well as the active ones; back in
# their room, each is as it was left.
# Covers: instance_exists, instance_number, instance_activate_object and
# instance_deactivate_object by id and by object, instance_activate_all,
# with over an id and over all, instance_destroy, instance_change and
# instance_copy inside such a with, a variable read and written through an id
# (the runs below), the step, create and destroy events; holders: the id
# table, the objects' instance lists, the kept room's active and deactivated
# lists.
# The first run plays the game through (expected.txt, counts.txt); each
# further run reads or writes v through the id of the active or of the
# deactivated instance from the other room: both are instances not found,
# which ends the game (the tree interpreter refuses the read as an unknown
# variable and stops the event instead).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../check_lib.sh" "$1"
python3 "$HERE/../world_check.py" "$WORK" "$HERE"
WORDS=()
[ -f "$PROJECT/runner_args" ] && read -r -a WORDS < "$PROJECT/runner_args"
for name in read_active read_deactivated write_active write_deactivated; do
  play_case "$name"
  show() { echo "$name: $1"; cat "$RUN/console.txt"; exit 1; }
  # "case NAME a ID d ID": the ids of the two instances.
  read -r _ _ _ active _ deactivated < <(grep "^case $name " "$RUN/console.txt") || show "the case did not run"
  id=$active
  [ "${name#*_}" = deactivated ] && id=$deactivated
  want=255 text="Unable to find any instance for object index '$id'"
  if [ "${name%_*}" = read ] && [ ${#WORDS[@]} -gt 0 ]; then want=0 text="Unknown variable v"; fi
  [ "$CODE" = "$want" ] || show "exit code $CODE, not $want"
  grep -qF -- "$text" "$RUN/console.txt" || show "no \"$text\""
  if grep -q "^not reached$" "$RUN/console.txt"; then show "the code went on"; fi
done
