// Asynchronous event delivery: the one point of the game step where results
// of worker threads and of the host enter the game. Queued purchase events and
// the host's queued script calls run first, then the request list is serviced:
// each finished result becomes a ds_map that game code reads through
// async_load while the "other" event of the result's kind runs on the
// instances that have it; the map is destroyed right after.
#pragma once

#include <cstdint>

// async_load: the ds_map of the result being delivered, -1 at all other times.
extern int32_t g_AsyncLoad;

// The asynchronous stage of the game step.
void Run_HandleAsyncEvents();
// Performs the asynchronous event of a subtype (kind 7) on the instances that
// have it. Only subtypes 60 to 64, 67 and 69 to 75 are raised here; any other
// subtype is ignored.
void Run_DispatchAsyncEvent(int32_t subtype);
