// Fuzz target: one packet from a debugger (see DebugPacket_driver.h).
#include "fuzz/DebugPacket_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DebugPacketFuzz_Run(data, size);
  return 0;
}
