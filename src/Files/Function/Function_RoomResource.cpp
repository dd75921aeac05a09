// The room resource builtins change the records of the room table; a room
// being played is its own copy and keeps its settings until it is entered
// again. Indices and integers are rounded (halves to even), flags are true at
// 0.5 or more, texts must be strings, and a builtin whose room does not exist
// does nothing and gives its default.
#include "Files/Function/Function_RoomResource.h"

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

namespace {

// A missing argument reads as 0, so a call without arguments addresses room 0. The null result for
// an unknown room is what every caller must test before touching the record.
CRoom* RoomArg(int argc, const RValue* arg) { return Room_Get(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)); }

void F_RoomExists(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Room_Exists(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)) ? 1 : 0);
}

// The index goes to Room_GetName unchecked, so the text for an unknown room is decided there and
// not here.
void F_RoomGetName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnString(Result, Room_GetName(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

// The width is stored as given, with no range check: zero and negative values reach the record
// too.
void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CRoom* const room = RoomArg(argc, arg)) room->m_width = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CRoom* const room = RoomArg(argc, arg)) room->m_height = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
}

void F_RoomSetCaption(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CRoom* const room = RoomArg(argc, arg);
  // Leaving before the text is read means an unknown room stays silent even when the second
  // argument is not a string.
  if (room == nullptr) return;
  // A value that is not a string has been reported by Resource_ArgText by now, and the caption
  // keeps its old text.
  if (const char* const text = Resource_ArgText(argc, arg, 1)) room->SetCaption(text);
}

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CRoom* const room = RoomArg(argc, arg)) room->m_persistent = Code_GetArgFlagAtLeastOrZero(argc, arg, 1);
}

void F_RoomSetCode(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CRoom* const room = RoomArg(argc, arg);
  if (room == nullptr) return;
  // Only the text is handed to the record; nothing is run by this call.
  if (const char* const text = Resource_ArgText(argc, arg, 1)) room->SetCode(text);
}

void F_RoomSetBackgroundColour(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CRoom* const room = RoomArg(argc, arg);
  if (room == nullptr) return;
  // Both settings are overwritten on each call, so a caller that wants to change just the colour
  // must pass the current flag again.
  room->m_colour = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
  room->m_showColour = Code_GetArgFlagAtLeastOrZero(argc, arg, 2);
}

void F_RoomSetBackground(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CRoom* const room = RoomArg(argc, arg);
  const int32_t layer = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
  // The layer must lie in 0 to kRoomBackgrounds - 1, and the room must have its array of layers;
  // otherwise the call is dropped without an error. These tests have to come before the reference
  // below is formed.
  if (room == nullptr || layer < 0 || layer >= kRoomBackgrounds || room->m_pBackgrounds == nullptr) return;
  CRoomBackground& b = room->m_pBackgrounds[layer];
  b.visible = Code_GetArgFlagAtLeastOrZero(argc, arg, 2);
  b.foreground = Code_GetArgFlagAtLeastOrZero(argc, arg, 3);
  // The background index is not checked for existence here, unlike the one of a stored tile in
  // AddTileRecord.
  b.index = Code_GetArgQuantityRoundedOrZero(argc, arg, 4);
  b.x = Code_GetArgSingleOrZero(argc, arg, 5);
  b.y = Code_GetArgSingleOrZero(argc, arg, 6);
  b.htiled = Code_GetArgFlagAtLeastOrZero(argc, arg, 7);
  b.vtiled = Code_GetArgFlagAtLeastOrZero(argc, arg, 8);
  b.hspeed = Code_GetArgSingleOrZero(argc, arg, 9);
  b.vspeed = Code_GetArgSingleOrZero(argc, arg, 10);
  // The builtin has no arguments for the scales, so both go back to 1 and a scale the layer had
  // before is lost.
  b.xscale = 1.0f;
  b.yscale = 1.0f;
  b.alpha = Code_GetArgSingleOrZero(argc, arg, 11);
}

// The view's place in the room holds whole numbers, each argument rounded.
void F_RoomSetView(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  CRoom* const room = RoomArg(argc, arg);
  const int32_t view = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
  // The same guard as for background layers, with kRoomViews as the bound: a view outside the
  // range changes nothing and reports nothing.
  if (room == nullptr || view < 0 || view >= kRoomViews || room->m_pViews == nullptr) return;
  CView& v = room->m_pViews[view];
  v.visible = Code_GetArgFlagAtLeastOrZero(argc, arg, 2);
  // Rounding to an integer comes before the conversion to float, so 10.6 is stored as 11.0 and no
  // fraction reaches the view.
  v.xview = float(Code_GetArgQuantityRoundedOrZero(argc, arg, 3));
  v.yview = float(Code_GetArgQuantityRoundedOrZero(argc, arg, 4));
  v.wview = float(Code_GetArgQuantityRoundedOrZero(argc, arg, 5));
  v.hview = float(Code_GetArgQuantityRoundedOrZero(argc, arg, 6));
  v.xport = Code_GetArgQuantityRoundedOrZero(argc, arg, 7);
  v.yport = Code_GetArgQuantityRoundedOrZero(argc, arg, 8);
  v.wport = Code_GetArgQuantityRoundedOrZero(argc, arg, 9);
  v.hport = Code_GetArgQuantityRoundedOrZero(argc, arg, 10);
  v.hborder = Code_GetArgQuantityRoundedOrZero(argc, arg, 11);
  v.vborder = Code_GetArgQuantityRoundedOrZero(argc, arg, 12);
  v.hspeed = Code_GetArgQuantityRoundedOrZero(argc, arg, 13);
  v.vspeed = Code_GetArgQuantityRoundedOrZero(argc, arg, 14);
  // The object index is stored without asking whether such an object exists.
  v.object = Code_GetArgQuantityRoundedOrZero(argc, arg, 15);
}

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CRoom* const room = RoomArg(argc, arg)) room->m_viewsEnabled = Code_GetArgFlagAtLeastOrZero(argc, arg, 1);
}

void F_RoomAdd(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, Room_Add()); }

// A missing room is reported and the result stays the caller's real 0.
void F_RoomDuplicate(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t room = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // The test comes first so that Room_Duplicate is reached only with an existing room. With no
  // argument the room asked about is 0.
  if (!Room_Exists(room)) {
    Code_RuntimeError("Trying to duplicate non-existing room.", false);
    return;
  }
  Code_ReturnReal(Result, Room_Duplicate(room));
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // Arguments 0 and 1 are passed on in script order. A return of 0 counts as failure and is the
  // one outcome reported, since this builtin stores no result.
  if (Room_Assign(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1)) == 0)
    Code_RuntimeError("Error assigning a room.", false);
}

void F_RoomInstanceAdd(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, -1);
  // Room and object indices are truncated here, not rounded as in RoomArg: 2.7 means room 2, where
  // the other builtins would take room 3. Replacing this line with RoomArg would change which room
  // such a call reaches.
  CRoom* const room = Room_Get(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0));
  if (room == nullptr) return;
  // Scripts pass room, x, y, object, while the record takes the object first; hence argument 3
  // ahead of 1 and 2. The value returned by AddInstanceRecord replaces the -1.
  Code_ReturnReal(
      Result, room->AddInstanceRecord(Code_GetArgQuantityTruncatedOrZero(argc, arg, 3),
                                      Code_GetArgSingleOrZero(argc, arg, 1), Code_GetArgSingleOrZero(argc, arg, 2)));
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_RoomTileClear(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  if (CRoom* const room = RoomArg(argc, arg)) room->ClearTileRecords();
}

// A stored tile of room_tile_add and room_tile_add_ext; the background is
// checked before the room.
void AddTileRecord(RValue& Result, int argc, const RValue* arg, float xscale, float yscale, uint32_t colour) {
  // Both failures below leave this -1 as the result.
  Code_ReturnReal(Result, -1);
  const int32_t background = Code_GetArgQuantityRoundedOrZero(argc, arg, 1);
  // An unknown background is reported, while an unknown room further down is passed over in
  // silence. If both are wrong, the background's error still appears because of this order.
  if (!Background_Exists(background)) {
    Code_RuntimeError("Background does not exist.", false);
    return;
  }
  CRoom* const room = RoomArg(argc, arg);
  if (room == nullptr) return;
  // Arguments 2 to 5 are rounded to integers and 6 to 8 are kept as singles. Scale and colour come
  // from the caller because only the extended builtin has arguments for them.
  Code_ReturnReal(
      Result, room->AddTileRecord(background, Code_GetArgQuantityRoundedOrZero(argc, arg, 2),
                                  Code_GetArgQuantityRoundedOrZero(argc, arg, 3),
                                  Code_GetArgQuantityRoundedOrZero(argc, arg, 4),
                                  Code_GetArgQuantityRoundedOrZero(argc, arg, 5), Code_GetArgSingleOrZero(argc, arg, 6),
                                  Code_GetArgSingleOrZero(argc, arg, 7), Code_GetArgSingleOrZero(argc, arg, 8), xscale,
                                  yscale, colour));
}

void F_RoomTileAdd(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Unscaled, with all colour and alpha bits set, which is what room_tile_add_ext produces for
  // scales of 1 and an alpha of 1.
  AddTileRecord(Result, argc, arg, 1.0f, 1.0f, 0xFFFFFFFFu);
}

// White, with the alpha (clamped to 0..1) times 255 in the top byte.
void F_RoomTileAddExt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  double alpha = Code_GetArgRealOrZero(argc, arg, 11);
  // Written so that a NaN ends as 0: it fails both comparisons and takes the last branch.
  alpha = alpha > 1.0 ? 1.0 : (alpha > 0.0 ? alpha : 0.0);
  // An alpha of 1 gives 255 and so 0xFFFFFFFF; an alpha of 0 gives 0x00FFFFFF. The cast to
  // unsigned comes before the shift because a value above 127 would otherwise move into the sign
  // bit.
  const uint32_t colour = (uint32_t(Real_QuantityToInt32(alpha * 255.0)) << 24) | 0xFFFFFFu;
  AddTileRecord(Result, argc, arg, Code_GetArgSingleOrZero(argc, arg, 9), Code_GetArgSingleOrZero(argc, arg, 10),
                colour);
}

// The number in each row is the builtin's argument count and has to match the highest index its
// function reads: room_set_view reads up to argument 15 and so has 16. Two functions appear twice,
// under an older or differently spelled name.
constexpr BuiltinRecord kRoom[] = {
    {"room_name", F_RoomGetName, 1},
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_caption", F_RoomSetCaption, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_code", F_RoomSetCode, 2},
    {"room_set_background_color", F_RoomSetBackgroundColour, 3},
    {"room_set_background_colour", F_RoomSetBackgroundColour, 3},
    {"room_set_background", F_RoomSetBackground, 12},
    {"room_set_view", F_RoomSetView, 16},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
    {"room_tile_add", F_RoomTileAdd, 9},
    {"room_tile_add_ext", F_RoomTileAddExt, 12},
    {"room_tile_clear", F_RoomTileClear, 1},
};

}  // namespace

// The one entry point visible outside this file; the functions above are reached by scripts
// through the table alone.
void Function_RoomResource_Register() { Code_Function_AddTable(kRoom); }
