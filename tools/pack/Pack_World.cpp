// TMLN, OBJT and ROOM: the timelines, objects and rooms of the game world.
// Each chunk is a count and a table of record offsets (0 for an empty slot);
// a record's lists follow it. Code runs through action records whose word 8
// names the unit in CODE, or whose word 15 holds the offset of its text when
// the game is written as code text.
#include "Pack_Game.h"

namespace {

// Events are grouped by kinds 0 to 11, and this is also the length of the kind table in each
// object record, so changing it changes the record layout.
constexpr int32_t kEventKinds = 12;
constexpr uint32_t kActionRecordWords = 16;
constexpr uint32_t kActionCodeWord = 8;
constexpr uint32_t kActionTextWord = 15;

// Accepts -1, which stands for no code, and any index into game.code; with 3 units, -1 to 2 pass
// and 3 or -2 throws. The sign is tested before the cast, since a negative index turned into
// size_t would become huge. The text in what names the owner in the error.
void CheckCode(int32_t codeIndex, const PackGame& game, const std::string& what) {
  if (codeIndex < -1 || (codeIndex >= 0 && static_cast<size_t>(codeIndex) >= game.code.size()))
    throw PackError(what + ": no code unit " + std::to_string(codeIndex));
}

// An action list of one action running the unit: {1, offset}, then the
// action record.
void ActionList(PackImage& image, const PackGame& game, int32_t codeIndex) {
  image.U32(1);
  // Pos() is read before this word is written, so adding 4 gives the position just past it, where
  // the action record starts. For a list at 100, the count is at 100, this word at 104 holds 108,
  // and the 16 words fill 108 to 171.
  image.U32(image.Pos() + 4);
  for (uint32_t w = 0; w < kActionRecordWords; w++) {
    // Only one of the two code words is filled, as codeText decides. Without code text, word 8
    // holds the index and word 15 is 0; with it, word 8 is 0 and word 15 comes from Pack_CodeWord.
    if (w == kActionCodeWord && !game.codeText)
      image.I32(codeIndex);
    else if (w == kActionTextWord && game.codeText)
      Pack_CodeWord(image, game, codeIndex);
    else
      image.U32(0);
  }
}

}  // namespace

void PackChunk_TMLN(PackImage& image, const PackGame& game) {
  // A game with no timelines gets no chunk at all, rather than one with a count of 0.
  if (game.timelines.empty()) return;
  const uint32_t chunk = image.BeginChunk("TMLN");
  const uint32_t table = image.OffsetTable(game.timelines.size());
  for (size_t i = 0; i < game.timelines.size(); i++) {
    const PackTimeline& timeline = game.timelines[i];
    // The slot keeps its 0 and its place in the table, so the timelines after it keep their index.
    if (!timeline.present) continue;
    image.PatchOffset(table, i);
    image.StringRefOrNone(timeline.name);
    image.U32(static_cast<uint32_t>(timeline.moments.size()));
    const uint32_t moments = image.Pos();
    // The moments are pairs of time and offset, 8 bytes each, that must stay contiguous. They are
    // reserved here because the action lists are appended behind them, and each pair is patched
    // once its list's position is known. For k = 2, the time goes to moments + 16 and the offset
    // to moments + 20.
    image.Zero(8 * timeline.moments.size());
    for (size_t k = 0; k < timeline.moments.size(); k++) {
      const PackMoment& moment = timeline.moments[k];
      CheckCode(moment.codeIndex, game, "timeline " + timeline.name);
      image.PatchU32(moments + 8 * static_cast<uint32_t>(k), static_cast<uint32_t>(moment.time));
      image.PatchU32(moments + 8 * static_cast<uint32_t>(k) + 4, image.Pos());
      ActionList(image, game, moment.codeIndex);
    }
  }
  image.EndChunk(chunk);
}

void PackChunk_OBJT(PackImage& image, const PackGame& game) {
  if (game.objects.empty()) return;
  const uint8_t version = game.header.version;
  const uint32_t chunk = image.BeginChunk("OBJT");
  const uint32_t table = image.OffsetTable(game.objects.size());
  for (size_t i = 0; i < game.objects.size(); i++) {
    const PackObject& obj = game.objects[i];
    if (!obj.present) continue;
    image.PatchOffset(table, i);
    image.StringRefOrNone(obj.name);
    image.I32(obj.sprite);
    image.U32(obj.visible ? 1 : 0);
    image.U32(obj.solid ? 1 : 0);
    image.I32(obj.depth);
    image.U32(obj.persistent ? 1 : 0);
    image.I32(obj.parent);
    image.I32(obj.mask);
    if (version >= 6) {
      // Physics settings, then the shape points.
      image.U32(obj.usesPhysics ? 1 : 0);
      image.U32(obj.sensor ? 1 : 0);
      image.I32(obj.shape);
      image.F32(obj.density);
      image.F32(obj.restitution);
      image.I32(obj.collisionGroup);
      image.F32(obj.linearDamping);
      image.F32(obj.angularDamping);
      // The count comes before the version 9 words but the points come after them. In version 8
      // the points follow the count directly; in version 9 three words stand between.
      image.I32(static_cast<int32_t>(obj.shapePoints.size()));
      if (version >= 9) {
        image.F32(obj.friction);
        image.U32(obj.awake ? 1 : 0);
        image.U32(obj.kinematic ? 1 : 0);
      }
      for (const auto& [x, y] : obj.shapePoints) {
        image.F32(x);
        image.F32(y);
      }
    }
    // The event table: one list per kind.
    const uint32_t kinds = image.OffsetTable(kEventKinds);
    for (int32_t kind = 0; kind < kEventKinds; kind++) {
      // Pointers into obj.events avoid copying and keep the events of one kind in their original
      // order.
      std::vector<const PackEvent*> events;
      for (const PackEvent& event : obj.events) {
        if (event.kind == kind) events.push_back(&event);
      }
      // The slot is patched even when the kind has no events, so it points to a list with a count
      // of 0 and is not left as 0 like an absent object.
      image.PatchOffset(kinds, static_cast<size_t>(kind));
      const uint32_t list = image.OffsetTable(events.size());
      for (size_t e = 0; e < events.size(); e++) {
        CheckCode(events[e]->codeIndex, game, "object " + obj.name);
        image.PatchOffset(list, e);
        // The subtype word comes first in the event record and the action list follows it at once.
        image.I32(events[e]->subtype);
        ActionList(image, game, events[e]->codeIndex);
      }
    }
  }
  image.EndChunk(chunk);
}

void PackChunk_ROOM(PackImage& image, const PackGame& game) {
  if (game.rooms.empty()) return;
  const uint8_t version = game.header.version;
  const uint32_t chunk = image.BeginChunk("ROOM");
  const uint32_t table = image.OffsetTable(game.rooms.size());
  for (size_t i = 0; i < game.rooms.size(); i++) {
    const PackRoom& room = game.rooms[i];
    if (!room.present) continue;
    CheckCode(room.codeIndex, game, "room " + room.name);
    image.PatchOffset(table, i);
    // The start of the record is kept because the list offsets at 40, 44, 48 and 52 are patched
    // relative to it.
    const uint32_t record = image.Pos();
    image.StringRefOrNone(room.name);
    image.StringRefOrNone(room.caption);
    image.I32(room.width);
    image.I32(room.height);
    image.I32(room.speed);
    image.U32(room.persistent ? 1 : 0);
    image.I32(room.colour);
    image.U32(room.showColour ? 1 : 0);
    Pack_CodeWord(image, game, room.codeIndex);
    // Bit 4 is inverted: it is set when clearDisplay is false. A room with views enabled and
    // clearDisplay true writes 1; with clearDisplay false it writes 5.
    image.U32((room.viewsEnabled ? 1u : 0u) | (room.clearViewBackground ? 2u : 0u) | (room.clearDisplay ? 0u : 4u));
    // Ten words precede this point, which gives the 40 used below. A field added or removed above
    // must shift all four patch positions.
    image.Zero(16);  // 40: the four lists, patched below
    if (version >= 6) {
      image.U32(room.physics ? 1 : 0);
      // Four zero words hold the place between the physics flag and the gravity values.
      image.Zero(16);
      image.F32(room.gravityX);
      image.F32(room.gravityY);
      image.F32(room.pixelToMetre);
    }

    // Patched before the table is written, so the offset lands on the list's count. The first list
    // starts at record + 56, or at record + 88 from version 6 on.
    image.PatchU32(record + 40, image.Pos());
    uint32_t list = image.OffsetTable(room.backgrounds.size());
    for (size_t b = 0; b < room.backgrounds.size(); b++) {
      const PackRoomBackground& layer = room.backgrounds[b];
      image.PatchOffset(list, b);
      image.U32(layer.visible ? 1 : 0);
      image.U32(layer.foreground ? 1 : 0);
      image.I32(layer.index);
      image.I32(layer.x);
      image.I32(layer.y);
      image.U32(layer.htiled ? 1 : 0);
      image.U32(layer.vtiled ? 1 : 0);
      image.I32(layer.hspeed);
      image.I32(layer.vspeed);
      image.U32(layer.stretch ? 1 : 0);
    }

    image.PatchU32(record + 44, image.Pos());
    // The variable list is reused for each table, so all backgrounds must be patched before this
    // point.
    list = image.OffsetTable(room.views.size());
    for (size_t v = 0; v < room.views.size(); v++) {
      const PackRoomView& view = room.views[v];
      image.PatchOffset(list, v);
      image.U32(view.visible ? 1 : 0);
      // The order in the braces is the order in the file; with the visible flag, a view takes 14
      // words.
      for (const int32_t word : {view.xview, view.yview, view.wview, view.hview, view.xport, view.yport, view.wport,
                                 view.hport, view.hborder, view.vborder, view.hspeed, view.vspeed, view.object})
        image.I32(word);
    }

    image.PatchU32(record + 48, image.Pos());
    list = image.OffsetTable(room.instances.size());
    for (size_t n = 0; n < room.instances.size(); n++) {
      const PackRoomInstance& inst = room.instances[n];
      CheckCode(inst.codeIndex, game, "an instance of room " + room.name);
      image.PatchOffset(list, n);
      image.I32(inst.x);
      image.I32(inst.y);
      image.I32(inst.object);
      image.I32(inst.id);
      // Unlike events and moments, an instance has its code word directly in its record, with no
      // action list.
      Pack_CodeWord(image, game, inst.codeIndex);
      image.F32(inst.xscale);
      image.F32(inst.yscale);
      image.U32(inst.colour);
      image.F32(inst.rotation);
    }

    image.PatchU32(record + 52, image.Pos());
    list = image.OffsetTable(room.tiles.size());
    for (size_t t = 0; t < room.tiles.size(); t++) {
      const PackRoomTile& tile = room.tiles[t];
      image.PatchOffset(list, t);
      // These nine signed words come first, then the scales and the colour, 12 words per tile.
      for (const int32_t word : {tile.x, tile.y, tile.background, tile.left, tile.top, tile.width, tile.height,
                                 tile.depth, tile.id})
        image.I32(word);
      image.F32(tile.xscale);
      image.F32(tile.yscale);
      image.U32(tile.colour);
    }
  }
  image.EndChunk(chunk);
}
