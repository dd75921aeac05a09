// OPTN: the game's settings, in the new layout (negative first word, layout
// version, flag bits) or the old one (36 words), then the constants.
#include "Pack_Game.h"

namespace {

// Starts from the project's own extraFlags word and adds bits to it, so a switch left false does
// not clear a bit that extraFlags already holds. With extraFlags 0, fullScreen and showCursor
// alone give 1 + 16 = 17.
uint32_t NewLayoutFlags(const PackOptions& o) {
  uint32_t flags = o.extraFlags;
  if (o.fullScreen) flags |= 1u << 0;
  if (o.newAudio) flags |= 1u << 2;
  if (o.showCursor) flags |= 1u << 4;
  if (o.graphicsStartup) flags |= 1u << 7;
  if (o.abortOnAllErrors) flags |= 1u << 21;
  if (o.uninitialisedAreErrors) flags |= 1u << 22;
  return flags;
}

void WriteConstants(PackImage& image, const PackOptions& o) {
  image.U32(static_cast<uint32_t>(o.constants.size()));
  for (const auto& [name, value] : o.constants) {
    image.StringRefOrNone(name);
    image.StringRef(value);
  }
}

}  // namespace

void PackChunk_OPTN(PackImage& image, const PackGame& game) {
  const PackOptions& o = game.options;
  const uint32_t chunk = image.BeginChunk("OPTN");
  if (o.newLayout) {
    // Read as signed this is -2147483648, while the old layout begins with fullScreen, 0 or 1, so
    // the sign of the first word tells the two apart.
    image.I32(static_cast<int32_t>(0x80000000u));  // marker
    image.U32(o.layoutVersion);
    image.U32(NewLayoutFlags(o));
    image.U32(0);      // 12
    image.I32(100);    // 16
    image.U32(o.windowColour);  // 20
    image.Zero(20);    // 24..43
    image.Zero(8);     // 44, 48
    image.U32(0);      // 52: no text
    image.U32(1);      // 56
    WriteConstants(image, o);
  } else {
    // Indexes not set below stay 0. These 35 words and the count that WriteConstants puts first
    // make the 36 words that precede the constants.
    uint32_t words[35] = {};
    words[0] = o.fullScreen;
    words[2] = o.newAudio;
    words[4] = o.showCursor;
    words[8] = o.windowColour;
    words[9] = o.graphicsStartup;
    words[32] = o.abortOnAllErrors;
    words[33] = o.uninitialisedAreErrors;
    for (const uint32_t w : words) image.U32(w);
    WriteConstants(image, o);
  }
  image.EndChunk(chunk);
}
