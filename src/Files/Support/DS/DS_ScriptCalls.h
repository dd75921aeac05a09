// The script calls the host queues for the game thread: a ds_queue of runs
// (script index, argument count, the arguments), drained in the step's
// asynchronous stage.
#pragma once

#include <cstdint>

// Names the ds_queue a host fills with script calls, -1 for none (the
// default: nothing on this platform queues calls).
void ScriptCalls_SetQueue(int32_t queue);

// Runs the script calls the host queued (asynchronous stage of the step).
void RunQueuedScriptCalls();
