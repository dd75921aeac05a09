// CODE: u32 count, count u32 entry offsets, then each entry: the u32 offset of
// its name, the u32 byte length of its bytecode and the bytecode words. The
// positions of the units are kept for the VARI and FUNC writers, which chain
// references through the code; texts that push.s names get their STRG index
// here. A game written as code text has no CODE chunk.
#include "Files/Code/VM_Bytecode.h"
#include "Pack_Game.h"

namespace {

// Every instruction and its operand inside the unit, references on instruction
// words of the right kind.
void CheckUnit(const PackCodeUnit& unit) {
  const std::string where = "code unit " + unit.name + ": ";
  if (unit.code.size() % 4 != 0) throw PackError(where + "bytecode is not whole words");
  if (unit.code.size() > 0x7FFFFFFFu) throw PackError(where + "bytecode too large");
  int32_t bad = 0;
  if (VM_CheckBytecode(unit.code.data(), int32_t(unit.code.size()), &bad) == 0)
    throw PackError(where + "the instruction at byte " + std::to_string(bad) + " runs past the end");
  for (const PackRef& ref : unit.strings) {
    if (ref.offset % 4 != 0 || size_t(ref.offset) + 8 > unit.code.size() ||
        VM_ReadWord(&unit.code[ref.offset]) >> 16 != ((uint32_t(eVM_PUSH) << 8) | eVMT_STRING))
      throw PackError(where + "string reference at byte " + std::to_string(ref.offset) + " is not a push.s");
  }
}

}  // namespace

void PackChunk_CODE(PackImage& image, const PackGame& game) {
  image.codeStart.clear();
  if (game.code.empty() || game.codeText) return;
  for (const PackCodeUnit& unit : game.code) CheckUnit(unit);

  const uint32_t chunk = image.BeginChunk("CODE");
  const uint32_t table = image.OffsetTable(game.code.size());
  for (size_t i = 0; i < game.code.size(); i++) {
    const PackCodeUnit& unit = game.code[i];
    image.Align(4);  // bytecode on word boundaries of the file
    image.PatchOffset(table, i);
    image.StringRefOrNone(unit.name);
    image.U32(static_cast<uint32_t>(unit.code.size()));
    const uint32_t start = image.Pos();
    image.codeStart.push_back(start);
    image.Raw(unit.code.data(), unit.code.size());
    for (const PackRef& ref : unit.strings) image.PatchU32(start + ref.offset + 4, image.Intern(ref.name));
  }
  image.EndChunk(chunk);
}
