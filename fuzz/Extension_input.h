// One fuzz input through the EXTN reader: the input is a whole game file
// image; its first EXTN chunk (found by walking the chunk headers within the
// input) is read with offsets counting from the input's first byte, and the
// packages are searched and freed again. Shared by the fuzz target and the
// corpus replay. 1 when the chunk loaded, 0 when it was refused, -1 when the
// input holds no EXTN chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Extension/Extension_Main.h"
#include "Files/Base/GameFile.h"

namespace extension_fuzz {

inline int LoadInput(uint8_t* data, uint32_t size) {
  for (uint64_t at = 8; at + 8 <= size;) {
    const uint32_t length = GameFile_U32(data + at + 4);
    if (std::memcmp(data + at, "EXTN", 4) == 0) {
      if (at + 8 + length > size) return -1;
      GameFile_SetFrame(data, size);
      const int loaded = Extension_Load(data + at + 8, length, data);
      Extension_FindFunction("ext_add");
      Extension_GetArgCount(0);
      Extension_Free();
      GameFile_SetFrame(nullptr, 0);
      return loaded;
    }
    at += 8 + uint64_t(length);
  }
  return -1;
}

}  // namespace extension_fuzz
