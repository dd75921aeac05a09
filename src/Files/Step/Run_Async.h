// The asynchronous stage of the game step: the point where results of worker
// threads and of the host enter the game. Queued purchase events and the
// host's queued script calls run first, then the request list is serviced:
// each finished result becomes a ds_map that game code reads through
// async_load while the "other" event of the result's subtype runs on the
// instances that have it; the map is destroyed right after. Every event goes
// through the one raiser (Dispatch/Dispatch_Async.h), which the network poll
// calls as well: the network event (68) is raised at once where a network
// poll finds it, not here.
#pragma once

#include <cstdint>

#include "Files/Dispatch/Dispatch_Async.h"

// The asynchronous stage of the game step.
void Run_HandleAsyncEvents();
// Performs the asynchronous event of a subtype (kind 7) on the instances that
// have it, with async_load set to asyncLoad (-1: none) while it runs and as it
// was afterwards. Only the subtypes this stage delivers are raised: 60 to 64,
// 66, 67 and 69 to 75; any other subtype (the network's 68 among them) is
// ignored.
void Run_DispatchAsyncEvent(int32_t subtype, int32_t asyncLoad);
