// Fuzz target: one input is an image file or downloaded data given to
// sprite_add: decoded by its leading bytes as a download is, then as a file
// is (PNG whatever the bytes), cut into a number of frames taken from the
// input's last byte, with and without alpha kept.
#include <cstddef>
#include <cstdint>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Sprite/Sprite_Class.h"

static int SpriteImage_FuzzOne(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  const int32_t frames = static_cast<int32_t>(data[size - 1] % 9) - 1;
  CSprite* sprite = new CSprite();
  sprite->DecodeData(data, n, frames, true, true, (data[0] & 1) != 0, 1, 1, false);
  sprite->LoadPNG(data, n, frames, false, false, false, 0, 0, true);
  delete sprite;
  GR_Texture_Free_All();
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return SpriteImage_FuzzOne(data, size); }
#endif
