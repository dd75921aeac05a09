#!/usr/bin/env bash
# Makes the test's Ogg Vorbis tones (mono, 44100 Hz): low.ogg one second of
# 330 Hz, high.ogg one and a half seconds of 880 Hz. Needs libvorbis-dev.
set -euo pipefail
cd "$(dirname "$0")"
gcc -O2 tones.c -o /tmp/tessarine_tones -lvorbisenc -lvorbis -logg -lm
/tmp/tessarine_tones ../low.ogg 330 1.0
/tmp/tessarine_tones ../high.ogg 880 1.5
cp ../low.ogg ../bundle/stream.ogg
