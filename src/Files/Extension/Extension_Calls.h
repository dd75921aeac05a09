// The extension packages at game start and end: preparing them after loading,
// and calling every extension's initialisation and finalisation function.
#pragma once

// 1 on success.
int Extension_Prepare();
// 0 on failure.
int Extension_Initialise();
// Non-zero on success.
int Extension_Finalise();
