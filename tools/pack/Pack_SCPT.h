// SCPT: the script table. Entry i is script i: its name and its code, the
// index of its unit in CODE or, when the game is written as code text, the
// offset of its text (callable id 100000 + i).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Pack_Game.h"

struct PackScript {
  std::string name;        // e.g. "scr_add"; empty: no script at this index
  int32_t codeIndex = -1;  // index of the script's unit in PackGame::code
};
