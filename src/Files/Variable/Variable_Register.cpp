/*
 * Builds the table through which scripts reach the builtin variables by name or id. Two arrays
 * pair each name with a getter and a setter, and Variable_InitBuiltins clears the table, then
 * registers the instance array, the global array and the OS variables in that order. The order of
 * registration gives the ids, so rows cannot be moved or inserted freely. A getter fills out and
 * returns 1 when it has a value, and a setter returns 1 once the write is dealt with, even if it
 * changed nothing. The routines for arguments, input and the date are defined here; the other
 * families come from their own headers.
 */
#include "Files/Variable/Variable_Register.h"

#include "Files/Base/RealToInt.h"
#include "Files/Code/Variable_BuiltIn.h"

#include <cstddef>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/UTF16.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/VMState.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Window.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Support/Support_Date.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Support/Support_String.h"
#include "Files/Support/Support_UTF8.h"
#include "Files/Variable/Variable_Game.h"
#include "Files/Variable/Variable_Instance.h"
#include "Files/Variable/Variable_Motion.h"
#include "Files/Variable/Variable_OS.h"
#include "Files/Variable/Variable_Physics.h"
#include "Files/Variable/Variable_Room.h"
#include "Memory/MemoryManager.h"


namespace {

// One row of the tables below. The row's place decides the id, and a null setter makes the
// variable read-only.
struct BuiltinVariableDef {
  const char* name;
  TGetVarRoutine getter;
  TSetVarRoutine setter;
};

constexpr TGetVarRoutine GET = Variable_GetUnavailable;

// The map of the purchase event being delivered.
int GV_IAPData(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(IAP_DataIndex())); }
constexpr TSetVarRoutine SET = Variable_SetUnavailable;

// Special values: each releases what out held before it fills it.
int GV_Undefined(CInstance*, int32_t, RValue* out) {
  // Nothing is written after the release: the state RValue_Free leaves behind is itself the
  // undefined value.
  RValue_Free(out);
  return 1;
}

int GV_PointerNull(CInstance*, int32_t, RValue* out) {
  // The release has to come before ptr and kind are overwritten, since afterwards there would be
  // nothing left to find the old content by.
  RValue_Free(out);
  out->ptr = nullptr;
  out->kind = VALUE_PTR;
  return 1;
}

int GV_PointerInvalid(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  // An address with all bits set, so it differs from pointer_null. Going through intptr_t widens
  // -1 to the size of a pointer before the cast.
  out->ptr = reinterpret_cast<void*>(intptr_t(-1));
  out->kind = VALUE_PTR;
  return 1;
}

int GV_SecureMode(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, 0.0); }

// Script arguments: the argument slots of the running call.
int GV_ArgumentCount(CInstance*, int32_t, RValue* out) {
  // The count is what the running call passed, which can be less than the number of slots.
  RValue_Free(out);
  RValue_SetReal(out, double(g_VMState.argument_count));
  return 1;
}

// argument[n]: slots the call did not provide are a fatal error; the slot is
// still read when n names one.
int GV_Argument(CInstance*, int32_t index, RValue* out) {
  // Two limits apply: the count the call provided, tested here, and the fixed number of slots,
  // tested below. With 2 arguments, argument[5] raises the error but still names a slot, while
  // argument[20] raises it and names none, so out stays released.
  if (index < 0 || index >= g_VMState.argument_count) {
    Code_RuntimeError("illegal access of argument, argument is not provided to script", true);
  }
  RValue_Free(out);
  // The bound is tested again because the check above does not return, and an index outside the
  // slots must not reach VM_ArgumentSlot.
  if (index >= 0 && index < kScriptArgumentSlots) RValue_Copy(out, VM_ArgumentSlot(index));
  return 1;
}

// A call whose code stores into its slots holds all 16 of them.
int SV_Argument(CInstance*, int32_t index, const RValue* value) {
  // The index picks the slot here and is used up by that. The store therefore passes
  // ARRAY_INDEX_NO_INDEX, so the value replaces the slot as a whole instead of going into an array
  // held in it. Without a slot the write is dropped and the routine still returns 1.
  RValue* const slot = VM_WritableArgumentSlot(Variable_BuiltinElement(index, kScriptArgumentSlots));
  if (slot != nullptr) RValue_SetIndexed(slot, value, ARRAY_INDEX_NO_INDEX);
  return 1;
}

// argument0 .. argument15: each slot read and written like an ordinary variable.
template <int N>
int GV_ArgumentN(CInstance*, int32_t index, RValue* out) {
  // Here N is the slot and index is the element inside it: argument3[2] has N = 3 and index = 2.
  // In argument[n], by contrast, the index is the slot.
  if (RValue* const slot = VM_WritableArgumentSlot(N)) return RValue_GetArrayElement(out, slot, index);
  // A local copy stands in for the missing slot, so the shared empty argument is not itself handed
  // to a routine that takes a writable pointer.
  RValue empty = g_VMEmptyArgument;
  return RValue_GetArrayElement(out, &empty, index);
}

template <int N>
int SV_ArgumentN(CInstance*, int32_t index, const RValue* value) {
  // The index is passed on, so argument3[2] = v stores into element 2 of slot 3. Without a slot
  // the write is dropped.
  if (RValue* const slot = VM_WritableArgumentSlot(N)) RValue_SetIndexed(slot, value, index);
  return 1;
}

// Input (the input layer's state). Numbers are taken as reals and rounded.
int32_t InputRounded(const RValue* value) { return Real_QuantityRoundToInt32(RValue_AsReal(value)); }

// The position comes from the view-aware window call, and the table gives mouse_x and mouse_y no
// setter, so scripts cannot move the pointer through them.
int GV_MouseX(CInstance*, int32_t, RValue* out) {
  return Variable_GiveReal(out, double(GR_Window_Views_Mouse_Get_X(0)));
}
int GV_MouseY(CInstance*, int32_t, RValue* out) {
  return Variable_GiveReal(out, double(GR_Window_Views_Mouse_Get_Y(0)));
}
int GV_MouseButton(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(IO_GetMouseButton(0))); }
int SV_MouseButton(CInstance*, int32_t, const RValue* value) {
  // The value comes first and the pointer number second. The getter asks with the same 0, and the
  // two should be changed together.
  IO_SetMouseButton(InputRounded(value), 0);
  return 1;
}
int GV_MouseLastButton(CInstance*, int32_t, RValue* out) {
  return Variable_GiveReal(out, double(IO_GetMouseLastButton(0)));
}
int SV_MouseLastButton(CInstance*, int32_t, const RValue* value) {
  IO_SetMouseLastButton(InputRounded(value), 0);
  return 1;
}
int GV_ApplicationSurface(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(g_AppSurface.id)); }

int GV_KeyboardKey(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(IO_GetKeyboardKey())); }
int SV_KeyboardKey(CInstance*, int32_t, const RValue* value) {
  // Rounded and not cut off, so 64.7 stores key 65.
  IO_SetKeyboardKey(InputRounded(value));
  return 1;
}
int GV_KeyboardLastKey(CInstance*, int32_t, RValue* out) { return Variable_GiveReal(out, double(IO_GetLastKey())); }
int SV_KeyboardLastKey(CInstance*, int32_t, const RValue* value) {
  IO_SetLastKey(InputRounded(value));
  return 1;
}
// The last character as a one-character string (empty for character 0).
int GV_KeyboardLastChar(CInstance*, int32_t, RValue* out) {
  int32_t used = 1;
  // Room for the longest UTF-8 sequence, 4 bytes, and a terminator. The zero fill supplies the
  // terminator, since only the character's own bytes need writing.
  char text[5] = {};
  char* end = text;
  // The last character is held as a single UTF-16 unit, so the second unit is given as 0. The
  // count that comes back in used is not needed. A unit of 0xE9 becomes the two bytes C3 A9.
  UTF8_PutChar(&end, UTF16_Decode(IO_GetLastChar(), 0, &used));
  RValue_SetString(out, text);
  return 1;
}
// The first character of the text; no text changes nothing. The last
// character is one UTF-16 unit: one beyond 16 bits, which needs a pair, is
// held as U+FFFD.
int SV_KeyboardLastChar(CInstance*, int32_t, const RValue* value) {
  // A value that is not a string leaves the last character alone, and the write still counts as
  // handled.
  if (RValue_Kind(value) != VALUE_STRING) return 1;
  const char* text = Code_GetArgString(value, 0);
  if (text == nullptr || text[0] == 0) return 1;
  // Two units, because a character beyond 16 bits is written as a pair even though just one unit
  // can be kept.
  uint16_t units[2];
  // The return value is the number of units written. U+00E9 gives 1 and is stored as it is;
  // U+1F600 gives 2, and storing just its first half would leave a lone surrogate.
  IO_SetLastChar(UTF8_GetUTF16(&text, units) == 1 ? units[0] : 0xFFFD);
  return 1;
}
int GV_KeyboardString(CInstance*, int32_t, RValue* out) {
  RValue_SetString(out, IO_GetKeyboardString());
  return 1;
}
int SV_KeyboardString(CInstance*, int32_t, const RValue* value) {
  // Unlike keyboard_lastchar, a value that is not a string is not ignored here: the input layer is
  // called with a null pointer.
  IO_SetKeyboardString(RValue_Kind(value) == VALUE_STRING ? Code_GetArgString(value, 0) : nullptr);
  return 1;
}

// The parts of the current date, local or UTC as the date timezone switch says.
int CurrentDatePart(RValue* out, int (*part)(const struct tm& t)) {
  // Left unset until Date_GetCurrentTime fills it, so part is called only on success and a failure
  // reads as 0. The callers pass lambdas without captures, which is what lets them convert to a
  // plain function pointer; one with a capture would not compile. Each variable asks for the time
  // anew, so two reads in a row can fall on either side of a change of minute or day.
  struct tm now;
  return Variable_GiveReal(out, Date_GetCurrentTime(&now) ? double(part(now)) : 0.0);
}
int GV_CurrentYear(CInstance*, int32_t, RValue* out) {
  // The C library counts years from 1900, so a tm_year of 100 means 2000.
  return CurrentDatePart(out, [](const struct tm& t) { return t.tm_year + 1900; });
}
int GV_CurrentMonth(CInstance*, int32_t, RValue* out) {
  // The C library counts months from 0, so January becomes 1 and December 12.
  return CurrentDatePart(out, [](const struct tm& t) { return t.tm_mon + 1; });
}
int GV_CurrentDay(CInstance*, int32_t, RValue* out) {
  return CurrentDatePart(out, [](const struct tm& t) { return t.tm_mday; });
}
int GV_CurrentWeekday(CInstance*, int32_t, RValue* out) {
  // Passed on as the C library has it, with Sunday as 0 and Saturday as 6, while days of the month
  // and months start at 1.
  return CurrentDatePart(out, [](const struct tm& t) { return t.tm_wday; });
}
int GV_CurrentHour(CInstance*, int32_t, RValue* out) {
  return CurrentDatePart(out, [](const struct tm& t) { return t.tm_hour; });
}
int GV_CurrentMinute(CInstance*, int32_t, RValue* out) {
  return CurrentDatePart(out, [](const struct tm& t) { return t.tm_min; });
}
int GV_CurrentSecond(CInstance*, int32_t, RValue* out) {
  // Can reach 60 in a leap second, as the C library allows.
  return CurrentDatePart(out, [](const struct tm& t) { return t.tm_sec; });
}

// Instance variables, ids 0 to 83 in this order. The variable families put
// their GV_ and SV_ routines in place of GET and SET.
const BuiltinVariableDef kInstanceVariables[] = {
    {"x", GV_X, SV_X},
    {"y", GV_Y, SV_Y},
    {"xprevious", GV_XPrevious, SV_XPrevious},
    {"yprevious", GV_YPrevious, SV_YPrevious},
    {"xstart", GV_XStart, SV_XStart},
    {"ystart", GV_YStart, SV_YStart},
    {"hspeed", GV_HSpeed, SV_HSpeed},
    {"vspeed", GV_VSpeed, SV_VSpeed},
    {"direction", GV_Direction, SV_Direction},
    {"speed", GV_Speed, SV_Speed},
    {"friction", GV_Friction, SV_Friction},
    {"gravity", GV_Gravity, SV_Gravity},
    {"gravity_direction", GV_GravityDirection, SV_GravityDirection},
    {"object_index", GV_ObjectIndex, nullptr},
    {"id", GV_Id, nullptr},
    {"alarm", GV_Alarm, SV_Alarm},
    {"solid", GV_Solid, SV_Solid},
    {"visible", GV_Visible, SV_Visible},
    {"persistent", GV_Persistent, SV_Persistent},
    {"depth", GV_Depth, SV_Depth},
    {"bbox_left", GV_BboxLeft, nullptr},
    {"bbox_right", GV_BboxRight, nullptr},
    {"bbox_top", GV_BboxTop, nullptr},
    {"bbox_bottom", GV_BboxBottom, nullptr},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex},
    {"image_index", GV_ImageIndex, SV_ImageIndex},
    {"image_single", GV_ImageSingle, SV_ImageSingle},
    {"image_number", GV_ImageNumber, nullptr},
    {"sprite_width", GV_SpriteWidth, nullptr},
    {"sprite_height", GV_SpriteHeight, nullptr},
    {"sprite_xoffset", GV_SpriteXOffset, nullptr},
    {"sprite_yoffset", GV_SpriteYOffset, nullptr},
    {"image_xscale", GV_ImageXScale, SV_ImageXScale},
    {"image_yscale", GV_ImageYScale, SV_ImageYScale},
    {"image_angle", GV_ImageAngle, SV_ImageAngle},
    {"image_alpha", GV_ImageAlpha, SV_ImageAlpha},
    {"image_blend", GV_ImageBlend, SV_ImageBlend},
    {"image_speed", GV_ImageSpeed, SV_ImageSpeed},
    {"mask_index", GV_MaskIndex, SV_MaskIndex},
    {"path_index", GV_PathIndex, nullptr},
    {"path_position", GV_PathPosition, SV_PathPosition},
    {"path_positionprevious", GV_PathPositionPrevious, SV_PathPositionPrevious},
    {"path_speed", GV_PathSpeed, SV_PathSpeed},
    {"path_scale", GV_PathScale, SV_PathScale},
    {"path_orientation", GV_PathOrientation, SV_PathOrientation},
    {"path_endaction", GV_PathEndAction, SV_PathEndAction},
    {"timeline_index", GV_TimelineIndex, SV_TimelineIndex},
    {"timeline_position", GV_TimelinePosition, SV_TimelinePosition},
    {"timeline_speed", GV_TimelineSpeed, SV_TimelineSpeed},
    {"timeline_running", GV_TimelineRunning, SV_TimelineRunning},
    {"timeline_loop", GV_TimelineLoop, SV_TimelineLoop},
    {"async_load", GV_AsyncLoad, nullptr},
    {"iap_data", GV_IAPData, nullptr},
    {"phy_rotation", GV_PhyRotation, SV_PhyRotation},
    {"phy_position_x", GV_PhyPositionX, SV_PhyPositionX},
    {"phy_position_y", GV_PhyPositionY, SV_PhyPositionY},
    {"phy_angular_velocity", GV_PhyAngularVelocity, SV_PhyAngularVelocity},
    {"phy_linear_velocity_x", GV_PhyLinearVelocityX, SV_PhyLinearVelocityX},
    {"phy_linear_velocity_y", GV_PhyLinearVelocityY, SV_PhyLinearVelocityY},
    {"phy_speed_x", GV_PhySpeedX, SV_PhySpeedX},
    {"phy_speed_y", GV_PhySpeedY, SV_PhySpeedY},
    {"phy_angular_damping", GV_PhyAngularDamping, SV_PhyAngularDamping},
    {"phy_linear_damping", GV_PhyLinearDamping, SV_PhyLinearDamping},
    {"phy_bullet", GV_PhyBullet, SV_PhyBullet},
    {"phy_fixed_rotation", GV_PhyFixedRotation, SV_PhyFixedRotation},
    {"phy_active", GV_PhyActive, SV_PhyActive},
    {"phy_mass", GV_PhyMass, nullptr},
    {"phy_inertia", GV_PhyInertia, nullptr},
    {"phy_com_x", GV_PhyComX, nullptr},
    {"phy_com_y", GV_PhyComY, nullptr},
    {"phy_speed", GV_PhySpeed, nullptr},
    {"phy_dynamic", GV_PhyDynamic, nullptr},
    {"phy_kinematic", GV_PhyKinematic, nullptr},
    {"phy_sleeping", GV_PhySleeping, nullptr},
    {"phy_position_xprevious", GV_PhyPositionXPrevious, nullptr},
    {"phy_position_yprevious", GV_PhyPositionYPrevious, nullptr},
    {"phy_collision_points", GV_PhyCollisionPoints, nullptr},
    {"phy_collision_x", GV_PhyCollisionX, nullptr},
    {"phy_collision_y", GV_PhyCollisionY, nullptr},
    {"phy_col_normal_x", GV_PhyColNormalX, nullptr},
    {"phy_col_normal_y", GV_PhyColNormalY, nullptr},
    {"display_aa", GV_DisplayAA, nullptr},
    {"delta_time", GV_DeltaTime, nullptr},
    {"webgl_enabled", GV_WebGLEnabled, nullptr},
};
// A row added or lost here would shift the ids of every global variable behind it. The check stops
// the build when the count changes, but it cannot notice two rows that have swapped places.
static_assert(sizeof kInstanceVariables / sizeof kInstanceVariables[0] == 84, "84 instance variables");

// Global variables, ids 84 to 199 in this order.
const BuiltinVariableDef kGlobalVariables[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
    {"argument", GV_Argument, SV_Argument},
    {"argument0", GV_ArgumentN<0>, SV_ArgumentN<0>},
    {"argument1", GV_ArgumentN<1>, SV_ArgumentN<1>},
    {"argument2", GV_ArgumentN<2>, SV_ArgumentN<2>},
    {"argument3", GV_ArgumentN<3>, SV_ArgumentN<3>},
    {"argument4", GV_ArgumentN<4>, SV_ArgumentN<4>},
    {"argument5", GV_ArgumentN<5>, SV_ArgumentN<5>},
    {"argument6", GV_ArgumentN<6>, SV_ArgumentN<6>},
    {"argument7", GV_ArgumentN<7>, SV_ArgumentN<7>},
    {"argument8", GV_ArgumentN<8>, SV_ArgumentN<8>},
    {"argument9", GV_ArgumentN<9>, SV_ArgumentN<9>},
    {"argument10", GV_ArgumentN<10>, SV_ArgumentN<10>},
    {"argument11", GV_ArgumentN<11>, SV_ArgumentN<11>},
    {"argument12", GV_ArgumentN<12>, SV_ArgumentN<12>},
    {"argument13", GV_ArgumentN<13>, SV_ArgumentN<13>},
    {"argument14", GV_ArgumentN<14>, SV_ArgumentN<14>},
    {"argument15", GV_ArgumentN<15>, SV_ArgumentN<15>},
    {"argument_count", GV_ArgumentCount, nullptr},
    {"debug_mode", GV_DebugMode, nullptr},
    {"pointer_invalid", GV_PointerInvalid, nullptr},
    {"pointer_null", GV_PointerNull, nullptr},
    {"undefined", GV_Undefined, nullptr},
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind},
    {"transition_steps", GV_TransitionSteps, SV_TransitionSteps},
    {"score", GV_Score, SV_Score},
    {"lives", GV_Lives, SV_Lives},
    {"health", GV_Health, SV_Health},
    {"game_id", GV_GameId, nullptr},
    {"game_guid", GV_GameGuid, nullptr},
    {"game_display_name", GV_GameDisplayName, nullptr},
    {"game_project_name", GV_GameProjectName, nullptr},
    {"game_save_id", GV_GameSaveId, nullptr},
    {"working_directory", GV_WorkingDirectory, nullptr},
    {"temp_directory", GV_TempDirectory, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", ROOM_FIELD(m_width)},
    {"room_height", ROOM_FIELD(m_height)},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", Variable_GetRoomField<Variable_RoomRecord, &CRoom::m_speed>, SV_RoomSpeed},
    {"room_persistent", ROOM_FIELD(m_persistent)},
    {"background_color", ROOM_COLOUR(m_colour)},
    {"background_showcolor", ROOM_FIELD(m_showColour)},
    {"background_colour", ROOM_COLOUR(m_colour)},
    {"background_showcolour", ROOM_FIELD(m_showColour)},
    {"background_visible", LAYER_FIELD(visible)},
    {"background_foreground", LAYER_FIELD(foreground)},
    {"background_index", LAYER_FIELD(index)},
    {"background_x", LAYER_FIELD(x)},
    {"background_y", LAYER_FIELD(y)},
    {"background_width", GV_BackgroundWidth, nullptr},
    {"background_height", GV_BackgroundHeight, nullptr},
    {"background_htiled", LAYER_FIELD(htiled)},
    {"background_vtiled", LAYER_FIELD(vtiled)},
    {"background_xscale", LAYER_FIELD(xscale)},
    {"background_yscale", LAYER_FIELD(yscale)},
    {"background_hspeed", LAYER_FIELD(hspeed)},
    {"background_vspeed", LAYER_FIELD(vspeed)},
    {"background_blend", LAYER_COLOUR(blend)},
    {"background_alpha", LAYER_FIELD(alpha)},
    {"view_enabled", ROOM_FIELD(m_viewsEnabled)},
    {"view_current", GV_ViewCurrent, nullptr},
    {"view_visible", VIEW_FIELD(visible)},
    {"view_xview", VIEW_FIELD(xview)},
    {"view_yview", VIEW_FIELD(yview)},
    {"view_wview", VIEW_FIELD(wview)},
    {"view_hview", VIEW_FIELD(hview)},
    {"view_xport", VIEW_FIELD(xport)},
    {"view_yport", VIEW_FIELD(yport)},
    {"view_wport", VIEW_FIELD(wport)},
    {"view_hport", VIEW_FIELD(hport)},
    {"view_angle", VIEW_FIELD(angle)},
    {"view_hborder", VIEW_FIELD(hborder)},
    {"view_vborder", VIEW_FIELD(vborder)},
    {"view_hspeed", VIEW_FIELD(hspeed)},
    {"view_vspeed", VIEW_FIELD(vspeed)},
    {"view_object", VIEW_FIELD(object)},
    {"view_surface_id", VIEW_FIELD(surfaceId)},
    {"mouse_x", GV_MouseX, nullptr},
    {"mouse_y", GV_MouseY, nullptr},
    {"mouse_button", GV_MouseButton, SV_MouseButton},
    {"mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey},
    {"keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey},
    {"keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
    {"cursor_sprite", GV_CursorSprite, SV_CursorSprite},
    {"show_score", GV_ShowScore, SV_ShowScore},
    {"show_lives", GV_ShowLives, SV_ShowLives},
    {"show_health", GV_ShowHealth, SV_ShowHealth},
    {"caption_score", GV_CaptionScore, SV_CaptionScore},
    {"caption_lives", GV_CaptionLives, SV_CaptionLives},
    {"caption_health", GV_CaptionHealth, SV_CaptionHealth},
    {"fps", GV_Fps, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"current_time", GV_CurrentTime, nullptr},
    {"current_year", GV_CurrentYear, nullptr},
    {"current_month", GV_CurrentMonth, nullptr},
    {"current_day", GV_CurrentDay, nullptr},
    {"current_weekday", GV_CurrentWeekday, nullptr},
    {"current_hour", GV_CurrentHour, nullptr},
    {"current_minute", GV_CurrentMinute, nullptr},
    {"current_second", GV_CurrentSecond, nullptr},
    {"event_type", GV_EventType, nullptr},
    {"event_number", GV_EventNumber, nullptr},
    {"event_object", GV_EventObject, nullptr},
    {"event_action", GV_EventAction, nullptr},
    {"secure_mode", GV_SecureMode, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GV_ErrorLast, SV_ErrorLast},
    {"application_surface", GV_ApplicationSurface, nullptr},
};
// With the 84 instance variables this fills ids 0 to 199, and the OS variables follow. As above,
// the count is guarded but not the order of the rows.
static_assert(sizeof kGlobalVariables / sizeof kGlobalVariables[0] == 116, "116 global variables");

void RegisterAll(const BuiltinVariableDef* defs, size_t count) {
  // Rows go in strictly from first to last, as the ids follow the order of these calls.
  for (size_t i = 0; i < count; ++i) Variable_AddBuiltin(defs[i].name, defs[i].getter, defs[i].setter);
}

}  // namespace

void Variable_InitBuiltins() {
  // Clears the table first, so that a repeated call starts again from id 0 and does not add the
  // same names behind the old ones.
  Variable_FreeBuiltins();
  // Has to run before the globals: they are numbered from 84, which holds only once the 84
  // instance variables are in.
  Variable_InitInstanceBuiltins();
  Variable_InitGlobalBuiltins();
}

void Variable_InitInstanceBuiltins() {
  // Must be done before the loop below, which finds x and y by name in the filled table.
  RegisterAll(kInstanceVariables, sizeof kInstanceVariables / sizeof kInstanceVariables[0]);
  // GV_X/SV_X and GV_Y/SV_Y only read and store the position.
  struct Coordinate {
    // Ties a variable's name to the offset of its own member in CInstance and to that of the other
    // coordinate.
    const char* name;
    size_t field, otherField;
  };
  // The two rows mirror each other: the other field of x is y, and the other field of y is x.
  static const Coordinate kPlain[] = {{"x", offsetof(CInstance, m_x), offsetof(CInstance, m_y)},
                                      {"y", offsetof(CInstance, m_y), offsetof(CInstance, m_x)}};
  // The offsets are narrowed to uint16_t below, where 70000 would silently become 4464. Bounding
  // the size of the whole class covers m_bboxDirty as well, which has no check of its own. The
  // position may not sit at offset 0 either, so a field of 0 cannot stand for a real coordinate.
  static_assert(sizeof(CInstance) <= UINT16_MAX && offsetof(CInstance, m_x) != 0 && offsetof(CInstance, m_y) != 0,
                "the position's offsets fit a builtin's fields");
  for (const Coordinate& c : kPlain) {
    // Found by name and not by a fixed id, so this keeps working if the rows move. A name that is
    // not registered is skipped.
    const int32_t id = Variable_FindBuiltin(c.name);
    if (id < 0) continue;
    // A reference, so the changes below land in the table itself and not in a copy.
    BuiltinVariable& entry = Builtin_Variable_Table.entries[id];
    // Marks the entry as a bare field of the instance and describes it by offsets. This holds only
    // while GV_X, SV_X, GV_Y and SV_Y do nothing beyond reading and storing the position; if one
    // of them gains another effect, the mark has to go.
    entry.plain = 1;
    entry.field = uint16_t(c.field);
    entry.otherField = uint16_t(c.otherField);
    // A changed position makes the stored bounding box out of date. The flag's offset is recorded
    // with the coordinate so that a direct store can mark the box dirty, which the bbox_ getters
    // depend on.
    entry.dirtyField = uint16_t(offsetof(CInstance, m_bboxDirty));
  }
}

void Variable_InitGlobalBuiltins() {
  // Expects the instance variables to be registered already and does not clear the table itself.
  RegisterAll(kGlobalVariables, sizeof kGlobalVariables / sizeof kGlobalVariables[0]);
  // Comes last, so the OS variables take the ids after the global table and leave the numbering of
  // both arrays untouched.
  InitOSVariables();
}
