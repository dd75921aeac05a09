"""The window checks of window_test.sh, run inside the virtual X display.

    window_check.py RUNNER WORK_DIR

WORK_DIR holds aspect/game.win (a 640 x 480 room of red in a blue window
colour, which prints where the mouse was pressed and then sets its caption
to "Pressed"; display name "Aspect Kept"), stretch/game.win (the same game
named window_stretch, with no display name and its aspect not kept),
launching/game.win (a game named window_launcher that plays its next.win,
the aspect game, a second in),
error/game.win (a game whose first event fails fatally), straight/game.win
(tests/host/straight: bands of colour in the room's corners and the GUI
layer's, its 150th frame drawn partly with the depth test on and kept on
the window), saving/game.win (the same game, which also saves the screen
at its 20th frame), masking/game.win (the same game, which also draws red
through a mask in the alpha channel), reading/game.win (the same game,
which also draws the application surface by its id as a number), and
targeting/game.win and targeting_window/game.win (the same game, which draws
into the application surface by its number in its 150th frame, once with the
depth test on before, once without), unsurfaced/game.win (the same game
without the application surface, a yellow square drawn in its post-draw
event), and stopping/game.win and unsurfaced_stopping/game.win (the same
game, with the application surface and without, drawing a yellow square
until it stops clearing the room at its 100th frame), and leaving/game.win
(the same game, drawing a yellow square until it goes on at its 100th frame
to a room that shows no colour), and asking/game.win (tests/host/asking:
a game named window_asking that asks for a name at its 30th step and then a
question, printing each answer). Pictures are read from the X server with
xwd; keys and mouse come through xdotool, as a person's would.
"""
import os
import signal
import subprocess
import sys
import time

import png_pixels
import xwd_pixels

RUNNER, WORK = sys.argv[1], sys.argv[2]
RED, BLUE = b"\xff\x00\x00", b"\x00\x00\xff"
GREY, LIME, YELLOW = b"\x40\x40\x40", b"\x00\xff\x00", b"\xff\xff\x00"
# The straight game's picture: points of its bands and of the room colour.
PAINTED = [((30, 10), RED), ((30, 470), BLUE), ((30, 60), GREY), ((320, 240), GREY), ((600, 460), LIME)]
failures = []


def fail(text):
    print("FAIL:", text)
    failures.append(text)


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True, timeout=30).stdout.strip()


def wait_for(what, probe, timeout=60.0):
    """Polls probe() until it gives a true value, which is returned; None (and a
    failure named what) when the time runs out."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
            return None
        time.sleep(0.2)


def window_named(name):
    found = tool("xdotool", "search", "--name", "^" + name + "$").split()
    return found[0] if found else None


def capture(window):
    """(width, height, rows) of the window's picture as the X server has it."""
    path = os.path.join(WORK, "capture.xwd")
    with open(path, "wb") as out:
        if subprocess.run(["xwd", "-id", window, "-silent"], stdout=out, timeout=30).returncode != 0:
            return 0, 0, []
    return xwd_pixels.read_xwd(path)


def column(rows, x):
    """The colour of column x when the whole column has one colour, else None."""
    colours = {row[x * 4:x * 4 + 3] for row in rows}
    return colours.pop() if len(colours) == 1 else None


def letterboxed(window, width, height, game_width):
    """True once the window is width x height and shows the game over
    game_width columns in the middle, full height, with window-colour bars
    beside it (the picture's edge columns may be blended)."""
    w, h, rows = capture(window)
    if (w, h) != (width, height):
        return False
    left = (width - game_width) // 2
    expected = [(0, RED), (width // 2, RED), (width - 1, RED)]
    if left > 0:
        expected = [(0, BLUE), (left - 2, BLUE), (left + 2, RED), (width // 2, RED),
                    (left + game_width - 3, RED), (left + game_width + 1, BLUE), (width - 1, BLUE)]
    return all(column(rows, x) == colour for x, colour in expected)


def console_lines(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()
    except OSError:
        return []


def stretched(window, width, height):
    """True once the window is width x height and the game's red covers it
    from edge to edge, with no window-colour bar."""
    w, h, rows = capture(window)
    if (w, h) != (width, height):
        return False
    return all(column(rows, x) == RED for x in (0, 1, width // 4, width // 2, width - 2, width - 1)) and \
        all(row[0:3] == RED and row[-4:-1] == RED for row in (rows[0], rows[-1]))


def start_runner(game, console, *options):
    return subprocess.Popen([RUNNER, *options, "--local", os.path.join(WORK, "local"), "--console", console, game],
                            stdout=subprocess.DEVNULL, stderr=open(console + ".err", "w"))


def end_runner(runner, console):
    """Asks the game to end; it must end with exit code 143 (128 + SIGTERM),
    all the runner's memory given back."""
    runner.send_signal(signal.SIGTERM)
    code = runner.wait(timeout=60)
    if code != 128 + signal.SIGTERM:
        fail("SIGTERM ended the game with exit code %d: %s" % (code, open(console + ".err").read()))
    left = [line for line in console_lines(console) if line.startswith("tessarine:   ") or "the teardown left" in line]
    if left:
        fail("the window's game did not give back all the runner's memory:\n" + "\n".join(left))


def press_at(window, console, x, y, expected):
    """Clicks at window point (x, y); the game must report a room point within
    one pixel of expected."""
    before = len([l for l in console_lines(console) if l.startswith("press ")])
    tool("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")
    presses = wait_for("the press at %d, %d" % (x, y),
                       lambda: [l for l in console_lines(console) if l.startswith("press ")][before:])
    if not presses:
        return
    words = presses[0].split()
    got = (float(words[1]), float(words[2]))
    if abs(got[0] - expected[0]) > 1 or abs(got[1] - expected[1]) > 1:
        fail("a press at window point %d, %d reached %s, not near %s" % (x, y, presses[0], expected))


def check_aspect():
    console = os.path.join(WORK, "aspect.txt")
    runner = start_runner(os.path.join(WORK, "aspect"), console)
    # The window takes the game's display name.
    window = wait_for("the game's window titled with its display name", lambda: window_named("Aspect Kept"))
    if window is None or not wait_for("the main loop", lambda: "Entering main loop." in console_lines(console)):
        runner.kill()
        return
    # The first window takes the game's size: all game.
    wait_for("a 640 x 480 window of the game", lambda: letterboxed(window, 640, 480, 640))
    # Resized to 2:1, the 4:3 game keeps its aspect: 800 x 600 in the middle,
    # bars left and right only.
    tool("xdotool", "windowsize", window, "1200", "600")
    if wait_for("the game letterboxed in 1200 x 600", lambda: letterboxed(window, 1200, 600, 800)):
        press_at(window, console, 600, 300, (320, 240))
        press_at(window, console, 280, 150, (64, 120))
        # A press sets the caption: the window's title follows.
        wait_for("the window titled with the caption the game set", lambda: window_named("Pressed") == window)
    # F11 fills the 1280 x 800 screen (the game 1067 wide), Alt+Enter goes back.
    tool("xdotool", "windowactivate", "--sync", window)
    tool("xdotool", "key", "F11")
    wait_for("full screen after F11", lambda: letterboxed(window, 1280, 800, 1067))
    tool("xdotool", "key", "alt+Return")
    wait_for("the window back after Alt+Enter", lambda: letterboxed(window, 1200, 600, 800))
    end_runner(runner, console)


def check_stretch():
    console = os.path.join(WORK, "stretch.txt")
    runner = start_runner(os.path.join(WORK, "stretch"), console, "--fullscreen")
    # Without a display name the window takes the game's name.
    window = wait_for("the game's window titled with its name", lambda: window_named("window_stretch"))
    if window is None or not wait_for("the main loop", lambda: "Entering main loop." in console_lines(console)):
        runner.kill()
        return
    # --fullscreen: the 1280 x 800 screen from the start, the 4:3 game
    # stretched over all of it.
    wait_for("the game stretched over the full screen", lambda: stretched(window, 1280, 800))
    tool("xdotool", "windowactivate", "--sync", window)
    tool("xdotool", "key", "F11")
    wait_for("the window after F11", lambda: capture(window)[:2] not in ((0, 0), (1280, 800)))
    tool("xdotool", "windowsize", window, "1200", "600")
    wait_for("the game stretched over 1200 x 600", lambda: stretched(window, 1200, 600))
    end_runner(runner, console)


def check_launch():
    console = os.path.join(WORK, "launching.txt")
    runner = start_runner(os.path.join(WORK, "launching"), console)
    # The launcher's window takes its name; the game it plays next, the first
    # game, titles the same window with its own display name.
    first = wait_for("the launcher's window titled with its name", lambda: window_named("window_launcher"))
    second = wait_for("the next game's display name on the window", lambda: window_named("Aspect Kept"))
    if first is not None and second is not None and first != second:
        fail("the next game opened another window (%s, not %s)" % (second, first))
    end_runner(runner, console)


def painted(rows, points):
    """True when rows show each point in its colour, upright."""
    return len(rows) == 480 and all(rows[y][x * 4:x * 4 + 3] == colour for (x, y), colour in points)


def check_straight():
    """A game whose frames fill its window is drawn straight into it: the
    room and the GUI layer land upright; a frame that turns on the depth test
    halfway takes what was drawn before it along; a game that saves the
    screen saves what the window shows; red drawn through an alpha mask shows
    only in the mask, though the window has no alpha channel; the application
    surface drawn by its id as a number shows the room; what is drawn into it
    by its number shows in that very frame; without the application surface
    the room shows with what the post-draw event draws over it; a room that
    stops clearing keeps the picture of the frames before, with the
    application surface or without, and so does a room gone on to from a
    room that clears."""
    masked = PAINTED + [((250, 250), RED), ((170, 170), GREY)]
    # The room at a quarter size at (240, 180): its red and blue bands.
    reading = PAINTED + [((245, 185), RED), ((245, 295), BLUE), ((300, 200), GREY)]
    # The kept frame's yellow square, drawn into the application surface by
    # its number.
    targeting = PAINTED + [((320, 120), YELLOW)]
    for name, title, points, kept in (("straight", "window_straight", PAINTED, PAINTED),
                                      ("saving", "window_saving", PAINTED, PAINTED),
                                      ("masking", "window_masking", masked, masked),
                                      ("reading", "window_reading", reading, reading),
                                      ("targeting", "window_targeting", PAINTED, targeting),
                                      ("targeting_window", "window_targeting_window", PAINTED, targeting),
                                      ("unsurfaced", "window_unsurfaced", targeting, targeting),
                                      ("stopping", "window_stopping", targeting, targeting),
                                      ("unsurfaced_stopping", "window_unsurfaced_stopping", targeting, targeting),
                                      ("leaving", "window_leaving", targeting, targeting)):
        console = os.path.join(WORK, name + ".txt")
        runner = start_runner(os.path.join(WORK, name), console)
        window = wait_for("the %s game's window" % name, lambda: window_named(title))
        if window is None or not wait_for("the %s game's 20th frame" % name, lambda: "drawn" in console_lines(console)):
            runner.kill()
            return
        # The picture of the frames drawn straight, before the depth test
        # takes the window's frames back.
        def straight_picture():
            late = "kept" in console_lines(console)
            return "shown" if painted(capture(window)[2], points) and not late else "late" if late else None
        shown = wait_for("the %s game's picture" % name, straight_picture)
        if shown == "late":
            fail("the %s game's frames before the depth test did not show its picture" % name)
        if wait_for("the %s game's frame kept" % name, lambda: "kept" in console_lines(console)):
            wait_for("the %s game's kept frame's picture" % name, lambda: painted(capture(window)[2], kept))
        end_runner(runner, console)
    shot = os.path.join(WORK, "local", "shot.png")
    if not os.path.exists(shot):
        fail("the saving game saved no shot.png: " + " ".join(os.listdir(os.path.join(WORK, "local"))))
        return
    width, height, rows = png_pixels.read_png(shot)
    if (width, height) != (640, 480) or not painted([bytes(r) for r in rows], PAINTED[:4]):
        fail("the saved screen does not show the game's picture")


def children(pid):
    """The process ids of pid's children."""
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                found += [int(word) for word in f.read().split()]
    except OSError:
        pass
    return found


def alive(pid):
    """Whether the process runs (a zombie counts as ended)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def check_error_box():
    console = os.path.join(WORK, "error.txt")
    runner = start_runner(os.path.join(WORK, "error"), console)
    box = wait_for("the fatal error's message box", lambda: window_named("error_line: error"))
    if box is not None:
        if runner.poll() is not None:
            fail("the game ended while its error was shown")
        # The terminal has the error while the box is up.
        if not any("Cannot operate on string type" in line for line in console_lines(console + ".err")):
            fail("the fatal error is not on the terminal while its box is up: %s" % open(console + ".err").read())
        tool("xdotool", "windowactivate", "--sync", box)
        tool("xdotool", "key", "Return")
    try:
        code = runner.wait(timeout=60)
    except subprocess.TimeoutExpired:
        runner.kill()
        code = runner.wait()
    if code != 255:
        fail("the fatal error ended the game with exit code %d, not 255" % code)
    if not any("Cannot operate on string type" in line for line in console_lines(console)):
        fail("the console lacks the fatal error")


def check_error_box_ends(how):
    """A fatal error's box, and the game, end with a signal: SIGTERM (or
    SIGINT) ends the game with the error's code, and kill -9 of the game takes
    the box's process with it."""
    console = os.path.join(WORK, "error_%s.txt" % how)
    runner = start_runner(os.path.join(WORK, "error"), console)
    box = wait_for("the fatal error's message box (%s)" % how, lambda: window_named("error_line: error"))
    if box is None:
        runner.kill()
        runner.wait()
        return
    kept = children(runner.pid)
    runner.send_signal({"SIGTERM": signal.SIGTERM, "SIGINT": signal.SIGINT, "kill -9": signal.SIGKILL}[how])
    try:
        code = runner.wait(timeout=30)
    except subprocess.TimeoutExpired:
        fail("%s did not end the game while its error box was up" % how)
        runner.kill()
        code = runner.wait()
    if how != "kill -9" and code != 255:
        fail("%s ended the game with exit code %d, not the fatal error's 255" % (how, code))
    if not wait_for("the box's process to end after %s" % how, lambda: not any(alive(pid) for pid in kept), 10):
        for pid in kept:
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
    wait_for("the box to close after %s" % how, lambda: window_named("error_line: error") is None, 10)


def windows_named(name):
    return tool("xdotool", "search", "--name", "^" + name + "$").split()


def check_dialogs():
    """A game's dialog comes up in a window of its own, beside the game's
    (both titled with the game's caption), and the game steps on while it is
    up; what is typed there and Enter reach the game as the dialog event, and
    the next dialog, answered with Escape, as its own."""
    console = os.path.join(WORK, "asking.txt")
    runner = start_runner(os.path.join(WORK, "asking"), console)
    game = wait_for("the asking game's window", lambda: window_named("window_asking"))
    if game is None:
        runner.kill()
        runner.wait()
        return

    def steps():
        return [int(line.split()[1]) for line in console_lines(console) if line.startswith("steps ")]

    def dialog():
        others = [w for w in windows_named("window_asking") if w != game]
        return others[0] if others else None

    box = wait_for("the name's dialog window", dialog)
    if box is None:
        end_runner(runner, console)
        return
    # The game goes on stepping while the dialog is up.
    shown_at = max(steps() or [0])
    wait_for("steps while the dialog is up", lambda: max(steps() or [0]) >= shown_at + 60)
    if runner.poll() is not None:
        fail("the game ended while its dialog was up")
    tool("xdotool", "windowactivate", "--sync", box)
    tool("xdotool", "type", "--delay", "50", "Bob")
    tool("xdotool", "key", "Return")
    wait_for("the typed name in the dialog event",
             lambda: "name status 1 [AnnBob]" in console_lines(console))
    question = wait_for("the question's dialog window", dialog)
    if question is not None:
        tool("xdotool", "windowactivate", "--sync", question)
        tool("xdotool", "key", "Escape")
        wait_for("the question's answer No", lambda: "question status 0" in console_lines(console))
        wait_for("the question's window to close", lambda: dialog() is None, 10)
    end_runner(runner, console)


def main():
    open(os.path.join(WORK, "started"), "w").close()
    config = os.path.join(WORK, "jwmrc")
    with open(config, "w") as f:
        f.write('<?xml version="1.0"?>\n<JWM><FocusModel>click</FocusModel></JWM>\n')
    wm = subprocess.Popen(["jwm", "-f", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for("the window manager", lambda: "window id" in tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"))
        check_aspect()
        check_stretch()
        check_launch()
        check_straight()
        check_dialogs()
        check_error_box()
        for how in ("SIGTERM", "SIGINT", "kill -9"):
            check_error_box_ends(how)
    finally:
        wm.terminate()
        wm.wait()
    if failures:
        sys.exit(1)
    print("all window checks passed")


main()
