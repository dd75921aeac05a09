// Fuzz target: one input is a 3D model file (see Model_driver.h).
#include "fuzz/Model_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelFuzz_Run(data, size);
  return 0;
}
