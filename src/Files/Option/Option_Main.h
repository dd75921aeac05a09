// Game options: the settings and constants of the OPTN chunk, in the new
// layout (negative first word, layout version 2, flag bits) or the old one
// (36 words).
#pragma once

#include <cstdint>

struct GameOptions {
  bool fullScreen;               // forced off by "-inawindow"
  bool showCursor;
  uint32_t windowColour;
  bool newAudio;                 // the sound system: not reset by Option_Init
  bool abortOnAllErrors;
  bool uninitialisedAreErrors;
  bool graphicsStartup;
  bool showErrors;               // not in the chunk; Option_Init turns it on
  int32_t versionMajor;          // from the constants "VersionMajor", "VersionMinor"
  int32_t versionMinor;

  // The game's constants: count and two parallel arrays of owned texts
  // (memory-manager blocks; an entry may be null).
  int32_t constantCount;
  char** pConstantNames;
  char** pConstantValues;

  // Fields kept but not consulted by the runner.
  bool storedFlag[32];           // new-layout flag bits (24, 25 also cleared by the old layout)
  int32_t stored16;              // new layout: offset 16
  int32_t stored24[5];           // new layout: offsets 24 to 40
  const char* pStored52;         // new layout: text in the image
  uint32_t stored56;             // new layout: offset 56, as 0 or 1
  uint32_t storedOld[35];        // old layout: every word before the count
};

extern GameOptions g_GameOptions;
// Set by the command line's "-inawindow".
extern bool g_InAWindow;

// Every setting to its default; the constant tables emptied.
void Option_Init();
// Reads the OPTN chunk. 1, or 0 for a new layout other than 2 (settings left
// at their defaults). A chunk too short for what it declares marks the game
// file as damaged.
int Option_Load(uint8_t* body, uint32_t length, uint8_t* base);
// Frees the constant tables.
void Option_Free();
