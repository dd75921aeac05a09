// The game file the runner plays and the one game code asked to play next:
// the command line and the loader set the first, kvw_player_run the other,
// and the host reads both between games. RunnerLoad_FreePaths frees them.
#pragma once

// The loader's paths, memory-manager texts (RunnerLoad_FreePaths frees them
// and resets the whole).
struct RunnerPaths {
  // The game file name: set by the command line; becomes the full path once
  // the file is found.
  char* pGameFileName = nullptr;
  // The game file and save folder that game code asked to run next (full
  // paths), or null.
  char* pPendingGamePath = nullptr;
  char* pPendingSaveFolder = nullptr;
};
extern RunnerPaths g_RunnerPaths;
