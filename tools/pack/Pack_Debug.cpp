// The debug-information file: FORM with a DBGI chunk (per CODE entry, a word
// count and the line table's words), an SCPT chunk (per CODE entry, the
// offset of its NUL-terminated text) and an SRCF chunk (per CODE entry, the
// project files its text was written in: a span count, then per span the byte
// offset in the text where it starts, the offset of the file's path and the
// file's line there). Entries without a line table are 0.
#include "Pack_Game.h"

std::vector<uint8_t> Pack_WriteDebugFile(const PackGame& game) {
  bool any = false;
  for (const PackCodeUnit& unit : game.code) any = any || !unit.lines.empty();
  if (!any || game.codeText) return {};
  PackImage image;
  image.Raw("FORM", 4);
  image.U32(0);
  const uint32_t dbgi = image.BeginChunk("DBGI");
  const uint32_t lineTables = image.OffsetTable(game.code.size());
  for (size_t i = 0; i < game.code.size(); i++) {
    const std::vector<uint8_t>& lines = game.code[i].lines;
    if (lines.empty()) continue;
    image.PatchOffset(lineTables, i);
    image.U32(static_cast<uint32_t>(lines.size() / 4));
    image.Raw(lines.data(), lines.size() / 4 * 4);
  }
  image.EndChunk(dbgi);
  const uint32_t scpt = image.BeginChunk("SCPT");
  const uint32_t textTable = image.OffsetTable(game.code.size());
  std::vector<uint32_t> records(game.code.size(), 0);
  for (size_t i = 0; i < game.code.size(); i++) {
    if (game.code[i].lines.empty()) continue;
    image.PatchOffset(textTable, i);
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
  image.EndChunk(scpt);
  const uint32_t srcf = image.BeginChunk("SRCF");
  const uint32_t fileTable = image.OffsetTable(game.code.size());
  std::vector<std::vector<uint32_t>> pathFields(game.code.size());
  for (size_t i = 0; i < game.code.size(); i++) {
    const PackCodeUnit& unit = game.code[i];
    if (unit.lines.empty() || unit.files.empty()) continue;
    image.PatchOffset(fileTable, i);
    image.U32(static_cast<uint32_t>(unit.files.size()));
    for (const PackSourceFile& file : unit.files) {
      image.U32(file.offset);
      pathFields[i].push_back(image.Pos());
      image.U32(0);
      image.U32(file.line);
    }
  }
  for (size_t i = 0; i < game.code.size(); i++) {
    for (size_t k = 0; k < pathFields[i].size(); k++) {
      image.PatchU32(pathFields[i][k], image.Pos());
      const std::string& path = game.code[i].files[k].path;
      image.Raw(path.data(), path.size());
      image.U8(0);
      image.Align(4);
    }
  }
  image.EndChunk(srcf);
  image.PatchU32(4, image.Pos() - 8);
  return image.bytes;
}
