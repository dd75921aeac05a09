// Fuzz target: one input is a file loaded into a buffer and the operations
// run on it (see Buffer_driver.h).
#include "fuzz/Buffer_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BufferFuzz_Run(data, size);
  return 0;
}
