// Fuzz target: bytes arriving on a connection in pieces (see NetReceive_driver.h).
#include "fuzz/NetReceive_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NetReceiveFuzz_Run(data, size);
  return 0;
}
