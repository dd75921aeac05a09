// The builtin variables of the room being run: its size, caption, speed,
// persistence and colour, its 8 background layers and its 8 views. They act
// on the current room at the moment of the access; the element number picks
// the layer or view (0 .. 7, anything else means 0). Without a current room
// every getter and setter refuses.
//
// Assigning a field follows its type: a flag is set when the value rounds to
// 1 or more, an integer takes the rounded value, a float the value narrowed.
#pragma once

#include <cstdint>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Room/Room_Class.h"
#include "Files/Code/Variable_BuiltIn.h"

class CInstance;

CRoom* Variable_CurrentRoom();

inline void Variable_AssignField(bool& field, const RValue* value) {
  field = Real_QuantityRoundToInt32(RValue_AsReal(value)) >= 1;
}
inline void Variable_AssignField(int32_t& field, const RValue* value) {
  field = Real_QuantityRoundToInt32(RValue_AsReal(value));
}
inline void Variable_AssignField(float& field, const RValue* value) { field = float(RValue_AsReal(value)); }
// A colour field: the rounded value's bits.
inline void Variable_AssignColour(int32_t& field, const RValue* value) {
  field = Real_BitsRoundToInt32(RValue_AsReal(value));
}

// The record that holds a field: the room itself, or its layer or view by
// element number.
inline CRoom* Variable_RoomRecord(CRoom* room, int32_t) { return room; }
inline CRoomBackground* Variable_LayerRecord(CRoom* room, int32_t index) {
  return &room->m_pBackgrounds[Variable_BuiltinElement(index, kRoomBackgrounds)];
}
inline CView* Variable_ViewRecord(CRoom* room, int32_t index) {
  return &room->m_pViews[Variable_BuiltinElement(index, kRoomViews)];
}

template <auto Record, auto Field>
int Variable_GetRoomField(CInstance*, int32_t index, RValue* out) {
  CRoom* const room = Variable_CurrentRoom();
  if (room == nullptr) return 0;
  return Variable_GiveReal(out, double(Record(room, index)->*Field));
}

template <auto Record, auto Field>
int Variable_SetRoomField(CInstance*, int32_t index, const RValue* value) {
  CRoom* const room = Variable_CurrentRoom();
  if (room == nullptr) return 0;
  Variable_AssignField(Record(room, index)->*Field, value);
  return 1;
}

template <auto Record, auto Field>
int Variable_SetRoomColour(CInstance*, int32_t index, const RValue* value) {
  CRoom* const room = Variable_CurrentRoom();
  if (room == nullptr) return 0;
  Variable_AssignColour(Record(room, index)->*Field, value);
  return 1;
}

// The getter and setter of a field of the room, a layer or a view.
#define ROOM_FIELD(field) Variable_GetRoomField<Variable_RoomRecord, &CRoom::field>, \
                          Variable_SetRoomField<Variable_RoomRecord, &CRoom::field>
#define LAYER_FIELD(field) Variable_GetRoomField<Variable_LayerRecord, &CRoomBackground::field>, \
                           Variable_SetRoomField<Variable_LayerRecord, &CRoomBackground::field>
#define VIEW_FIELD(field) Variable_GetRoomField<Variable_ViewRecord, &CView::field>, \
                          Variable_SetRoomField<Variable_ViewRecord, &CView::field>
// The same for a colour field of the room or a layer.
#define ROOM_COLOUR(field) Variable_GetRoomField<Variable_RoomRecord, &CRoom::field>, \
                           Variable_SetRoomColour<Variable_RoomRecord, &CRoom::field>
#define LAYER_COLOUR(field) Variable_GetRoomField<Variable_LayerRecord, &CRoomBackground::field>, \
                            Variable_SetRoomColour<Variable_LayerRecord, &CRoomBackground::field>

int GV_RoomCaption(CInstance* inst, int32_t index, RValue* out);
int SV_RoomCaption(CInstance* inst, int32_t index, const RValue* value);
// A rounded speed below 1 is refused with "Trying to set the room speed to a
// value <= 0." (a non-fatal run-time error).
int SV_RoomSpeed(CInstance* inst, int32_t index, const RValue* value);
// The size of the layer's background; 0 when it names none.
int GV_BackgroundWidth(CInstance* inst, int32_t index, RValue* out);
int GV_BackgroundHeight(CInstance* inst, int32_t index, RValue* out);
int GV_ViewCurrent(CInstance* inst, int32_t index, RValue* out);
