// The platform's settings from options.ini, section "WinPhone": the allowed
// orientations, debugging and tracing, where the remote debugger and the host's
// debug output listen, the store's sandbox, the advertising units and the
// analytics ids. Most are passed on to the host through its interface; the
// rest set runner flags read elsewhere.
#pragma once

#include <cstdint>

#include "Files/Base/HostOptions.h"

class IniFile;


// The options.ini document read at start-up (kept until the teardown), or null.
extern IniFile* g_pOptionsIni;

// Reads options.ini at a full path: keeps it, reads the input options and then
// the host options. Wired into the game-file loader.
void Runner_ReadOptions(const char* path);
// Reads the whole "WinPhone" section.
void Options_ReadHost(IniFile* ini);
// The store, advertising, analytics and debug-output part.
void Options_ReadHostServices(IniFile* ini);
// Starts the analytics session again when one was started (reactivation).
void Options_RestartAnalytics();
// Back to the settings of a missing file; frees the kept texts and document.
void Options_Free();
