// Fuzz target: one input is a text (and a second text after its first 0x01
// byte) taken apart and rebuilt by the UTF-8 walks and the string builtins.
#include "Text_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  text_fuzz::RunOne(data, size);
  return 0;
}
