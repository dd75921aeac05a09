// One fuzz input through the SHDR chunk loader: its first four bytes are the
// offset of the chunk body in the image, the rest is the game-file image
// (offsets in the chunk count from the image's first byte). Every entry is
// read into a shader record and its blobs' reflection tables are copied, as
// at load; nothing may be read outside the image. Shared by the fuzz target
// and the corpus replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/Shader_Load.h"
#include "Files/Base/GameFile.h"

inline void ShaderFuzz_Run(const uint8_t* data, size_t size) {
  if (size < 4 || size > 0x1000000) return;
  uint32_t body = 0;
  std::memcpy(&body, data, 4);
  // The image in its own block, so reads past its end are caught.
  std::vector<uint8_t> image(data + 4, data + size);
  const uint32_t imageSize = uint32_t(image.size());
  if (imageSize == 0 || body >= imageSize) return;
  GameFile_SetFrame(image.data(), imageSize);
  Shader_LoadChunk(image.data() + body, imageSize - body, image.data());
  Shader_Free_All();
  GameFile_SetFrame(nullptr, 0);
}
