// The debug-information file: FORM with a DBGI chunk (per CODE entry, a word
// count and the line table's words), an SCPT chunk (per CODE entry, the
// offset of its NUL-terminated text) and an SRCF chunk (per CODE entry, the
// project files its text was written in: a span count, then per span the byte
// offset in the text where it starts, the offset of the file's path and the
// file's line there). Entries without a line table are 0.
// A game written as code text has no CODE chunk: its entries are the units in
// the packer's order, none has a line table (the runner makes one when it
// compiles the text), and an SCPT record holds a second word, the offset of
// the unit's code text in the game file, by which the runner finds the entry.
#include <cstring>
#include <map>

#include "Pack_Game.h"

namespace {

// The offset in the game file of each text of its STRG chunk (the first of
// equal texts), from the file's bytes.
std::map<std::string, uint32_t> TextOffsets(const std::vector<uint8_t>& file) {
  std::map<std::string, uint32_t> offsets;
  const auto u32 = [&file](size_t at) -> uint32_t {
    if (at + 4 > file.size()) return 0;
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
  };
  for (size_t at = 8; at + 8 <= file.size(); at += 8 + size_t(u32(at + 4))) {
    if (std::memcmp(file.data() + at, "STRG", 4) != 0) continue;
    const uint32_t count = u32(at + 8);
    for (uint32_t i = 0; i < count && at + 12 + 4 * size_t(i) + 4 <= file.size(); i++) {
      const size_t record = u32(at + 12 + 4 * size_t(i));
      const size_t length = u32(record);
      if (record == 0 || record + 4 + length > file.size()) continue;
      offsets.emplace(std::string(reinterpret_cast<const char*>(file.data()) + record + 4, length),
                      uint32_t(record + 4));
    }
  }
  return offsets;
}

}  // namespace

std::vector<uint8_t> Pack_WriteDebugFile(const PackGame& game, const std::vector<uint8_t>& gameFile) {
  // The entries that have a record: with bytecode those with a line table,
  // with code text those whose text the game file holds.
  std::map<std::string, uint32_t> textOffsets;
  if (game.codeText) textOffsets = TextOffsets(gameFile);
  std::vector<bool> listed(game.code.size(), false);
  bool any = false;
  for (size_t i = 0; i < game.code.size(); i++) {
    const PackCodeUnit& unit = game.code[i];
    listed[i] = game.codeText ? !unit.text.empty() && textOffsets.count(unit.text) != 0 : !unit.lines.empty();
    any = any || listed[i];
  }
  if (!any) return {};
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
    if (!listed[i]) continue;
    image.PatchOffset(textTable, i);
    records[i] = image.Pos();
    image.U32(0);
    if (game.codeText) image.U32(textOffsets.at(game.code[i].text));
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
    if (!listed[i] || unit.files.empty()) continue;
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
