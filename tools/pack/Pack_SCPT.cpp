// SCPT: the script table, written before FUNC so that calls of scripts resolve
// to their callable ids when the loader patches the function references.
#include "Pack_SCPT.h"

void PackChunk_SCPTScripts(PackImage& image, const std::vector<PackScript>& scripts, size_t codeCount) {
  if (scripts.empty()) return;
  const uint32_t chunk = image.BeginChunk("SCPT");
  const uint32_t table = image.OffsetTable(scripts.size());
  for (size_t i = 0; i < scripts.size(); i++) {
    const PackScript& script = scripts[i];
    if (script.name.empty()) continue;
    if (script.codeIndex < 0 || static_cast<size_t>(script.codeIndex) >= codeCount)
      throw PackError("script " + script.name + ": no code unit " + std::to_string(script.codeIndex));
    image.PatchOffset(table, i);
    image.StringRef(script.name);
    image.I32(script.codeIndex);
  }
  image.EndChunk(chunk);
}
