// Fuzz target: one input is a saved game (see SaveGame_driver.h).
#include "fuzz/SaveGame_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SaveGameFuzz_Run(data, size);
  return 0;
}
