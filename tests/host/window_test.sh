#!/usr/bin/env bash
# The window as a player meets it, on a virtual X display with a window
# manager: the window opens at the game's size, titled with its display name;
# a window resized to 1200 x 600 shows the game's 4:3 picture with bars beside
# it only (the packer keeps the aspect by default), the mouse lands on the
# right room point, F11 and Alt+Enter switch full screen; the same game packed
# with "keep_aspect": false fills the window, full screen from the start with
# --fullscreen and resized; and a fatal error is shown in a message box
# before the game ends, on the terminal at once, and SIGTERM or SIGINT end
# the game from the box, which kill -9 of the game takes with it; the
# caption game code sets becomes the window's title, and a game played next
# (kvw_player_run) titles the same window with its own name; a game whose frames fill
# the window (drawn straight into it) shows its room and GUI layer upright,
# also in a frame that turns on the depth test halfway, and one that saves
# the screen saves that picture, one that draws through an alpha mask
# shows it right on a window without alpha, one that draws the
# application surface by its id as a number shows the room in it, and ones
# that draw into it by number in the frame shown show what they drew; one
# without the application surface shows its room and what its post-draw
# event draws over it; and ones that stop clearing the room, with the
# application surface or without, or go on to a room that does not clear,
# keep the picture of the frames before; and a game's asynchronous dialog
# comes up in a window of its own while the game steps on, and the answer
# typed there, or Escape, reaches the game as its dialog event.
# Every picture is read from the X server
# (xwd), not from the runner. Skipped (exit 77) only when no X server can be started.
#   window_test.sh PACKER RUNNER SOURCE_DIR WORK_DIR
set -euo pipefail
PACK=$1 RUNNER=$2 SOURCE=$3 WORK=$4
HERE=$(cd "$(dirname "$0")" && pwd)
rm -rf "$WORK"; mkdir -p "$WORK/aspect" "$WORK/stretch" "$WORK/error" "$WORK/straight" "$WORK/saving" "$WORK/masking" "$WORK/reading" "$WORK/targeting" "$WORK/targeting_window" \
  "$WORK/unsurfaced" "$WORK/stopping" "$WORK/unsurfaced_stopping" "$WORK/leaving" "$WORK/asking" "$WORK/local"
if ! command -v xvfb-run >/dev/null; then
  echo "skipped: xvfb-run is not installed (scripts/deps installs it)"
  exit 77
fi
for tool in xdotool xwd jwm; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/deps"; exit 1; }
done
"$PACK" "$HERE/window" -o "$WORK/aspect/game.win" >/dev/null
# A launcher that plays the first game (as next.win) in its window.
mkdir -p "$WORK/launching"
"$PACK" "$HERE/launcher" -o "$WORK/launching/game.win" >/dev/null
cp "$WORK/aspect/game.win" "$WORK/launching/next.win"
# The same game, named window_stretch, without a display name and with its
# aspect not kept.
cp -R "$HERE/window" "$WORK/stretch_project"
python3 - "$WORK/stretch_project/project.json" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
project["name"] = "window_stretch"
del project["display_name"]
project["keep_aspect"] = False
json.dump(project, open(sys.argv[1], "w"))
PY
"$PACK" "$WORK/stretch_project" -o "$WORK/stretch/game.win" >/dev/null
"$PACK" "$SOURCE/tests/games/error_line" -o "$WORK/error/game.win" >/dev/null
"$PACK" "$HERE/straight" -o "$WORK/straight/game.win" >/dev/null
"$PACK" "$HERE/asking" -o "$WORK/asking/game.win" >/dev/null
# variant NAME CODE_FILE TEXT [CODE_FILE TEXT]: the straight game named
# window_NAME, with each TEXT added to its CODE_FILE, packed into $WORK/NAME.
# A CODE_FILE painter_post.code is the painter's post-draw event; a
# CODE_FILE rooms adds the room TEXT (a project entry) after the first.
variant() {
  cp -R "$HERE/straight" "$WORK/$1_project"
  python3 - "$WORK/$1_project" "window_$1" "${@:2}" <<'PY'
import json, os, sys
folder, name, edits = sys.argv[1], sys.argv[2], sys.argv[3:]
path = os.path.join(folder, "project.json")
project = json.load(open(path))
project["name"] = name
if "painter_post.code" in edits[0::2]:
    project["objects"][0]["events"].append({"event": "draw", "subtype": 77, "code": "painter_post.code"})
for code, text in zip(edits[0::2], edits[1::2]):
    if code == "rooms":
        project["rooms"].append(json.loads(text))
        continue
    with open(os.path.join(folder, code), "a") as f:
        f.write(text)
json.dump(project, open(path, "w"))
PY
  "$PACK" "$WORK/$1_project" -o "$WORK/$1/game.win" >/dev/null
}
# One saves the screen at its 20th frame.
variant saving painter_step.code 'if (frames == 20) {
    screen_save("shot.png");
}
'
# One draws red through a mask in the alpha channel: only the square whose
# alpha was set shows it.
variant masking painter_draw.code '
draw_set_blend_mode_ext(bm_one, bm_zero);
draw_set_colour_write_enable(false, false, false, true);
draw_set_alpha(0);
draw_rectangle(0, 0, 639, 479, false);
draw_set_alpha(1);
draw_rectangle(200, 200, 299, 299, false);
draw_set_colour_write_enable(true, true, true, true);
draw_set_blend_mode_ext(bm_dest_alpha, bm_inv_dest_alpha);
draw_set_colour(c_red);
draw_rectangle(150, 150, 349, 349, false);
draw_set_blend_mode(bm_normal);
'
# One draws the application surface by its id as a number (it never names
# it), a quarter size in the middle of the GUI layer: it shows the room.
variant reading painter_gui.code '
draw_surface_stretched(0, 240, 180, 160, 120);
'
# Two draw the application surface's id as a number as their target in the
# draw event of the frame the window keeps: one after that frame's depth test
# took it out of the window, one while it is still drawn in the window. Each
# shows the yellow square it draws there.
target_zero='
if (frames == 150) {
    surface_set_target(0);
    draw_set_colour(c_yellow);
    draw_rectangle(300, 100, 339, 139, false);
    surface_reset_target();
}
'
variant targeting painter_draw.code "$target_zero"
variant targeting_window painter_draw.code "$target_zero" painter_step.code '
depth_on = false;
'
# One plays without the application surface, its post-draw event drawing a
# yellow square over the room: the room, the square and the GUI layer show.
variant unsurfaced painter_create.code '
application_surface_enable(false);
' painter_post.code '
draw_set_colour(c_yellow);
draw_rectangle(300, 100, 339, 139, false);
'
# Two stop clearing the room at their 100th frame, having drawn a yellow
# square in every frame before it, one with the application surface and one
# without: the room colour and the square of the frames before stay.
stop_clearing='
if (frames == 100) {
    background_showcolour = false;
}
'
square_before='
if (frames < 100) {
    draw_set_colour(c_yellow);
    draw_rectangle(300, 100, 339, 139, false);
}
'
variant stopping painter_step.code "$stop_clearing" painter_draw.code "$square_before"
variant unsurfaced_stopping painter_step.code "$stop_clearing" painter_draw.code "$square_before" painter_create.code '
application_surface_enable(false);
'
# One goes on at its 100th frame to a room that shows no colour, having
# drawn a yellow square in every frame of the first: the picture of the
# frames before stays under what it draws there.
variant leaving rooms '{"name": "rm_dark", "width": 640, "height": 480, "speed": 30, "show_colour": false}' \
  painter_create.code '
persistent = true;
' painter_step.code '
if (frames == 100) {
    room_goto(rm_dark);
}
' painter_draw.code '
if (room == rm_main) {
    draw_set_colour(c_yellow);
    draw_rectangle(300, 100, 339, 139, false);
}
'
export PYTHONPATH="$SOURCE/tests/games${PYTHONPATH:+:$PYTHONPATH}"
set +e
xvfb-run -a -s "-screen 0 1280x800x24" python3 "$HERE/window_check.py" "$RUNNER" "$WORK"
code=$?
set -e
if [ "$code" != 0 ] && [ ! -f "$WORK/started" ]; then
  echo "skipped: no X server could be started (xvfb-run exited $code)"
  exit 77
fi
exit "$code"
