// SCPT: the script table. Entry i is script i: its name and the index of its
// code unit in CODE (callable id 100000 + i).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Pack_Game.h"

struct PackScript {
  std::string name;        // e.g. "scr_add"; empty: no script at this index
  int32_t codeIndex = -1;  // index of the script's unit in PackGame::code
};

// Writes the chunk: u32 count, count u32 record offsets (0 for no script),
// then the records {name offset, code index}. Writes nothing for no scripts.
// Throws PackError for a code index outside the game's code.
void PackChunk_SCPTScripts(PackImage& image, const std::vector<PackScript>& scripts, size_t codeCount);
