// The script calls the host queues for the game thread: a ds_queue of runs
// (script index, argument count, the arguments), drained in the step's
// asynchronous stage.
#pragma once

// Runs the script calls the host queued (asynchronous stage of the step).
void RunQueuedScriptCalls();
