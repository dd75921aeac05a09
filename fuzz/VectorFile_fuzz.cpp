// Fuzz target: one input is vector sprite data, read as a vector file and as
// an SPRT record's data; what loads is freed with the sprite.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "Files/Sprite/Sprite_Class.h"

static int VectorFile_FuzzOne(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  for (const bool fromGameFile : {false, true}) {
    CSprite sprite;
    sprite.LoadVector(data, static_cast<uint32_t>(size), 3, 4, fromGameFile);
  }
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return VectorFile_FuzzOne(data, size); }
#endif
