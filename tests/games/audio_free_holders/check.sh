#!/usr/bin/env bash
# Every way a sound's data, or the holder that plays it, goes away while the
# sound is held, one case a line; no thread reads freed data and the run ends
# normally. The cases, by freeing builtin and holder:
#   audio_destroy_stream        a voice, an emitter's voice, a sync group
#                               playing, stopped (then started) and paused
#                               (then resumed)
#   audio_destroy_sync_group    a sync group of an in-memory Ogg sound,
#                               playing, stopped and paused
#   audio_free_buffer_sound     a voice, an emitter's voice
#   buffer_delete               the buffer of a playing buffer sound (refused)
#   audio_free_play_queue       a playing queue of two buffers (two playback
#                               events at shut-down)
#   audio_emitter_free          an emitter's voice of an in-memory Ogg sound
# audio_group_unload against a voice, an emitter's voice and sync groups in
# all three states: audio_unload_sync. A play queue freed in the network
# event that lent its buffer: audio_queue_freed_in_event. game_restart frees
# no sound data: voices, queues, streams and sync groups outlive it.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
exec python3 "$HERE/../world_check.py" "$1" "$HERE"
