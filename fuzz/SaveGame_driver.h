// One fuzz input as a saved game: read whole into the staging state with
// bounds and freed again; the running state is never touched. Shared by the
// fuzz target and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Step/Run_SaveGame.h"

inline void SaveGameFuzz_Run(const uint8_t* data, size_t size) {
  if (size > 0x100000) return;
  // A copy of exactly the input's size, so that a read past it is caught.
  std::vector<uint8_t> copy(data, data + size);
  Run_FreeSavedGame(Run_ReadSavedGame(copy.data(), uint32_t(copy.size())));
}
