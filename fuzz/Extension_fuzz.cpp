// Fuzz target: the EXTN chunk reader over one game file image (see
// Extension_input.h).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Extension_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  std::vector<uint8_t> image(data, data + size);
  extension_fuzz::LoadInput(image.data(), uint32_t(image.size()));
  return 0;
}
