// Saved games: a load that game code asked for is queued and carried out at
// the start of the next game step.
#pragma once

// Carries out the queued load, if any (the queued-load stage of the step).
void Run_ProcessQueuedLoad();
