// Fuzz target: one input is a game-file image with an SHDR chunk in it (see
// Shader_driver.h).
#include "fuzz/Shader_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ShaderFuzz_Run(data, size);
  return 0;
}
