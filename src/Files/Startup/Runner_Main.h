// Start-up and shutdown: the global set-up that precedes any
// loading, the start-up sequence that loads the game, registers every builtin,
// brings up graphics and input and starts the main loop, the fixed order of the
// builtin registration, and the two stages of the teardown. The component's
// frame state machine calls these on the host's render thread.
#pragma once

#include <cstdint>

#include "Files/Base/CommandLine.h"
#include "Files/Startup/Runner_CommandLine.h"
#include "Files/Startup/Runner_Resources.h"

// The runner's version, shown in the start-up banner.
constexpr int kRunnerVersionMajor = 1;
constexpr int kRunnerVersionMinor = 0;
constexpr int kRunnerBuild = 1;
constexpr int kRunnerRevision = 1;

// --- Operations ------------------------------------------------------------------------
// The global set-up before anything is loaded. 1.
int RunnerInitGlobals();
// The start-up sequence: 1 on success, 0 when graphics failed or DoTheWork failed.
int RunnerInit();
// Loads the game data, prepares the game and starts the main loop.
int DoTheWork();
// Runs every preparer in order; 0 at the first that fails.
int PrepareGame();
// Loads the high-score table, starts the host services (their step hook and
// the achievements kept from the last run), then registers every builtin
// family in the fixed order, printing each family's name (run by the header
// pass).
void RunnerRegisterFunctions();
// The registration alone, without the high-score load, the host services'
// start and the console lines: it touches no file and sets no hook (for
// tools that compile code text).
void RunnerRegisterBuiltins();
// The two stages of the teardown: input, sound and the profiler stop
// (RunnerEndGame, after EndGame has ended the rooms); then everything else is
// freed.
void RunnerEndGame();
void RunnerShutdown();
