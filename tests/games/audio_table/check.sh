#!/usr/bin/env bash
# The audio builtins from game code: every line of the table ("name expected
# got") must read as expected, in order, and the game ends by itself. The mix
# (--audio-out) must sound as step.code plays it, 20 frames a phase from
# frame 100: a 440 Hz tone on an emitter 1000 in front of the listener, at
# full level without falloff, a tenth with falloff factor 1 (reference 100),
# half at emitter gain 0.5, silent while paused (one voice, then all), an
# octave up at voice pitch 2, 220 Hz at emitter pitch 0.5 (the emitter's
# pitch times the sound's), silent at master gain 0 and after its stop; then
# the tone placed at the same point, full with falloff model 0 and a tenth
# with model 1; then a 330 Hz Ogg sound in a sync group, silent while the
# group is paused (its thread acts a little later: the game prints the frames
# where the group's position started, stopped and went on moving).
set -euo pipefail
. "$(dirname "$0")/../check_lib.sh" "$1"
python3 "$GAMES/world_check.py" "$WORK" "$GAMES/audio_table"
check_py "$WORK/audio.wav" "$WORK/console.txt" <<'PY'
import sys
from console_check import read_console
from wav_tone import frame_mismatches, tone
path = sys.argv[1]
line = [l for l in read_console(sys.argv[2]) if l.startswith("sync group frames ")][0]
sync_start, sync_pause, sync_resume = (int(w) for w in line.split()[3:])
f = 1 / 60
full = tone(path, 182 * f, 198 * f)[1]
print("full level: RMS %.0f" % full)
# (first frame, last frame, Hz, level as a share of the full level)
bad = frame_mismatches(path, full, [
        (80, 98, 0, 0), (102, 118, 440, 1), (122, 138, 440, 0.1), (142, 158, 440, 0.5),
        (162, 178, 0, 0), (182, 198, 440, 1), (202, 218, 0, 0), (222, 238, 440, 1),
        (242, 258, 880, 1), (262, 278, 220, 1), (282, 298, 0, 0), (302, 318, 220, 1),
        (322, 338, 0, 0), (342, 358, 440, 1), (362, 378, 440, 0.1), (382, 398, 0, 0),
        (sync_start + 2, sync_start + 18, 330, None), (sync_pause + 1, sync_pause + 18, 0, 0),
        (sync_resume + 2, sync_resume + 18, 330, None)])
sys.exit(1 if bad else 0)
PY
