/*
 * Handles the room variables that need more than a plain field read or write: caption, speed
 * check, background sizes and the view number. Those that touch the room fetch it on each access
 * and return 0, leaving output and room alone, when there is none.
 */
#include "Files/Variable/Variable_Room.h"

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Error.h"
#include "Files/Step/Run_Main.h"

namespace {

// A measure of the layer's background; 0 when it names none.
template <int32_t (CBackground::*Measure)() const>
int LayerBackgroundMeasure(int32_t index, RValue* out) {
  CRoom* const room = Variable_CurrentRoom();
  if (room == nullptr) return 0;
  const int32_t background = Variable_LayerRecord(room, index)->index;
  // An index that names no background still succeeds and gives 0; only a missing room refuses the
  // read.
  const CBackground* const data = Background_Exists(background) != 0 ? Background_Data(background) : nullptr;
  return Variable_GiveReal(out, data != nullptr ? double((data->*Measure)()) : 0.0);
}

}  // namespace

CRoom* Variable_CurrentRoom() { return g_RunState.pRoom; }

int GV_RoomCaption(CInstance*, int32_t, RValue* out) {
  CRoom* const room = Variable_CurrentRoom();
  if (room == nullptr) return 0;
  RValue_SetString(out, room->m_pCaption);
  return 1;
}

int SV_RoomCaption(CInstance*, int32_t, const RValue* value) {
  CRoom* const room = Variable_CurrentRoom();
  if (room == nullptr) return 0;
  // A value of another kind is not converted to text; the room gets null instead.
  room->SetCaption(RValue_Kind(value) == VALUE_STRING ? value->pString : nullptr);
  return 1;
}

int SV_RoomSpeed(CInstance*, int32_t, const RValue* value) {
  CRoom* const room = Variable_CurrentRoom();
  if (room == nullptr) return 0;
  const int32_t speed = Real_QuantityRoundToInt32(RValue_AsReal(value));
  // The test follows rounding, so 0.6 becomes 1 and is accepted, while 0.2 becomes 0 and is
  // refused with the old speed kept.
  if (speed < 1) {
    Code_RuntimeError("Trying to set the room speed to a value <= 0.", false);
    return 0;
  }
  room->m_speed = speed;
  return 1;
}

int GV_BackgroundWidth(CInstance*, int32_t index, RValue* out) {
  return LayerBackgroundMeasure<&CBackground::GetWidth>(index, out);
}

int GV_BackgroundHeight(CInstance*, int32_t index, RValue* out) {
  return LayerBackgroundMeasure<&CBackground::GetHeight>(index, out);
}

// Comes from the game state, so it needs no current room.
int GV_ViewCurrent(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, g_Game.currentView); }
