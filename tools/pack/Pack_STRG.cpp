// STRG: every text of the game: the project's own strings first (their
// indices are what ".s" operands name), then every name the other chunks
// refer to. A record is a u32 length, the text and a NUL; references point at
// the text, 4 bytes after the record. Written last, it resolves the fix-ups.
#include "Pack_Game.h"

void PackChunk_STRG(PackImage& image, const PackGame& game) {
  (void)game;
  const uint32_t chunk = image.BeginChunk("STRG");
  const uint32_t count = static_cast<uint32_t>(image.strings.size());
  const uint32_t table = image.OffsetTable(count);
  std::vector<uint32_t> textOffset(count);
  for (uint32_t i = 0; i < count; i++) {
    const std::string& text = image.strings[i];
    image.PatchOffset(table, i);
    image.U32(static_cast<uint32_t>(text.size()));
    textOffset[i] = image.Pos();
    image.Raw(text.data(), text.size());
    image.U8(0);
  }
  image.Align(4);
  image.EndChunk(chunk);
  for (const auto& [at, text] : image.stringFixups) image.PatchU32(at, textOffset[image.stringIndex.at(text)]);
  image.stringFixups.clear();
}
