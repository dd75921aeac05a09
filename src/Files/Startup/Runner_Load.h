// The game data file: finding and reading it (RunnerLoadGame), the header pass
// (Header_Scan), the loader pass that hands every chunk to its area's loader
// (LoadGameData / Chunk_Dispatch), the chunks loaded here (GEN8, STRG, TXTR
// with the TPAG patching, VARI and FUNC with the reference patching) and
// finding the debug-information file (Debug_File.h reads it). What they keep,
// and the readers, are GameFile's.
#pragma once

#include <cstdint>

#include "Files/Base/GameFile.h"
#include "Files/Base/RunnerPaths.h"

// --- Entry points ----------------------------------------------------------------
// Finds and reads the game file, options.ini and the debug-information file;
// ends the process (exit code 1) when there is no name or no file.
void RunnerLoadGame();
// Teardown: the game file's name, the first game's path and the pending ones.
void RunnerLoad_FreePaths();
// The header pass. 1 when the file's structure is sound, else 0 (the reason is
// on the console and LoadGameData will fail).
int Header_Scan(uint8_t* file, uint32_t size);
// The loader pass over the stored image: 1 when every chunk was known and
// sound, else 0.
int LoadGameData();
// After a failed LoadGameData: the line naming the chunk or step that failed
// and why ("Loading stopped at chunk SCPT: ..."), then "Failed to load the
// game".
void LoadGameData_ReportFailure();
int Chunk_Dispatch(uint8_t* file, uint32_t size);

int GEN8_Load(uint8_t* body, uint32_t length);
int TXTR_Load(uint8_t* body, uint32_t length);
int VARI_Load(uint8_t* body, uint32_t length, uint8_t* file);
int FUNC_Load(uint8_t* body, uint32_t length, uint8_t* file);

// --- Process exit ------------------------------------------------------------------------
// Every exit of the loader goes through here. The hook (tests) runs first;
// then Code_EndProcess ends the process with the code.
using RunnerExitHook = void (*)(int code);
extern RunnerExitHook g_pRunnerExitHook;
[[noreturn]] void Runner_Exit(int code);
