// Fuzz target: one input is a byte choosing the size, then a font file given
// to font_add: opened through FreeType, its glyph table built, and a few
// glyphs rendered into the glyph cache and measured. The size has its own
// byte so that the file keeps its header while the size varies; the seeds
// (fuzz/make_font_seeds.py) are small TrueType fonts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Memory/MemoryManager.h"

// The number of glyph records of the face the input opened (the space's
// included), 0 when it was refused.
static int32_t FontFile_Open(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 22)) return 0;
  if (Font_FreeTypeLibrary() == nullptr) Font_Init();
  const int32_t sizes[] = {1, 12, 16, 64, 400};
  const size_t fileSize = size - 1;
  auto* file = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(fileSize), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(file, data + 1, fileSize);
  CFontTQ* font = new CFontTQ();
  font->m_size = sizes[data[0] % 5];
  font->LoadFace(file, static_cast<int32_t>(fileSize));
  const uint16_t text[] = {'A', 'g', ' ', 0x263A, 0xFFFF, 'A', 0};
  font->TextWidth(text);
  for (const uint16_t c : text) font->FindGlyph(c);
  const int32_t glyphs = font->m_glyphCount;
  delete font;
  GR_Texture_Free_All();
  return glyphs;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FontFile_Open(data, size);
  return 0;
}
#endif
