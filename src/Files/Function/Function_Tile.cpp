// The tile builtins work on the live tiles of the current room through the
// room's tile operations. A tile is named by its id (rounded); a missing one
// is reported as "Tile does not exist." and the builtin gives its default.
// Depths, positions and scales are single precision; a layer is every tile
// whose depth equals the given depth exactly.
#include "Files/Function/Function_Tile.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Room/Room_Class.h"
#include "Files/Step/Run_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// The tile of id `id` in the current room, or null after "Tile does not exist.".
CTile* FindTile(int32_t id) {
  // A missing room is turned into index -1, the same as an id that is not found, so both cases
  // share one error and one null return.
  CRoom* const room = g_RunState.pRoom;
  const int32_t index = room != nullptr ? room->FindTileIndex(id) : -1;
  if (index < 0) {
    Code_RuntimeError("Tile does not exist.", false);
    return nullptr;
  }
  // Points straight into the room's own tile array, so a write through it changes the live tile.
  // The callers use it at once and don't keep it past their own call.
  return &room->m_pTiles[index];
}

// The lookup shared by the setters. When it gives null the error is already reported, so a setter
// just does nothing.
CTile* TileArg(int argc, const RValue* arg) { return FindTile(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)); }

void F_TileAdd(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Stored first so that both early returns below, for a missing background and for no room, give
  // -1.
  Code_ReturnReal(Result, -1);
  const int32_t background = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // Tested before the room, so a bad background is reported even when there is no current room.
  // The missing room itself gives -1 without an error.
  if (!Background_Exists(background)) {
    Code_RuntimeError("Background does not exist.", false);
    return;
  }
  if (g_RunState.pRoom == nullptr) return;
  // Value-initialised, so a field not set below starts at zero. The id is not set here but read
  // back from the room's entry after the add.
  CTile tile{};
  tile.background = background;
  tile.left = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
  tile.top = Code_GetArgQuantityRoundedOrZero(argc, arg, 2);
  tile.width = Code_GetArgQuantityRoundedOrZero(argc, arg, 3);
  tile.height = Code_GetArgQuantityRoundedOrZero(argc, arg, 4);
  tile.x = Code_GetArgSingleOrZero(argc, arg, 5);
  tile.y = Code_GetArgSingleOrZero(argc, arg, 6);
  tile.depth = Code_GetArgSingleOrZero(argc, arg, 7);
  // The script gives no scale, blend, alpha or visibility, so a new tile starts at full scale,
  // white, opaque and visible. Left at zero it would have no size and no alpha.
  tile.xscale = 1.0f;
  tile.yscale = 1.0f;
  tile.blend = 0xFFFFFF;
  tile.alpha = 1.0f;
  tile.visible = true;
  const int32_t index = g_RunState.pRoom->AddTile(tile);
  // AddTile gives the position in the array, but scripts name tiles by id, so the id is fetched
  // from that position.
  Code_ReturnReal(Result, g_RunState.pRoom->m_pTiles[index].id);
}

// Looks the tile up directly instead of through FindTile, because a missing tile is a normal
// answer here and must not report an error.
void F_TileExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t id = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  Code_ReturnReal(Result, g_RunState.pRoom != nullptr && g_RunState.pRoom->FindTileIndex(id) >= 0 ? 1 : 0);
}

// DeleteTile wants an index, not the pointer FindTile gives, so the lookup and its error are
// repeated here.
void F_TileDelete(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t id = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  const int32_t index = g_RunState.pRoom != nullptr ? g_RunState.pRoom->FindTileIndex(id) : -1;
  if (index < 0) {
    Code_RuntimeError("Tile does not exist.", false);
    return;
  }
  g_RunState.pRoom->DeleteTile(index);
}

// Counting a missing room as zero tiles lets the range test and the id listing below skip the room
// pointer without a null test of their own.
int32_t TileCount() { return g_RunState.pRoom != nullptr ? g_RunState.pRoom->m_tileCount : 0; }

void F_TileGetCount(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, TileCount()); }

void F_TileGetId(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // A wrong count or type reports an error and leaves Result as it was; only an index outside the
  // range gives -1.
  if (argc != 1 || !Code_ArgIsNumber(arg, 0)) {
    Code_RuntimeError("Incorrect argument type", false);
    return;
  }
  // The argument is a position in the array, not a tile id, and is truncated where ids are
  // rounded: 2.9 means index 2, and -0.5 becomes 0, the first tile.
  const int32_t index = Code_GetArgQuantityTruncatedOrZero(argc, arg, 0);
  // The comparison with TileCount() also guards the room pointer: without a room the count is 0,
  // no index passes, and pRoom is not read.
  Code_ReturnReal(Result, index >= 0 && index < TileCount() ? g_RunState.pRoom->m_pTiles[index].id : -1);
}

// The ids of the tiles of the room in index order, every tile or only those
// of one depth: the real 0 for a room without tiles, else an array (a layer
// with no tile gives one element, 0).
void ReturnTileIds(RValue& Result, bool oneDepth, float depth) {
  // Result is not written when the count is 0, so the real 0 promised above must already be in it
  // on entry.
  const int32_t count = TileCount();
  if (count == 0) return;
  // Sized for every tile of the room, the most that can match, so one pass is enough. The zero
  // fill is what supplies the single 0 of a layer without tiles.
  double* const ids = static_cast<double*>(MemoryManager::Alloc(uint32_t(count) * sizeof(double), __FILE__, __LINE__, MemoryFill::Zero));
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const CTile& tile = g_RunState.pRoom->m_pTiles[i];
    // `found` moves only on a match, which packs the ids without gaps. Tiles 100, 101, 102 at
    // depths 10, 5, 10 give 100 and 102 for depth 10, with `found` at 2.
    if (!oneDepth || tile.depth == depth) ids[found++] = tile.id;
  }
  // A layer without tiles: one element, 0 (the block is zeroed).
  Function_ReturnRealArrayOf(Result, ids, found > 0 ? found : 1);
  // The block is only scratch space and is released here, so the returned array must not refer to
  // it.
  MemoryManager::Free(ids);
}

void F_TileGetIds(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  if (argc != 0) {
    Code_RuntimeError("Incorrect argument count", false);
    return;
  }
  // The depth is ignored when oneDepth is false; 0 is just a filler, not a choice of layer 0.
  ReturnTileIds(Result, false, 0.0f);
}

void F_TileGetIdsAtDepth(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (argc != 1 || !Code_ArgIsNumber(arg, 0)) {
    Code_RuntimeError("Incorrect arguments", false);
    return;
  }
  // The depth is read in single precision, like the stored one. A script's 0.1 therefore matches a
  // tile placed at 0.1, which a comparison with the double 0.1 would miss.
  ReturnTileIds(Result, true, Code_GetArgSingleOrZero(argc, arg, 0));
}

// --- Getters --------------------------------------------------------------------------------------

// tile_get_x and tile_get_y round the id as a single; the others as a double.
template <double (*Field)(const CTile&), bool kSingleId = false>
void F_TileGet(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The field reader is a template argument, so each getter name gets its own function with the
  // plain builtin signature and the table needs no extra data per row.
  const CTile* const tile = FindTile(kSingleId ? Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 0)
                                               : Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
  // A missing tile gives 0 after FindTile has reported it. Since 0 is also a valid position or
  // depth, the result alone does not tell a script that the tile is missing.
  Code_ReturnReal(Result, tile != nullptr ? Field(*tile) : 0.0);
}
// These readers widen the stored field to the double that scripts see. A single keeps its
// rounding, so a scale set to 0.1 reads back as about 0.1000000015.
double XOf(const CTile& t) { return t.x; }
double YOf(const CTile& t) { return t.y; }
double LeftOf(const CTile& t) { return t.left; }
double TopOf(const CTile& t) { return t.top; }
double WidthOf(const CTile& t) { return t.width; }
double HeightOf(const CTile& t) { return t.height; }
double DepthOf(const CTile& t) { return t.depth; }
// The flag is given as a real 1 or 0, like the other getters' results.
double VisibleOf(const CTile& t) { return t.visible ? 1.0 : 0.0; }
double XScaleOf(const CTile& t) { return t.xscale; }
double YScaleOf(const CTile& t) { return t.yscale; }
double BlendOf(const CTile& t) { return t.blend; }
double AlphaOf(const CTile& t) { return t.alpha; }
double BackgroundOf(const CTile& t) { return t.background; }

// --- Setters --------------------------------------------------------------------------------------

void F_TileSetVisible(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The new value is read only once the tile is found; the other single-value setters follow the
  // same pattern.
  if (CTile* const tile = TileArg(argc, arg)) tile->visible = Code_GetArgFlagAtLeastSingleOrZero(argc, arg, 1);
}

void F_TileSetBackground(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CTile* const tile = TileArg(argc, arg)) tile->background = Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 1);
}

void F_TileSetRegion(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CTile* const tile = TileArg(argc, arg);
  if (tile == nullptr) return;
  // The region is rounded from single precision here but from double in tile_add, so 16777217 is
  // kept there and becomes 16777216 here. All four values are replaced together.
  tile->left = Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 1);
  tile->top = Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 2);
  tile->width = Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 3);
  tile->height = Code_GetArgQuantityRoundedSingleOrZero(argc, arg, 4);
}

void F_TileSetPosition(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CTile* const tile = TileArg(argc, arg);
  if (tile == nullptr) return;
  // Both coordinates are written each time. An argument left out is read as 0 and does not keep
  // the old value, so giving only x would move the tile to y 0.
  tile->x = Code_GetArgSingleOrZero(argc, arg, 1);
  tile->y = Code_GetArgSingleOrZero(argc, arg, 2);
}

void F_TileSetDepth(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Since a layer is just the tiles of equal depth, this also moves the tile from one layer to
  // another; there is no separate layer record to update.
  if (CTile* const tile = TileArg(argc, arg)) tile->depth = Code_GetArgSingleOrZero(argc, arg, 1);
}

void F_TileSetScale(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CTile* const tile = TileArg(argc, arg);
  if (tile == nullptr) return;
  // Stored as given, with no limit applied here, so zero and negative scales are kept.
  tile->xscale = Code_GetArgSingleOrZero(argc, arg, 1);
  tile->yscale = Code_GetArgSingleOrZero(argc, arg, 2);
}

void F_TileSetBlend(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Read as bits, like the corner colours of the text builtins, not as a quantity as the other
  // whole-number fields are.
  if (CTile* const tile = TileArg(argc, arg)) tile->blend = Code_GetArgBitsRoundedOrZero(argc, arg, 1);
}

void F_TileSetAlpha(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Not clamped here: a value below 0 or above 1 is stored unchanged, and tile_get_alpha gives it
  // back.
  if (CTile* const tile = TileArg(argc, arg)) tile->alpha = Code_GetArgSingleOrZero(argc, arg, 1);
}

// --- Layers ---------------------------------------------------------------------------------------

void F_TileLayerHide(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // The layer builtins do nothing when there is no current room and report no error, unlike those
  // that name a single tile by id.
  if (g_RunState.pRoom != nullptr) g_RunState.pRoom->HideTileLayer(Code_GetArgSingleOrZero(argc, arg, 0));
}

void F_TileLayerShow(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (g_RunState.pRoom != nullptr) g_RunState.pRoom->ShowTileLayer(Code_GetArgSingleOrZero(argc, arg, 0));
}

void F_TileLayerDelete(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (g_RunState.pRoom != nullptr) g_RunState.pRoom->DeleteTileLayer(Code_GetArgSingleOrZero(argc, arg, 0));
}

void F_TileLayerShift(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (g_RunState.pRoom != nullptr) {
    g_RunState.pRoom->ShiftTileLayer(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                               Code_GetArgSingleOrZero(argc, arg, 2));
  }
}

void F_TileLayerFind(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Covers both no room and no match; it is replaced only when a tile is found.
  Code_ReturnReal(Result, -1);
  if (g_RunState.pRoom == nullptr) return;
  const int32_t index = g_RunState.pRoom->FindTileLayer(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                                                  Code_GetArgSingleOrZero(argc, arg, 2));
  // The room answers with an array index, which is turned into the tile's id so that the script
  // can pass it to the other tile builtins.
  if (index >= 0) Code_ReturnReal(Result, g_RunState.pRoom->m_pTiles[index].id);
}

void F_TileLayerDeleteAt(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (g_RunState.pRoom != nullptr) {
    g_RunState.pRoom->DeleteTileLayerAt(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1),
                                  Code_GetArgSingleOrZero(argc, arg, 2));
  }
}

void F_TileLayerDepth(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Works on a whole layer named by its depth, in contrast to tile_set_depth, which changes the
  // one tile named by its id.
  if (g_RunState.pRoom != nullptr)
    g_RunState.pRoom->SetTileLayerDepth(Code_GetArgSingleOrZero(argc, arg, 0), Code_GetArgSingleOrZero(argc, arg, 1));
}

// Only tile_get_x and tile_get_y pass `true`, which makes them read the id in single precision.
// For ids above 2^24 that can name a different tile than the other getters would.
constexpr BuiltinRecord kTiles[] = {
    {"tile_add", F_TileAdd, 8},
    {"tile_exists", F_TileExists, 1},
    {"tile_delete", F_TileDelete, 1},
    {"tile_get_count", F_TileGetCount, 0},
    {"tile_get_id", F_TileGetId, 1},
    {"tile_get_ids", F_TileGetIds, 0},
    {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1},
    {"tile_get_x", F_TileGet<XOf, true>, 1},
    {"tile_get_y", F_TileGet<YOf, true>, 1},
    {"tile_get_left", F_TileGet<LeftOf>, 1},
    {"tile_get_top", F_TileGet<TopOf>, 1},
    {"tile_get_width", F_TileGet<WidthOf>, 1},
    {"tile_get_height", F_TileGet<HeightOf>, 1},
    {"tile_get_depth", F_TileGet<DepthOf>, 1},
    {"tile_get_visible", F_TileGet<VisibleOf>, 1},
    {"tile_get_xscale", F_TileGet<XScaleOf>, 1},
    {"tile_get_yscale", F_TileGet<YScaleOf>, 1},
    {"tile_get_blend", F_TileGet<BlendOf>, 1},
    {"tile_get_alpha", F_TileGet<AlphaOf>, 1},
    {"tile_get_background", F_TileGet<BackgroundOf>, 1},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2},
    {"tile_set_alpha", F_TileSetAlpha, 2},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
};
// Adding or dropping a row without changing this number stops the build, so a name can't be lost
// from the table unnoticed.
static_assert(sizeof kTiles / sizeof kTiles[0] == 35, "the tile family has 35 names");

}  // namespace

void Function_Tile_Register() { Code_Function_AddTable(kTiles); }
