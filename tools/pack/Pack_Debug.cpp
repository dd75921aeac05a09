// The debug-information file: FORM with a DBGI chunk (per CODE entry, a word
// count and the line table's words) and an SCPT chunk (per CODE entry, the
// offset of its NUL-terminated text). Entries without a line table are 0.
#include "Pack_Game.h"

namespace {

// Writes a chunk's tag and a length word, runs body, then sets the length.
template <typename Body>
void Chunk(PackImage& image, const char* tag, Body body) {
  image.Raw(tag, 4);
  const uint32_t lengthAt = image.Pos();
  image.U32(0);
  body();
  image.PatchU32(lengthAt, image.Pos() - lengthAt - 4);
}

}  // namespace

std::vector<uint8_t> Pack_WriteDebugFile(const PackGame& game) {
  bool any = false;
  for (const PackCodeUnit& unit : game.code) any = any || !unit.lines.empty();
  if (!any || game.codeText) return {};
  PackImage image;
  image.Raw("FORM", 4);
  image.U32(0);
  Chunk(image, "DBGI", [&] {
    const uint32_t table = image.OffsetTable(game.code.size());
    for (size_t i = 0; i < game.code.size(); i++) {
      const std::vector<uint8_t>& lines = game.code[i].lines;
      if (lines.empty()) continue;
      image.PatchOffset(table, i);
      image.U32(static_cast<uint32_t>(lines.size() / 4));
      image.Raw(lines.data(), lines.size() / 4 * 4);
    }
  });
  Chunk(image, "SCPT", [&] {
    const uint32_t table = image.OffsetTable(game.code.size());
    std::vector<uint32_t> records(game.code.size(), 0);
    for (size_t i = 0; i < game.code.size(); i++) {
      if (game.code[i].lines.empty()) continue;
      image.PatchOffset(table, i);
      records[i] = image.Pos();
      image.U32(0);
    }
    for (size_t i = 0; i < game.code.size(); i++) {
      if (records[i] == 0) continue;
      image.PatchU32(records[i], image.Pos());
      image.Raw(game.code[i].source.data(), game.code[i].source.size());
      image.U8(0);
      image.Align(4);
    }
  });
  image.PatchU32(4, image.Pos() - 8);
  return image.bytes;
}
