// GEN8: the header chunk. Which fields exist depends on the format version;
// the room order follows the last field of the version.
#include "Files/Base/GameFile.h"
#include "Pack_Game.h"

void PackChunk_GEN8(PackImage& image, const PackGame& game) {
  const PackHeader& h = game.header;
  const uint32_t chunk = image.BeginChunk("GEN8");
  const uint32_t body = image.Pos();
  image.U8(h.flags);
  image.U8(h.version);
  image.U16(0);
  image.StringRefOrNone(h.name);
  image.StringRefOrNone(h.config);
  image.U32(h.lastInstanceId);
  image.U32(h.lastTileId);
  image.U32(h.gameId);
  if (h.version < 8) {
    // The fourth stored word is where the old header keeps its room order.
    image.Zero(12);
  } else {
    image.Zero(16);                     // 24: four stored words
    image.StringRefOrNone(h.projectName);  // 40
    image.Zero(16);                     // 44
    image.U32(h.windowWidth);           // 60
    image.U32(h.windowHeight);          // 64
    // The game's keep-aspect option owns its graphics flag.
    const uint32_t keepAspect = h.keepAspect ? kGraphicsFlagKeepAspect : 0;
    image.U32((h.graphicsFlags & ~kGraphicsFlagKeepAspect) | keepAspect);  // 68
    image.Zero(24);                     // 72: six words
    image.Zero(4);                      // 96
    if (h.version >= 10 && h.version <= 14) {
      image.StringRefOrNone(h.displayName);  // 100
      if (h.version >= 11) image.U64(0);     // 104
      if (h.version >= 12) image.U64(0);     // 112
      if (h.version >= 13) image.U32(0);     // 120
      if (h.version >= 14) image.U32(h.debuggerPort);  // 124
    }
  }
  if (image.Pos() - body != GEN8_RoomOrderOffset(h.version)) throw PackError("internal: GEN8 layout");
  image.U32(static_cast<uint32_t>(h.roomOrder.size()));
  for (const uint32_t room : h.roomOrder) image.U32(room);
  image.EndChunk(chunk);
}
