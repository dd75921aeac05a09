/*
 * Builds the table through which built-in variables are found by name and reached by number, and
 * holds the routines for script arguments and a few fixed values. Variable_InitBuiltins empties
 * the table, then registers the instance list, the global list and whatever the optional hook
 * adds. A variable's id is simply its position in the table, so the order of registration decides
 * every id. The table owns copies of the names, which stay valid until Variable_FreeBuiltins
 * releases them.
 */
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/VMState.h"
#include "Platform/MemoryManager.h"

// Indexed by variable id. Entries from Builtin_Variable_Count upwards are unused, and each name in
// the table is a copy the table must free.
BuiltinVariable Builtin_Variable_Table[kBuiltinVariableMax];
// Number of entries in use and also the id the next registered variable gets.
int32_t Builtin_Variable_Count = 0;
// Called at the end of Variable_InitGlobalBuiltins when set, so it must be assigned before that.
// After the two lists the count is 84 + 116, so variables it registers start at id 200.
VariableInitRoutine g_pInitOSVariables = nullptr;

namespace {

// One row of the lists below. A null setter marks the variable as read-only; the row's position in
// its list fixes its id.
struct BuiltinVariableDef {
  const char* name;
  TGetVarRoutine getter;
  TSetVarRoutine setter;
};

// Stands in a row as a getter that can be called but answers 0 and leaves the output as it was.
constexpr TGetVarRoutine GET = Variable_GetUnavailable;
// Not the same as a null setter: a row with SET still registers as settable, although the call
// stores nothing and answers 0.
constexpr TSetVarRoutine SET = Variable_SetUnavailable;

// Special values: each releases what out held before it fills it.
int GV_Undefined(CInstance*, int32_t, RValue* out) {
  // Nothing is filled in afterwards; the state RValue_Free leaves is the answer.
  RValue_Free(out);
  return 1;
}

int GV_PointerNull(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  out->ptr = nullptr;
  out->kind = VALUE_PTR;
  return 1;
}

int GV_PointerInvalid(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  // An address with all bits set, which keeps it distinct from the null that pointer_null gives.
  out->ptr = reinterpret_cast<void*>(intptr_t(-1));
  out->kind = VALUE_PTR;
  return 1;
}

int GV_SecureMode(CInstance*, int32_t, RValue* out) {
  // A constant answer; its row has no setter, so a script cannot change it.
  RValue_SetReal(out, 0.0);
  return 1;
}

// Script arguments: the 16 global argument slots of the running call.
int GV_ArgumentCount(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  // Takes the count of the running call, the same number GV_Argument tests its index against.
  RValue_SetReal(out, double(g_VMState.argument_count));
  return 1;
}

// argument[n]: slots the call did not provide are a fatal error; the slot is
// still read when n names one.
int GV_Argument(CInstance*, int32_t index, RValue* out) {
  // With two arguments given, indexes 0 and 1 pass while 2 and -1 raise the error.
  if (index < 0 || index >= g_VMState.argument_count) {
    Code_RuntimeError("illegal access of argument, argument is not provided to script", true);
  }
  RValue_Free(out);
  // This second test is against the size of the slot array, not the argument count. It keeps the
  // read inside the array even when the error call above returns, and an index outside the slots
  // leaves out as RValue_Free left it.
  if (index >= 0 && index < kScriptArgumentSlots) RValue_Copy(out, &ScriptArgumentSlots[index]);
  return 1;
}

// Unlike the getter, writing does not look at argument_count, so a slot the call did not fill can
// be assigned without an error. The index is used up in choosing the slot, which is why the store
// itself is made with ARRAY_INDEX_NO_INDEX.
int SV_Argument(CInstance*, int32_t index, const RValue* value) {
  RValue_SetIndexed(&ScriptArgumentSlots[Variable_BuiltinElement(index, kScriptArgumentSlots)], value,
                    ARRAY_INDEX_NO_INDEX);
  return 1;
}

// argument0 .. argument15: each slot read and written like an ordinary variable.
template <int N>
int GV_ArgumentN(CInstance*, int32_t index, RValue* out) {
  // The slot is fixed by N, so index is free to name an element inside the argument: argument2[5]
  // reads element 5 of slot 2. The result of the element read is passed on, so a failed read is
  // not reported as a success.
  return RValue_GetArrayElement(out, &ScriptArgumentSlots[N], index);
}

template <int N>
int SV_ArgumentN(CInstance*, int32_t index, const RValue* value) {
  // Index goes through to the store as an element number, where SV_Argument uses it to pick the
  // slot.
  RValue_SetIndexed(&ScriptArgumentSlots[N], value, index);
  return 1;
}

// Instance variables, ids 0 to 83 in this order. The variable families put
// their GV_ and SV_ routines in place of GET and SET.
const BuiltinVariableDef kInstanceVariables[] = {
    {"x", GET, SET},
    {"y", GET, SET},
    {"xprevious", GET, SET},
    {"yprevious", GET, SET},
    {"xstart", GET, SET},
    {"ystart", GET, SET},
    {"hspeed", GET, SET},
    {"vspeed", GET, SET},
    {"direction", GET, SET},
    {"speed", GET, SET},
    {"friction", GET, SET},
    {"gravity", GET, SET},
    {"gravity_direction", GET, SET},
    {"object_index", GET, nullptr},
    {"id", GET, nullptr},
    {"alarm", GET, SET},
    {"solid", GET, SET},
    {"visible", GET, SET},
    {"persistent", GET, SET},
    {"depth", GET, SET},
    {"bbox_left", GET, nullptr},
    {"bbox_right", GET, nullptr},
    {"bbox_top", GET, nullptr},
    {"bbox_bottom", GET, nullptr},
    {"sprite_index", GET, SET},
    {"image_index", GET, SET},
    {"image_single", GET, SET},
    {"image_number", GET, nullptr},
    {"sprite_width", GET, nullptr},
    {"sprite_height", GET, nullptr},
    {"sprite_xoffset", GET, nullptr},
    {"sprite_yoffset", GET, nullptr},
    {"image_xscale", GET, SET},
    {"image_yscale", GET, SET},
    {"image_angle", GET, SET},
    {"image_alpha", GET, SET},
    {"image_blend", GET, SET},
    {"image_speed", GET, SET},
    {"mask_index", GET, SET},
    {"path_index", GET, nullptr},
    {"path_position", GET, SET},
    {"path_positionprevious", GET, SET},
    {"path_speed", GET, SET},
    {"path_scale", GET, SET},
    {"path_orientation", GET, SET},
    {"path_endaction", GET, SET},
    {"timeline_index", GET, SET},
    {"timeline_position", GET, SET},
    {"timeline_speed", GET, SET},
    {"timeline_running", GET, SET},
    {"timeline_loop", GET, SET},
    {"async_load", GET, nullptr},
    {"iap_data", GET, nullptr},
    {"phy_rotation", GET, SET},
    {"phy_position_x", GET, SET},
    {"phy_position_y", GET, SET},
    {"phy_angular_velocity", GET, SET},
    {"phy_linear_velocity_x", GET, SET},
    {"phy_linear_velocity_y", GET, SET},
    {"phy_speed_x", GET, SET},
    {"phy_speed_y", GET, SET},
    {"phy_angular_damping", GET, SET},
    {"phy_linear_damping", GET, SET},
    {"phy_bullet", GET, SET},
    {"phy_fixed_rotation", GET, SET},
    {"phy_active", GET, SET},
    {"phy_mass", GET, nullptr},
    {"phy_inertia", GET, nullptr},
    {"phy_com_x", GET, nullptr},
    {"phy_com_y", GET, nullptr},
    {"phy_speed", GET, nullptr},
    {"phy_dynamic", GET, nullptr},
    {"phy_kinematic", GET, nullptr},
    {"phy_sleeping", GET, nullptr},
    {"phy_position_xprevious", GET, nullptr},
    {"phy_position_yprevious", GET, nullptr},
    {"phy_collision_points", GET, nullptr},
    {"phy_collision_x", GET, nullptr},
    {"phy_collision_y", GET, nullptr},
    {"phy_col_normal_x", GET, nullptr},
    {"phy_col_normal_y", GET, nullptr},
    {"display_aa", GET, nullptr},
    {"delta_time", GET, nullptr},
    {"webgl_enabled", GET, nullptr},
};
// Ids follow from position: x is 0, object_index 13, alarm 15 and webgl_enabled 83. The check
// catches a row added or dropped, which would also shift every global id, but not two rows that
// changed places.
static_assert(sizeof kInstanceVariables / sizeof kInstanceVariables[0] == 84, "84 instance variables");

// Global variables, ids 84 to 199 in this order.
const BuiltinVariableDef kGlobalVariables[] = {
    {"argument_relative", GET, nullptr},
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
    {"debug_mode", GET, nullptr},
    {"pointer_invalid", GV_PointerInvalid, nullptr},
    {"pointer_null", GV_PointerNull, nullptr},
    {"undefined", GV_Undefined, nullptr},
    {"room", GET, SET},
    {"room_first", GET, nullptr},
    {"room_last", GET, nullptr},
    {"transition_kind", GET, SET},
    {"transition_steps", GET, SET},
    {"score", GET, SET},
    {"lives", GET, SET},
    {"health", GET, SET},
    {"game_id", GET, nullptr},
    {"game_guid", GET, nullptr},
    {"game_display_name", GET, nullptr},
    {"game_project_name", GET, nullptr},
    {"game_save_id", GET, nullptr},
    {"working_directory", GET, nullptr},
    {"temp_directory", GET, nullptr},
    {"program_directory", GET, nullptr},
    {"instance_count", GET, nullptr},
    {"instance_id", GET, nullptr},
    {"room_width", GET, SET},
    {"room_height", GET, SET},
    {"room_caption", GET, SET},
    {"room_speed", GET, SET},
    {"room_persistent", GET, SET},
    {"background_color", GET, SET},
    {"background_showcolor", GET, SET},
    {"background_colour", GET, SET},
    {"background_showcolour", GET, SET},
    {"background_visible", GET, SET},
    {"background_foreground", GET, SET},
    {"background_index", GET, SET},
    {"background_x", GET, SET},
    {"background_y", GET, SET},
    {"background_width", GET, nullptr},
    {"background_height", GET, nullptr},
    {"background_htiled", GET, SET},
    {"background_vtiled", GET, SET},
    {"background_xscale", GET, SET},
    {"background_yscale", GET, SET},
    {"background_hspeed", GET, SET},
    {"background_vspeed", GET, SET},
    {"background_blend", GET, SET},
    {"background_alpha", GET, SET},
    {"view_enabled", GET, SET},
    {"view_current", GET, nullptr},
    {"view_visible", GET, SET},
    {"view_xview", GET, SET},
    {"view_yview", GET, SET},
    {"view_wview", GET, SET},
    {"view_hview", GET, SET},
    {"view_xport", GET, SET},
    {"view_yport", GET, SET},
    {"view_wport", GET, SET},
    {"view_hport", GET, SET},
    {"view_angle", GET, SET},
    {"view_hborder", GET, SET},
    {"view_vborder", GET, SET},
    {"view_hspeed", GET, SET},
    {"view_vspeed", GET, SET},
    {"view_object", GET, SET},
    {"view_surface_id", GET, SET},
    {"mouse_x", GET, nullptr},
    {"mouse_y", GET, nullptr},
    {"mouse_button", GET, SET},
    {"mouse_lastbutton", GET, SET},
    {"keyboard_key", GET, SET},
    {"keyboard_lastkey", GET, SET},
    {"keyboard_lastchar", GET, SET},
    {"keyboard_string", GET, SET},
    {"cursor_sprite", GET, SET},
    {"show_score", GET, SET},
    {"show_lives", GET, SET},
    {"show_health", GET, SET},
    {"caption_score", GET, SET},
    {"caption_lives", GET, SET},
    {"caption_health", GET, SET},
    {"fps", GET, nullptr},
    {"fps_real", GET, nullptr},
    {"current_time", GET, nullptr},
    {"current_year", GET, nullptr},
    {"current_month", GET, nullptr},
    {"current_day", GET, nullptr},
    {"current_weekday", GET, nullptr},
    {"current_hour", GET, nullptr},
    {"current_minute", GET, nullptr},
    {"current_second", GET, nullptr},
    {"event_type", GET, nullptr},
    {"event_number", GET, nullptr},
    {"event_object", GET, nullptr},
    {"event_action", GET, nullptr},
    {"secure_mode", GV_SecureMode, nullptr},
    {"error_occurred", GET, SET},
    {"error_last", GET, SET},
    {"application_surface", GET, nullptr},
};
// Ids here are 84 plus the position: argument_relative is 84, argument 85, argument0 to argument15
// are 86 to 101, and application_surface is 199. A swap of rows passes this check and still
// changes ids.
static_assert(sizeof kGlobalVariables / sizeof kGlobalVariables[0] == 116, "116 global variables");

// Adds the rows strictly in order, so row i receives the count at entry plus i, as long as the
// table has room.
void RegisterAll(const BuiltinVariableDef* defs, size_t count) {
  for (size_t i = 0; i < count; ++i) Variable_AddBuiltin(defs[i].name, defs[i].getter, defs[i].setter);
}

}  // namespace

// Returns 0 where a getter that filled its output returns 1; out is neither freed nor written.
int Variable_GetUnavailable(CInstance*, int32_t, RValue*) { return 0; }
// Drops the value and returns 0, where a setter that stored it returns 1.
int Variable_SetUnavailable(CInstance*, int32_t, const RValue*) { return 0; }

// Appends one variable. The new id is not returned; it equals the count before the call. Duplicate
// names are accepted, and Variable_FindBuiltin then finds the one added first.
void Variable_AddBuiltin(const char* name, TGetVarRoutine getter, TSetVarRoutine setter) {
  // Must come before the entry's address is used, or a full table would be written past its end.
  // The refused variable takes no id, and the caller learns of it only through the console
  // message.
  if (Builtin_Variable_Count >= kBuiltinVariableMax) {
    Console_PrintMessage("INTERNAL ERROR: Adding too many variables");
    return;
  }
  BuiltinVariable* const entry = &Builtin_Variable_Table[Builtin_Variable_Count];
  MemoryManager::Free(entry->name);
  // The table keeps its own copy, so the caller's text need not outlive the call. A null name is
  // kept as null and can be reached by id only.
  entry->name = name != nullptr ? MemoryManager_StrDup(name, __FILE__, __LINE__) : nullptr;
  entry->getter = getter;
  entry->setter = setter;
  // Says only that a setter exists. It is 1 for Variable_SetUnavailable too, so the setter's
  // return value still matters.
  entry->canSet = setter != nullptr ? 1 : 0;
  ++Builtin_Variable_Count;
}

// A linear, case-sensitive search that returns the id or -1. With the standard lists, "id" gives
// 14 and "ID" gives -1.
int32_t Variable_FindBuiltin(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < Builtin_Variable_Count; ++i) {
    const char* const entryName = Builtin_Variable_Table[i].name;
    // Entries registered without a name are stepped over, since strcmp must not be given null.
    if (entryName != nullptr && std::strcmp(entryName, name) == 0) return i;
  }
  return -1;
}

// The pointer belongs to the table: do not free it or keep it across Variable_FreeBuiltins. It can
// be null for a variable added without a name, while an id out of range gives the fixed text.
const char* Variable_GetBuiltinName(int32_t index) {
  if (index < 0 || index >= Builtin_Variable_Count) return "<unknown built-in variable>";
  return Builtin_Variable_Table[index].name;
}

void Variable_FreeBuiltins() {
  // Covers the full array, not just the entries in use, so no leftover name depends on the count
  // being right.
  for (BuiltinVariable& entry : Builtin_Variable_Table) {
    MemoryManager::Free(entry.name);
    // Clearing the entry matters because Variable_AddBuiltin frees the name it finds there; a
    // stale pointer would be freed twice.
    entry = BuiltinVariable{};
  }
  Builtin_Variable_Count = 0;
}

// Instance variables must go first to get ids 0 to 83; the other way round, every id in both lists
// would change. Emptying the table beforehand lets this run again and hand out the same ids.
void Variable_InitBuiltins() {
  Variable_FreeBuiltins();
  Variable_InitInstanceBuiltins();
  Variable_InitGlobalBuiltins();
}

// Appends at the current count, so the ids are right only when the table is empty.
void Variable_InitInstanceBuiltins() {
  RegisterAll(kInstanceVariables, sizeof kInstanceVariables / sizeof kInstanceVariables[0]);
}

// Expects the 84 instance variables to be in the table already; called on an empty one, it would
// put argument_relative at id 0.
void Variable_InitGlobalBuiltins() {
  RegisterAll(kGlobalVariables, sizeof kGlobalVariables / sizeof kGlobalVariables[0]);
  // Runs last so that variables added by the hook cannot move the fixed ids before them.
  if (g_pInitOSVariables != nullptr) g_pInitOSVariables();
}
