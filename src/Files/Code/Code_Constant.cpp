/*
 * Turns names into values through one growing table, which Code_Constant_Init fills with the
 * builtin rows and Code_Constant_Prepare extends with the game's own constants. The value text of
 * a game constant goes through the compiler front end and has to fold to a single value, or it
 * counts as 0. Init has to run before Prepare if a game constant is to win over a builtin one of
 * the same name, because the later entry is found first. Code_Constant_Lookup asks the resource
 * finders before it searches the table.
 */
#include "Files/Code/Code_Constant.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Option/Option_Main.h"
#include "Memory/MemoryManager.h"

// pNames[i] and pValues[i] belong to the same entry, so both blocks must be resized together and
// hold at least count entries.
ConstantTable g_ConstantTable = {nullptr, nullptr, 0};
// All finders start empty, so until they are installed a lookup sees only the constant table.
ConstantResourceFinders g_ConstantResourceFinders = {};

namespace {

// Plain ASCII ranges keep the answer independent of the locale; a byte of a UTF-8 letter outside
// ASCII is refused.
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// The value of a game constant's value text: the text compiled as an
// expression, which must fold to one constant. Anything else keeps the real 0
// and is reported (false). The error state of code compiled elsewhere is left
// as it was.
bool EvaluateValueText(const char* name, const char* text, RValue* out) {
  // Set before anything can fail, so that a null text or a failed compile leaves a defined real 0.
  // A null text counts as a constant and gives true without a message.
  RValue_SetReal(out, 0.0);
  if (text == nullptr) return true;

  // Code_CompileError frees the text in pLastCodeError before it stores a new one. Setting the
  // field to null keeps the saved text alive while this expression compiles.
  const uint8_t savedFlag = g_ErrorState.codeError;
  char* const savedText = g_ErrorState.pLastCodeError;
  g_ErrorState.pLastCodeError = nullptr;

  CCode code;
  code.InitFromText(text, 1);
  // Success of the front end is not enough: an expression can compile without folding to one
  // value. The kind becomes eCODE_CONSTANT only when the root itself is a constant node.
  const bool folded = Code_Compile_FrontEnd(&code) != 0 && code.m_kind == eCODE_CONSTANT;
  if (folded) {
    // The caller gets its own copy, because code is local to this function.
    RValue_Copy(out, &code.m_constant);
  } else {
    DebugConsole->Output("Tessarine: Constant %s: the value %s is not a constant expression; 0 is used\n", name,
                         text);
  }
  // The tree is released on failure too, since the front end attaches its root before parsing.
  // This does not touch the result: m_constant was copied from the root node, and out from
  // m_constant.
  Code_Compile_FreeTree(&code);

  // First the error text left by this compile is freed, then the saved one is put back. The flag
  // has to return as well, because Code_CompileError drops any error that arrives while it is set.
  MemoryManager::Free(g_ErrorState.pLastCodeError);
  g_ErrorState.pLastCodeError = savedText;
  g_ErrorState.codeError = savedFlag;
  return folded;
}

}  // namespace

// The value must not point into the table itself, for example at a result of Code_Constant_Find:
// both blocks are resized before the value is read, and a resize may move them. For the same
// reason, pointers that Code_Constant_Find gave out earlier must not be used after an addition.
void Code_Constant_Add(const char* name, const RValue* value) {
  const int32_t count = g_ConstantTable.count;
  // With 3 entries stored, both blocks grow to 4 and the new entry takes index 3, the old count.
  MemoryManager::Resize(&g_ConstantTable.pNames, uint32_t(count + 1) * sizeof(char*), __FILE__, __LINE__);
  MemoryManager::Resize(&g_ConstantTable.pValues, uint32_t(count + 1) * sizeof(RValue), __FILE__, __LINE__);
  g_ConstantTable.pNames[count] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  // The new slot is given a defined empty value before the copy, so nothing depends on the bytes
  // the grown block happens to hold.
  RValue* slot = &g_ConstantTable.pValues[count];
  *slot = RValue{};
  RValue_Copy(slot, value);
  // The count goes up last, once name and value are both in place, so that a search never meets a
  // half-filled entry.
  g_ConstantTable.count = count + 1;
}

// With the names A, B, C and first 5, the entries are A = 5, B = 6 and C = 7. The names are added
// one by one, so the last one is the newest.
void Code_Constant_AddRange(std::initializer_list<const char*> names, double first) {
  double value = first;
  for (const char* name : names) {
    Code_Constant_AddReal(name, value);
    value += 1.0;
  }
}

void Code_Constant_AddReal(const char* name, double value) {
  RValue v{};
  RValue_SetReal(&v, value);
  Code_Constant_Add(name, &v);
}

// Ignores letter case, unlike Code_Constant_Lookup: "C_RED" finds c_red here but matches no entry
// there. Resources are not consulted. The result belongs to the table and must not be freed by the
// caller.
const RValue* Code_Constant_Find(const char* name) {
  if (name == nullptr) return nullptr;
  // If the same name stands at index 3 and at index 40, the walk down from the end meets index 40
  // first. Entries with a null name are passed over.
  for (int32_t i = g_ConstantTable.count - 1; i >= 0; --i) {
    const char* entry = g_ConstantTable.pNames[i];
    if (entry != nullptr && strcasecmp(entry, name) == 0) return &g_ConstantTable.pValues[i];
  }
  return nullptr;
}

// When several kinds of resource share a name, the earlier table wins: an object and a sprite both
// called "door" give 0 and the object's index. The result is not one of the asset_ constants; a
// room gives 9 here, while asset_room is 3.
int Code_Constant_FindResource(const char* name, int32_t* index) {
  *index = -1;
  if (name == nullptr) return -1;
  const ConstantResourceFinders& f = g_ConstantResourceFinders;
  // The position in this list is the return value, so reordering or inserting a finder changes
  // what callers receive.
  const ConstantResourceFind finders[] = {f.objectFind, f.spriteFind, f.soundFind,    f.audioFind, f.backgroundFind,
                                          f.pathFind,   f.fontFind,   f.timeLineFind, f.scriptFind, f.roomFind};
  for (int table = 0; table < int(sizeof finders / sizeof finders[0]); ++table) {
    // An empty finder is skipped but still takes up its position, so the numbers of the later
    // tables do not shift.
    if (finders[table] == nullptr) continue;
    const int32_t found = finders[table](name);
    // Index 0 is a valid resource; only a negative index means that the table has no such name.
    if (found >= 0) {
      *index = found;
      return table;
    }
  }
  return -1;
}

// The result does not tell a resource from a constant, as both give 1. Callers that need the
// difference have to use Code_Constant_FindResource.
int Code_Constant_Lookup(const char* name, RValue* out) {
  RValue_SetReal(out, 0.0);
  if (name == nullptr) return 0;
  int32_t index = -1;
  // A resource hides a constant of the same name: with a sprite called c_red at index 7, the
  // result is 7 and not 255.
  if (Code_Constant_FindResource(name, &index) >= 0) {
    RValue_SetReal(out, double(index));
    return 1;
  }
  for (int32_t i = g_ConstantTable.count - 1; i >= 0; --i) {
    const char* entry = g_ConstantTable.pNames[i];
    // The comparison is exact, so an entry that differs only in letter case is passed over and an
    // older exact match can still be found.
    if (entry != nullptr && std::strcmp(entry, name) == 0) {
      RValue_Copy(out, &g_ConstantTable.pValues[i]);
      return 1;
    }
  }
  return 0;
}

// Only a bad name makes this return 0. A value text that is no constant expression still adds the
// constant, as 0, and returns 1; the caller learns of it through folded. After a refused name,
// *folded is left unchanged.
int Code_Constant_AddChecked(const char* name, const char* valueText, bool* folded) {
  // A null name is handled as an empty one, which the length test below refuses.
  const char* start = name != nullptr ? name : "";
  const char* end = start + std::strlen(start);
  while (start < end && static_cast<unsigned char>(*start) < '!') ++start;
  while (end > start && static_cast<unsigned char>(end[-1]) < '!') --end;

  // For "  lives" followed by a line feed, start moves on by 2 and end back by 1, which leaves
  // length 5 and the name "lives". The trimming compares unsigned bytes, so bytes from 128 up are
  // kept and then fail the name check instead of vanishing.
  const uint32_t length = uint32_t(end - start);
  const MemoryBlock<char[]> trimmed(MemoryManager_StrNDup(start, length, __FILE__, __LINE__));

  // The length is tested first, so a name made up only of blanks is refused without reading its
  // first character.
  bool valid = length > 0 && IsNameStart(trimmed[0]);
  for (uint32_t i = 1; valid && i < length; ++i) valid = IsNameChar(trimmed[i]);
  if (!valid) {
    const char* const prefix = "Constant name ";
    const char* const suffix = "  is not valid.";
    // The name can be of any length, so the buffer is measured: for "2x" it is 14 + 2 + 15 and 1
    // for the terminator, 32 bytes.
    const uint32_t size = uint32_t(std::strlen(prefix) + length + std::strlen(suffix) + 1);
    const MemoryBlock<char[]> message(static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, MemoryFill::Uninitialised)));
    std::snprintf(message.get(), size, "%s%s%s", prefix, trimmed.get(), suffix);
    Console_PrintMessage(message.get());
    return 0;
  }

  RValue value{};
  // The value is evaluated before the constant is added, so the constant's own entry is not yet in
  // the table while its text compiles.
  const bool constant = EvaluateValueText(trimmed.get(), valueText, &value);
  if (folded != nullptr) *folded = constant;
  Code_Constant_Add(trimmed.get(), &value);
  // The table holds its own copy by now, so the local value is released here.
  RValue_Free(&value);
  return 1;
}

// Constants added before a refused one stay in the table: if the third of five has a bad name, the
// first two remain and the result is 0. With no constants at all the result is 1.
int Code_Constant_Prepare() {
  for (int32_t i = 0; i < g_GameOptions.constantCount; ++i) {
    // A missing name array gives null names, so the first constant is refused. A missing value
    // array only makes each constant 0.
    const char* name = g_GameOptions.pConstantNames != nullptr ? g_GameOptions.pConstantNames[i] : nullptr;
    const char* value = g_GameOptions.pConstantValues != nullptr ? g_GameOptions.pConstantValues[i] : nullptr;
    if (Code_Constant_AddChecked(name, value) == 0) return 0;
  }
  return 1;
}

// After this, pointers from Code_Constant_Find are no longer valid.
void Code_Constant_Free() {
  for (int32_t i = 0; i < g_ConstantTable.count; ++i) {
    MemoryManager::Free(g_ConstantTable.pNames[i]);
    RValue_Free(&g_ConstantTable.pValues[i]);
  }
  MemoryManager::Free(g_ConstantTable.pNames);
  MemoryManager::Free(g_ConstantTable.pValues);
  // Back to the state at program start, from which Code_Constant_Add can build the table anew.
  g_ConstantTable = {nullptr, nullptr, 0};
}

namespace {

// The builtin constants, in the order they are added (the platform kinds
// last); every search runs from the newest entry down.
struct ConstantRow {
  const char* name;
  // Held as a double because each row is stored as a real; the whole numbers in the rows are exact
  // in that type.
  double value;
};
// Different names may share a value, as fa_left and fa_top are both 0, so a value cannot be turned
// back into one name. A name repeated in a later row would hide the earlier one. Rows need not be
// in order of value: phy_joint_angle (8) stands before phy_joint_motor_speed (7).
const ConstantRow kBuiltinConstants[] = {
    {"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7}, {"true", 1}, {"false", 0},
    // pi as the single-precision value held in a double.
    {"pi", 3.1415927410125732},
    {"pr_pointlist", 1}, {"pr_linelist", 2}, {"pr_linestrip", 3}, {"pr_trianglelist", 4}, {"pr_trianglestrip", 5},
    {"pr_trianglefan", 6},

    {"c_aqua", 16776960}, {"c_black", 0}, {"c_blue", 16711680}, {"c_dkgray", 4210752}, {"c_fuchsia", 16711935},
    {"c_gray", 8421504}, {"c_green", 32768}, {"c_lime", 65280}, {"c_ltgray", 12632256}, {"c_maroon", 128},
    {"c_navy", 8388608}, {"c_olive", 32896}, {"c_purple", 8388736}, {"c_red", 255}, {"c_silver", 12632256},
    {"c_teal", 8421376}, {"c_white", 16777215}, {"c_yellow", 65535}, {"c_orange", 4235519},

    {"bm_normal", 0}, {"bm_add", 1}, {"bm_max", 2}, {"bm_subtract", 3},
    {"bm_zero", 1}, {"bm_one", 2}, {"bm_src_color", 3},
    {"bm_src_colour", 3}, {"bm_inv_src_color", 4},
    {"bm_inv_src_colour", 4}, {"bm_src_alpha", 5}, {"bm_inv_src_alpha", 6}, {"bm_dest_alpha", 7},
    {"bm_inv_dest_alpha", 8}, {"bm_dest_color", 9},
    {"bm_dest_colour", 9}, {"bm_inv_dest_colour", 10}, {"bm_src_alpha_sat", 11},

    {"se_none", 0}, {"se_chorus", 1}, {"se_echo", 2},
    {"se_flanger", 4}, {"se_gargle", 8}, {"se_reverb", 16}, {"se_compressor", 32}, {"se_equalizer", 64},

    {"fa_left", 0}, {"fa_center", 1}, {"fa_right", 2},
    {"fa_top", 0}, {"fa_middle", 1}, {"fa_bottom", 2},
    {"mb_any", -1}, {"mb_none", 0}, {"mb_left", 1}, {"mb_right", 2}, {"mb_middle", 3},

    {"vk_nokey", 0}, {"vk_anykey", 1}, {"vk_enter", 13}, {"vk_return", 13},
    {"vk_shift", 16}, {"vk_control", 17}, {"vk_alt", 18},
    {"vk_escape", 27}, {"vk_space", 32}, {"vk_backspace", 8}, {"vk_tab", 9}, {"vk_pause", 19}, {"vk_printscreen", 44},
    {"vk_left", 37}, {"vk_right", 39}, {"vk_up", 38}, {"vk_down", 40}, {"vk_home", 36}, {"vk_end", 35},
    {"vk_delete", 46}, {"vk_insert", 45}, {"vk_pageup", 33}, {"vk_pagedown", 34},
    {"vk_f1", 112}, {"vk_f2", 113}, {"vk_f3", 114}, {"vk_f4", 115}, {"vk_f5", 116}, {"vk_f6", 117}, {"vk_f7", 118},
    {"vk_f8", 119}, {"vk_f9", 120}, {"vk_f10", 121}, {"vk_f11", 122}, {"vk_f12", 123},
    {"vk_numpad0", 96}, {"vk_numpad1", 97}, {"vk_numpad2", 98}, {"vk_numpad3", 99}, {"vk_numpad4", 100},
    {"vk_numpad5", 101}, {"vk_numpad6", 102}, {"vk_numpad7", 103}, {"vk_numpad8", 104}, {"vk_numpad9", 105},
    {"vk_divide", 111}, {"vk_multiply", 106}, {"vk_subtract", 109}, {"vk_add", 107}, {"vk_decimal", 110},
    {"vk_lshift", 160}, {"vk_lcontrol", 162}, {"vk_lalt", 164}, {"vk_rshift", 161}, {"vk_rcontrol", 163},
    {"vk_ralt", 165},

    {"gp_face1", 32769}, {"gp_face2", 32770}, {"gp_face3", 32771}, {"gp_face4", 32772}, {"gp_shoulderl", 32773},
    {"gp_shoulderr", 32774}, {"gp_shoulderlb", 32775}, {"gp_shoulderrb", 32776}, {"gp_select", 32777},
    {"gp_start", 32778}, {"gp_stickl", 32779}, {"gp_stickr", 32780}, {"gp_padu", 32781}, {"gp_padd", 32782},
    {"gp_padl", 32783}, {"gp_padr", 32784}, {"gp_axislh", 32785}, {"gp_axislv", 32786}, {"gp_axisrh", 32787},
    {"gp_axisrv", 32788},

    {"ev_create", 0}, {"ev_destroy", 1}, {"ev_step", 3}, {"ev_alarm", 2}, {"ev_keyboard", 5}, {"ev_mouse", 6},
    {"ev_collision", 4},
    {"ev_other", 7}, {"ev_draw", 8}, {"ev_keypress", 9}, {"ev_keyrelease", 10},
    {"ev_left_button", 0}, {"ev_right_button", 1}, {"ev_middle_button", 2}, {"ev_no_button", 3}, {"ev_left_press", 4},
    {"ev_right_press", 5}, {"ev_middle_press", 6}, {"ev_left_release", 7}, {"ev_right_release", 8},
    {"ev_middle_release", 9}, {"ev_mouse_enter", 10}, {"ev_mouse_leave", 11}, {"ev_global_press", 12},
    {"ev_global_release", 13},
    {"ev_joystick1_left", 16}, {"ev_joystick1_right", 17}, {"ev_joystick1_up", 18}, {"ev_joystick1_down", 19},
    {"ev_joystick1_button1", 21}, {"ev_joystick1_button2", 22}, {"ev_joystick1_button3", 23},
    {"ev_joystick1_button4", 24}, {"ev_joystick1_button5", 25}, {"ev_joystick1_button6", 26},
    {"ev_joystick1_button7", 27}, {"ev_joystick1_button8", 28},
    {"ev_joystick2_left", 31}, {"ev_joystick2_right", 32}, {"ev_joystick2_up", 33}, {"ev_joystick2_down", 34},
    {"ev_joystick2_button1", 36}, {"ev_joystick2_button2", 37}, {"ev_joystick2_button3", 38},
    {"ev_joystick2_button4", 39}, {"ev_joystick2_button5", 40}, {"ev_joystick2_button6", 41},
    {"ev_joystick2_button7", 42}, {"ev_joystick2_button8", 43},
    {"ev_global_left_button", 50}, {"ev_global_right_button", 51}, {"ev_global_middle_button", 52},
    {"ev_global_left_press", 53}, {"ev_global_right_press", 54}, {"ev_global_middle_press", 55},
    {"ev_global_left_release", 56}, {"ev_global_right_release", 57}, {"ev_global_middle_release", 58},
    {"ev_mouse_wheel_up", 60}, {"ev_mouse_wheel_down", 61},
    {"ev_outside", 0}, {"ev_boundary", 1}, {"ev_game_start", 2}, {"ev_game_end", 3}, {"ev_room_start", 4},
    {"ev_room_end", 5}, {"ev_no_more_lives", 6}, {"ev_animation_end", 7}, {"ev_end_of_path", 8},
    {"ev_no_more_health", 9}, {"ev_user0", 10}, {"ev_user1", 11}, {"ev_user2", 12}, {"ev_user3", 13},
    {"ev_user4", 14}, {"ev_user5", 15}, {"ev_user6", 16}, {"ev_user7", 17}, {"ev_user8", 18}, {"ev_user9", 19},
    {"ev_user10", 20}, {"ev_user11", 21}, {"ev_user12", 22}, {"ev_user13", 23}, {"ev_user14", 24}, {"ev_user15", 25},
    {"ev_close_button", 30},
    {"ev_step_normal", 0}, {"ev_step_begin", 1}, {"ev_step_end", 2},
    {"ev_gui", 64},

    {"ty_real", 0}, {"ty_string", 1}, {"dll_cdecl", 0}, {"dll_stdcall", 1}, {"fa_readonly", 1}, {"fa_hidden", 2},
    {"fa_sysfile", 4}, {"fa_volumeid", 8}, {"fa_directory", 16}, {"fa_archive", 32},

    {"cr_default", 0}, {"cr_none", -1}, {"cr_arrow", -2}, {"cr_cross", -3}, {"cr_beam", -4}, {"cr_size_nesw", -6},
    {"cr_size_ns", -7}, {"cr_size_nwse", -8}, {"cr_size_we", -9}, {"cr_uparrow", -10}, {"cr_hourglass", -11},
    {"cr_drag", -12}, {"cr_nodrop", -13}, {"cr_hsplit", -14}, {"cr_vsplit", -15}, {"cr_multidrag", -16},
    {"cr_sqlwait", -17}, {"cr_no", -18}, {"cr_appstart", -19}, {"cr_help", -20}, {"cr_handpoint", -21},
    {"cr_size_all", -22},

    {"pt_shape_pixel", 0}, {"pt_shape_disk", 1}, {"pt_shape_square", 2}, {"pt_shape_line", 3}, {"pt_shape_star", 4},
    {"pt_shape_circle", 5}, {"pt_shape_ring", 6}, {"pt_shape_sphere", 7}, {"pt_shape_flare", 8},
    {"pt_shape_spark", 9}, {"pt_shape_explosion", 10}, {"pt_shape_cloud", 11}, {"pt_shape_smoke", 12},
    {"pt_shape_snow", 13},
    {"ps_distr_linear", 0}, {"ps_distr_gaussian", 1}, {"ps_distr_invgaussian", 2},
    {"ps_shape_rectangle", 0}, {"ps_shape_ellipse", 1}, {"ps_shape_diamond", 2}, {"ps_shape_line", 3},
    {"ps_force_constant", 0}, {"ps_force_linear", 1}, {"ps_force_quadratic", 2},
    {"ps_deflect_vertical", 0}, {"ps_deflect_horizontal", 1},
    {"ps_change_all", 0}, {"ps_change_shape", 1}, {"ps_change_motion", 2},
    {"ef_explosion", 0}, {"ef_ring", 1}, {"ef_ellipse", 2}, {"ef_firework", 3}, {"ef_smoke", 4}, {"ef_smokeup", 5},
    {"ef_star", 6}, {"ef_spark", 7}, {"ef_flare", 8}, {"ef_cloud", 9}, {"ef_rain", 10}, {"ef_snow", 11},
    {"display_landscape", 0}, {"display_portrait", 1}, {"display_landscape_flipped", 2},
    {"display_portrait_flipped", 3},

    {"phy_joint_anchor_1_x", 0}, {"phy_joint_anchor_1_y", 1}, {"phy_joint_anchor_2_x", 2},
    {"phy_joint_anchor_2_y", 3}, {"phy_joint_reaction_force_x", 4}, {"phy_joint_reaction_force_y", 5},
    {"phy_joint_reaction_torque", 6},
    {"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7},
    {"phy_joint_motor_torque", 9}, {"phy_joint_max_motor_torque", 10}, {"phy_joint_translation", 11},
    {"phy_joint_speed", 12}, {"phy_joint_motor_force", 13}, {"phy_joint_max_motor_force", 14},
    {"phy_joint_length_1", 15}, {"phy_joint_length_2", 16}, {"phy_joint_damping_ratio", 17},
    {"phy_joint_frequency", 18},
    {"phy_debug_render_shapes", 1}, {"phy_debug_render_joints", 2}, {"phy_debug_render_coms", 4},
    {"phy_debug_render_aabb", 8}, {"phy_debug_render_obb", 16}, {"phy_debug_render_core_shapes", 32},
    {"phy_debug_render_collision_pairs", 64},

    {"audio_falloff_none", 0}, {"audio_falloff_inverse_distance", 1}, {"audio_falloff_inverse_distance_clamped", 2},
    {"audio_falloff_linear_distance", 3}, {"audio_falloff_linear_distance_clamped", 4},
    {"audio_falloff_exponent_distance", 5}, {"audio_falloff_exponent_distance_clamped", 6},
    {"audio_old_system", 0}, {"audio_new_system", 1},
    {"audio_mono", 0}, {"audio_stereo", 1}, {"audio_3d", 2},
    {"ov_friends", 0}, {"ov_community", 1}, {"ov_players", 2}, {"ov_settings", 3}, {"ov_gamegroup", 4},
    {"ov_achievements", 5},
    {"lb_sort_none", 0}, {"lb_sort_ascending", 1}, {"lb_sort_descending", 2},
    {"lb_disp_none", 0}, {"lb_disp_numeric", 1}, {"lb_disp_time_sec", 2}, {"lb_disp_time_ms", 3},
    {"timezone_local", 0}, {"timezone_utc", 1},

    // The kinds and data types of binary buffers.
    {"buffer_fixed", 0}, {"buffer_grow", 1}, {"buffer_wrap", 2}, {"buffer_fast", 3}, {"buffer_vbuffer", 4},
    {"buffer_u8", 1}, {"buffer_s8", 2}, {"buffer_u16", 3}, {"buffer_s16", 4}, {"buffer_u32", 5}, {"buffer_s32", 6},
    {"buffer_f16", 7}, {"buffer_f32", 8}, {"buffer_f64", 9}, {"buffer_bool", 10}, {"buffer_string", 11},
    {"buffer_u64", 12}, {"buffer_text", 13},

    // The platform, device, browser, achievement, asset and data-structure kinds.
    {"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0},
    {"os_macosx", 1}, {"os_psp", 2}, {"os_ios", 3}, {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6},
    {"os_winphone", 7}, {"os_tizen", 8}, {"os_win8native", 9},
    {"os_llvm_win32", 65536}, {"os_llvm_macosx", 65537}, {"os_llvm_psp", 65538}, {"os_llvm_ios", 65539},
    {"os_llvm_android", 65540}, {"os_llvm_symbian", 65541}, {"os_llvm_linux", 65542}, {"os_llvm_winphone", 65543},

    {"device_ios_unknown", -1},
    {"device_ios_iphone", 0}, {"device_ios_iphone_retina", 1}, {"device_ios_ipad", 2}, {"device_ios_ipad_retina", 3},
    {"device_ios_iphone5", 4},
    {"device_emulator", 256}, {"device_tablet", 2},

    {"browser_not_a_browser", -1},
    {"browser_unknown", 0}, {"browser_ie", 1}, {"browser_firefox", 2}, {"browser_chrome", 3}, {"browser_safari", 4},
    {"browser_safari_mobile", 5}, {"browser_opera", 6}, {"browser_android_default", 7}, {"browser_windows_store", 8},
    {"browser_tizen", 9}, {"browser_ie_mobile", 10},

    {"of_challenge_win", 0}, {"of_challenge_lose", 1}, {"of_challenge_tie", 2},
    {"leaderboard_type_number", 0}, {"leaderboard_type_time_mins_secs", 1},

    {"achievement_our_info", 1002}, {"achievement_friends_info", 1003}, {"achievement_leaderboard_info", 1004},
    {"achievement_achievement_info", 1005}, {"achievement_pic_loaded", 1006},
    {"achievement_challenge_completed", 1007}, {"achievement_challenge_completed_by_remote", 1008},
    {"achievement_challenge_received", 1009}, {"achievement_challenge_list_received", 1010},
    {"achievement_challenge_launched", 1011},
    {"achievement_filter_all_players", 0}, {"achievement_filter_friends_only", 1},
    {"achievement_filter_favorites_only", 2},
    {"achievement_type_achievement_challenge", 0}, {"achievement_type_achievement_score", 1},

    {"asset_unknown", -1},
    {"asset_object", 0}, {"asset_sprite", 1}, {"asset_sound", 2}, {"asset_room", 3}, {"asset_background", 4},
    {"asset_path", 5}, {"asset_script", 6}, {"asset_font", 7}, {"asset_timeline", 8},
    {"ds_type_map", 1}, {"ds_type_list", 2}, {"ds_type_stack", 3}, {"ds_type_queue", 4}, {"ds_type_grid", 5},
    {"ds_type_priority", 6},
    {"fb_login_default", 0}, {"fb_login_fallback_to_webview", 1}, {"fb_login_no_fallback_to_webview", 2},
    {"fb_login_forcing_webview", 3}, {"fb_login_use_system_account", 4}, {"fb_login_forcing_safari", 5},
};

}  // namespace

// Appends without clearing, so a second call without Code_Constant_Free in between adds every row
// again, and those new rows would then hide game constants of the same names.
void Code_Constant_Init() {
  for (const ConstantRow& row : kBuiltinConstants) Code_Constant_AddReal(row.name, row.value);
}
