// VARI and FUNC: one 12-byte entry per name (name offset, occurrence count,
// file offset of the first occurrence's instruction word). The occurrences of
// a name are chained through the operand word that follows each instruction:
// it holds the byte distance to the next occurrence, in its low 29 bits for a
// variable (the top three bits stay as assembled), as the whole word for a
// function. The loader walks the chain and writes the resolved ids in place.
#include <algorithm>
#include <map>

#include "Pack_Game.h"

namespace {

struct RefChain {
  std::string name;
  std::vector<uint32_t> positions;  // file offsets of the instruction words, in code order
};

std::vector<RefChain> CollectChains(const PackImage& image, const PackGame& game, bool variables) {
  std::vector<RefChain> chains;
  std::map<std::string, size_t> byName;
  for (size_t u = 0; u < game.code.size(); u++) {
    const PackCodeUnit& unit = game.code[u];
    const std::vector<PackRef>& refs = variables ? unit.variables : unit.functions;
    for (const PackRef& ref : refs) {
      if (ref.offset % 4 != 0 || static_cast<size_t>(ref.offset) + 8 > unit.code.size())
        throw PackError("code unit " + unit.name + ": reference to " + ref.name + " lies outside the code");
      if (ref.name.empty()) throw PackError("code unit " + unit.name + ": reference without a name");
      auto it = byName.find(ref.name);
      if (it == byName.end()) {
        it = byName.emplace(ref.name, chains.size()).first;
        chains.push_back(RefChain{ref.name, {}});
      }
      chains[it->second].positions.push_back(image.codeStart.at(u) + ref.offset);
    }
  }
  for (RefChain& chain : chains) std::sort(chain.positions.begin(), chain.positions.end());
  return chains;
}

void WriteRefChunk(PackImage& image, const PackGame& game, bool variables) {
  const std::vector<RefChain> chains = CollectChains(image, game, variables);
  if (chains.empty()) return;
  // Link each occurrence to the next one; the last keeps distance 0.
  for (const RefChain& chain : chains) {
    for (size_t i = 0; i < chain.positions.size(); i++) {
      const uint32_t operand = chain.positions[i] + 4;
      const int64_t distance =
          i + 1 < chain.positions.size() ? int64_t(chain.positions[i + 1]) - int64_t(chain.positions[i]) : 0;
      if (variables) {
        if (distance >= (int64_t(1) << 28)) throw PackError("variable chain too long: " + chain.name);
        const uint32_t top = image.ReadU32(operand) & 0xE0000000u;
        image.PatchU32(operand, top | (static_cast<uint32_t>(distance) & 0x1FFFFFFFu));
      } else {
        image.PatchU32(operand, static_cast<uint32_t>(distance));
      }
    }
  }
  const uint32_t chunk = image.BeginChunk(variables ? "VARI" : "FUNC");
  for (const RefChain& chain : chains) {
    image.StringRef(chain.name);
    image.U32(static_cast<uint32_t>(chain.positions.size()));
    image.U32(chain.positions.front());
  }
  image.EndChunk(chunk);
}

}  // namespace

void PackChunk_VARI(PackImage& image, const PackGame& game) { WriteRefChunk(image, game, true); }
void PackChunk_FUNC(PackImage& image, const PackGame& game) { WriteRefChunk(image, game, false); }
