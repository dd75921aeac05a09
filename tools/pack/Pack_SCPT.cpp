// SCPT: u32 count, count u32 record offsets (0 for no script), then the
// records {name offset, code word}; nothing for no scripts. Written before
// FUNC so that calls of scripts resolve to their callable ids when the loader
// patches the function references.
#include "Pack_SCPT.h"

void PackChunk_SCPT(PackImage& image, const PackGame& game) {
  if (game.scripts.empty()) return;
  const uint32_t chunk = image.BeginChunk("SCPT");
  const uint32_t table = image.OffsetTable(game.scripts.size());
  for (size_t i = 0; i < game.scripts.size(); i++) {
    const PackScript& script = game.scripts[i];
    if (script.name.empty()) continue;
    if (script.codeIndex < 0 || static_cast<size_t>(script.codeIndex) >= game.code.size())
      throw PackError("script " + script.name + ": no code unit " + std::to_string(script.codeIndex));
    image.PatchOffset(table, i);
    image.StringRef(script.name);
    Pack_CodeWord(image, game, script.codeIndex);
  }
  image.EndChunk(chunk);
}
