// Fuzz target: one input is a font file given to font_add, opened through
// FreeType, its glyph table built, and a few glyphs rendered into the glyph
// cache and measured.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Platform/MemoryManager.h"

static int FontFile_FuzzOne(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 22)) return 0;
  if (Font_FreeTypeLibrary() == nullptr) Font_Init();
  auto* file = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(size), __FILE__, __LINE__, false));
  std::memcpy(file, data, size);
  // Sizes from the input's first byte, small to large.
  const int32_t sizes[] = {1, 12, 16, 64, 400};
  CFontTQ* font = new CFontTQ();
  font->m_size = sizes[data[0] % 5];
  font->LoadFace(file, static_cast<int32_t>(size));
  const uint16_t text[] = {'A', 'g', ' ', 0x263A, 0xFFFF, 'A', 0};
  font->TextWidth(text);
  for (const uint16_t c : text) font->FindGlyph(c);
  delete font;
  GR_Texture_Free_All();
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FontFile_FuzzOne(data, size); }
#endif
