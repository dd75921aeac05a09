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

ConstantTable g_ConstantTable = {nullptr, nullptr, 0};
ConstantResourceFinders g_ConstantResourceFinders = {};

namespace {

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

// Names that take consecutive values from first on, in list order.
void AddRange(std::initializer_list<const char*> names, double first) {
  double value = first;
  for (const char* name : names) {
    Code_Constant_AddReal(name, value);
    value += 1.0;
  }
}

// The value of a game constant's value text: the text compiled as an
// expression, which must fold to one constant. Anything else keeps the real 0
// and is reported. The error state of code compiled elsewhere is left as it was.
void EvaluateValueText(const char* name, const char* text, RValue* out) {
  RValue_SetReal(out, 0.0);
  if (text == nullptr) return;

  const uint8_t savedFlag = g_ErrorState.codeError;
  char* const savedText = g_ErrorState.pLastCodeError;
  g_ErrorState.pLastCodeError = nullptr;

  CCode code;
  code.InitFromText(text, 1);
  const int ok = Code_Compile_FrontEnd(&code);
  if (ok && code.m_kind == eCODE_CONSTANT) {
    RValue_Copy(out, &code.m_constant);
  } else {
    DebugConsole->Output("Tessarine: Constant %s: the value %s is not a constant expression; 0 is used\n", name,
                         text);
  }
  Code_Compile_FreeTree(&code);

  MemoryManager::Free(g_ErrorState.pLastCodeError);
  g_ErrorState.pLastCodeError = savedText;
  g_ErrorState.codeError = savedFlag;
}

}  // namespace

void Code_Constant_Add(const char* name, const RValue* value) {
  const int32_t count = g_ConstantTable.count;
  MemoryManager::Resize(&g_ConstantTable.pNames, uint32_t(count + 1) * sizeof(char*), __FILE__, __LINE__);
  MemoryManager::Resize(&g_ConstantTable.pValues, uint32_t(count + 1) * sizeof(RValue), __FILE__, __LINE__);
  g_ConstantTable.pNames[count] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  RValue* slot = &g_ConstantTable.pValues[count];
  *slot = RValue{};
  RValue_Copy(slot, value);
  g_ConstantTable.count = count + 1;
}

void Code_Constant_AddRange(std::initializer_list<const char*> names, double first) { AddRange(names, first); }

void Code_Constant_AddReal(const char* name, double value) {
  RValue v{};
  RValue_SetReal(&v, value);
  Code_Constant_Add(name, &v);
}

const RValue* Code_Constant_Find(const char* name) {
  if (name == nullptr) return nullptr;
  for (int32_t i = g_ConstantTable.count - 1; i >= 0; --i) {
    const char* entry = g_ConstantTable.pNames[i];
    if (entry != nullptr && strcasecmp(entry, name) == 0) return &g_ConstantTable.pValues[i];
  }
  return nullptr;
}

int Code_Constant_FindResource(const char* name, int32_t* index) {
  *index = -1;
  if (name == nullptr) return -1;
  const ConstantResourceFinders& f = g_ConstantResourceFinders;
  const ConstantResourceFind finders[] = {f.objectFind, f.spriteFind, f.soundFind,    f.audioFind, f.backgroundFind,
                                          f.pathFind,   f.fontFind,   f.timeLineFind, f.scriptFind, f.roomFind};
  for (int table = 0; table < int(sizeof finders / sizeof finders[0]); ++table) {
    if (finders[table] == nullptr) continue;
    const int32_t found = finders[table](name);
    if (found >= 0) {
      *index = found;
      return table;
    }
  }
  return -1;
}

int Code_Constant_Lookup(const char* name, RValue* out) {
  RValue_SetReal(out, 0.0);
  if (name == nullptr) return 0;
  int32_t index = -1;
  if (Code_Constant_FindResource(name, &index) >= 0) {
    RValue_SetReal(out, double(index));
    return 1;
  }
  for (int32_t i = g_ConstantTable.count - 1; i >= 0; --i) {
    const char* entry = g_ConstantTable.pNames[i];
    if (entry != nullptr && std::strcmp(entry, name) == 0) {
      RValue_Copy(out, &g_ConstantTable.pValues[i]);
      return 1;
    }
  }
  return 0;
}

int Code_Constant_AddChecked(const char* name, const char* valueText) {
  const char* start = name != nullptr ? name : "";
  const char* end = start + std::strlen(start);
  while (start < end && static_cast<unsigned char>(*start) < '!') ++start;
  while (end > start && static_cast<unsigned char>(end[-1]) < '!') --end;

  const uint32_t length = uint32_t(end - start);
  char* trimmed = MemoryManager_StrNDup(start, length, __FILE__, __LINE__);

  bool valid = length > 0 && IsNameStart(trimmed[0]);
  for (uint32_t i = 1; valid && i < length; ++i) valid = IsNameChar(trimmed[i]);
  if (!valid) {
    const char* const prefix = "Constant name ";
    const char* const suffix = "  is not valid.";
    const uint32_t size = uint32_t(std::strlen(prefix) + length + std::strlen(suffix) + 1);
    char* message = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, false));
    std::snprintf(message, size, "%s%s%s", prefix, trimmed, suffix);
    Console_PrintMessage(message);
    MemoryManager::Free(message);
    MemoryManager::Free(trimmed);
    return 0;
  }

  RValue value{};
  EvaluateValueText(trimmed, valueText, &value);
  Code_Constant_Add(trimmed, &value);
  RValue_Free(&value);
  MemoryManager::Free(trimmed);
  return 1;
}

int Code_Constant_Prepare() {
  for (int32_t i = 0; i < g_GameOptions.constantCount; ++i) {
    const char* name = g_GameOptions.pConstantNames != nullptr ? g_GameOptions.pConstantNames[i] : nullptr;
    const char* value = g_GameOptions.pConstantValues != nullptr ? g_GameOptions.pConstantValues[i] : nullptr;
    if (Code_Constant_AddChecked(name, value) == 0) return 0;
  }
  return 1;
}

void Code_Constant_Free() {
  for (int32_t i = 0; i < g_ConstantTable.count; ++i) {
    MemoryManager::Free(g_ConstantTable.pNames[i]);
    RValue_Free(&g_ConstantTable.pValues[i]);
  }
  MemoryManager::Free(g_ConstantTable.pNames);
  MemoryManager::Free(g_ConstantTable.pValues);
  g_ConstantTable = {nullptr, nullptr, 0};
}

// The platform, device, browser, achievement, asset and data-structure kinds,
// last of the builtin constants.
static void AddPlatformConstants() {
  Code_Constant_AddReal("os_unknown", -1);
  Code_Constant_AddReal("os_win32", 0);
  Code_Constant_AddReal("os_windows", 0);
  Code_Constant_AddRange({"os_macosx", "os_psp", "os_ios", "os_android", "os_symbian", "os_linux", "os_winphone", "os_tizen",
            "os_win8native"},
           1);
  Code_Constant_AddRange({"os_llvm_win32", "os_llvm_macosx", "os_llvm_psp", "os_llvm_ios", "os_llvm_android", "os_llvm_symbian",
            "os_llvm_linux", "os_llvm_winphone"},
           65536);

  Code_Constant_AddReal("device_ios_unknown", -1);
  Code_Constant_AddRange({"device_ios_iphone", "device_ios_iphone_retina", "device_ios_ipad", "device_ios_ipad_retina",
            "device_ios_iphone5"},
           0);
  Code_Constant_AddReal("device_emulator", 256);
  Code_Constant_AddReal("device_tablet", 2);

  Code_Constant_AddReal("browser_not_a_browser", -1);
  Code_Constant_AddRange({"browser_unknown", "browser_ie", "browser_firefox", "browser_chrome", "browser_safari",
            "browser_safari_mobile", "browser_opera", "browser_android_default", "browser_windows_store",
            "browser_tizen", "browser_ie_mobile"},
           0);

  Code_Constant_AddRange({"of_challenge_win", "of_challenge_lose", "of_challenge_tie"}, 0);
  Code_Constant_AddRange({"leaderboard_type_number", "leaderboard_type_time_mins_secs"}, 0);

  Code_Constant_AddRange({"achievement_our_info", "achievement_friends_info", "achievement_leaderboard_info",
            "achievement_achievement_info", "achievement_pic_loaded", "achievement_challenge_completed",
            "achievement_challenge_completed_by_remote", "achievement_challenge_received",
            "achievement_challenge_list_received", "achievement_challenge_launched"},
           1002);
  Code_Constant_AddRange({"achievement_filter_all_players", "achievement_filter_friends_only", "achievement_filter_favorites_only"},
           0);
  Code_Constant_AddRange({"achievement_type_achievement_challenge", "achievement_type_achievement_score"}, 0);

  Code_Constant_AddReal("asset_unknown", -1);
  Code_Constant_AddRange({"asset_object", "asset_sprite", "asset_sound", "asset_room", "asset_background", "asset_path",
            "asset_script", "asset_font", "asset_timeline"},
           0);
  Code_Constant_AddRange({"ds_type_map", "ds_type_list", "ds_type_stack", "ds_type_queue", "ds_type_grid", "ds_type_priority"}, 1);
  Code_Constant_AddRange({"fb_login_default", "fb_login_fallback_to_webview", "fb_login_no_fallback_to_webview",
            "fb_login_forcing_webview", "fb_login_use_system_account", "fb_login_forcing_safari"},
           0);
}

void Code_Constant_Init() {
  Code_Constant_AddReal("self", -1);
  Code_Constant_AddReal("other", -2);
  Code_Constant_AddReal("all", -3);
  Code_Constant_AddReal("noone", -4);
  Code_Constant_AddReal("global", -5);
  Code_Constant_AddReal("local", -7);
  Code_Constant_AddReal("true", 1);
  Code_Constant_AddReal("false", 0);
  // pi as the single-precision value held in a double.
  Code_Constant_AddReal("pi", 3.1415927410125732);
  AddRange({"pr_pointlist", "pr_linelist", "pr_linestrip", "pr_trianglelist", "pr_trianglestrip", "pr_trianglefan"},
           1);

  Code_Constant_AddReal("c_aqua", 16776960);
  Code_Constant_AddReal("c_black", 0);
  Code_Constant_AddReal("c_blue", 16711680);
  Code_Constant_AddReal("c_dkgray", 4210752);
  Code_Constant_AddReal("c_fuchsia", 16711935);
  Code_Constant_AddReal("c_gray", 8421504);
  Code_Constant_AddReal("c_green", 32768);
  Code_Constant_AddReal("c_lime", 65280);
  Code_Constant_AddReal("c_ltgray", 12632256);
  Code_Constant_AddReal("c_maroon", 128);
  Code_Constant_AddReal("c_navy", 8388608);
  Code_Constant_AddReal("c_olive", 32896);
  Code_Constant_AddReal("c_purple", 8388736);
  Code_Constant_AddReal("c_red", 255);
  Code_Constant_AddReal("c_silver", 12632256);
  Code_Constant_AddReal("c_teal", 8421376);
  Code_Constant_AddReal("c_white", 16777215);
  Code_Constant_AddReal("c_yellow", 65535);
  Code_Constant_AddReal("c_orange", 4235519);

  AddRange({"bm_normal", "bm_add", "bm_max", "bm_subtract"}, 0);
  AddRange({"bm_zero", "bm_one", "bm_src_color"}, 1);
  Code_Constant_AddReal("bm_src_colour", 3);
  Code_Constant_AddReal("bm_inv_src_color", 4);
  AddRange({"bm_inv_src_colour", "bm_src_alpha", "bm_inv_src_alpha", "bm_dest_alpha", "bm_inv_dest_alpha",
            "bm_dest_color"},
           4);
  AddRange({"bm_dest_colour", "bm_inv_dest_colour", "bm_src_alpha_sat"}, 9);

  AddRange({"se_none", "se_chorus", "se_echo"}, 0);
  Code_Constant_AddReal("se_flanger", 4);
  Code_Constant_AddReal("se_gargle", 8);
  Code_Constant_AddReal("se_reverb", 16);
  Code_Constant_AddReal("se_compressor", 32);
  Code_Constant_AddReal("se_equalizer", 64);

  AddRange({"fa_left", "fa_center", "fa_right"}, 0);
  AddRange({"fa_top", "fa_middle", "fa_bottom"}, 0);
  AddRange({"mb_any", "mb_none", "mb_left", "mb_right", "mb_middle"}, -1);

  Code_Constant_AddReal("vk_nokey", 0);
  Code_Constant_AddReal("vk_anykey", 1);
  Code_Constant_AddReal("vk_enter", 13);
  Code_Constant_AddReal("vk_return", 13);
  AddRange({"vk_shift", "vk_control", "vk_alt"}, 16);
  Code_Constant_AddReal("vk_escape", 27);
  Code_Constant_AddReal("vk_space", 32);
  Code_Constant_AddReal("vk_backspace", 8);
  Code_Constant_AddReal("vk_tab", 9);
  Code_Constant_AddReal("vk_pause", 19);
  Code_Constant_AddReal("vk_printscreen", 44);
  Code_Constant_AddReal("vk_left", 37);
  Code_Constant_AddReal("vk_right", 39);
  Code_Constant_AddReal("vk_up", 38);
  Code_Constant_AddReal("vk_down", 40);
  Code_Constant_AddReal("vk_home", 36);
  Code_Constant_AddReal("vk_end", 35);
  Code_Constant_AddReal("vk_delete", 46);
  Code_Constant_AddReal("vk_insert", 45);
  Code_Constant_AddReal("vk_pageup", 33);
  Code_Constant_AddReal("vk_pagedown", 34);
  AddRange({"vk_f1", "vk_f2", "vk_f3", "vk_f4", "vk_f5", "vk_f6", "vk_f7", "vk_f8", "vk_f9", "vk_f10", "vk_f11",
            "vk_f12"},
           112);
  AddRange({"vk_numpad0", "vk_numpad1", "vk_numpad2", "vk_numpad3", "vk_numpad4", "vk_numpad5", "vk_numpad6",
            "vk_numpad7", "vk_numpad8", "vk_numpad9"},
           96);
  Code_Constant_AddReal("vk_divide", 111);
  Code_Constant_AddReal("vk_multiply", 106);
  Code_Constant_AddReal("vk_subtract", 109);
  Code_Constant_AddReal("vk_add", 107);
  Code_Constant_AddReal("vk_decimal", 110);
  Code_Constant_AddReal("vk_lshift", 160);
  Code_Constant_AddReal("vk_lcontrol", 162);
  Code_Constant_AddReal("vk_lalt", 164);
  Code_Constant_AddReal("vk_rshift", 161);
  Code_Constant_AddReal("vk_rcontrol", 163);
  Code_Constant_AddReal("vk_ralt", 165);

  AddRange({"gp_face1", "gp_face2", "gp_face3", "gp_face4", "gp_shoulderl", "gp_shoulderr", "gp_shoulderlb",
            "gp_shoulderrb", "gp_select", "gp_start", "gp_stickl", "gp_stickr", "gp_padu", "gp_padd", "gp_padl",
            "gp_padr", "gp_axislh", "gp_axislv", "gp_axisrh", "gp_axisrv"},
           32769);

  Code_Constant_AddReal("ev_create", 0);
  Code_Constant_AddReal("ev_destroy", 1);
  Code_Constant_AddReal("ev_step", 3);
  Code_Constant_AddReal("ev_alarm", 2);
  Code_Constant_AddReal("ev_keyboard", 5);
  Code_Constant_AddReal("ev_mouse", 6);
  Code_Constant_AddReal("ev_collision", 4);
  AddRange({"ev_other", "ev_draw", "ev_keypress", "ev_keyrelease"}, 7);
  AddRange({"ev_left_button", "ev_right_button", "ev_middle_button", "ev_no_button", "ev_left_press",
            "ev_right_press", "ev_middle_press", "ev_left_release", "ev_right_release", "ev_middle_release",
            "ev_mouse_enter", "ev_mouse_leave", "ev_global_press", "ev_global_release"},
           0);
  AddRange({"ev_joystick1_left", "ev_joystick1_right", "ev_joystick1_up", "ev_joystick1_down"}, 16);
  AddRange({"ev_joystick1_button1", "ev_joystick1_button2", "ev_joystick1_button3", "ev_joystick1_button4",
            "ev_joystick1_button5", "ev_joystick1_button6", "ev_joystick1_button7", "ev_joystick1_button8"},
           21);
  AddRange({"ev_joystick2_left", "ev_joystick2_right", "ev_joystick2_up", "ev_joystick2_down"}, 31);
  AddRange({"ev_joystick2_button1", "ev_joystick2_button2", "ev_joystick2_button3", "ev_joystick2_button4",
            "ev_joystick2_button5", "ev_joystick2_button6", "ev_joystick2_button7", "ev_joystick2_button8"},
           36);
  AddRange({"ev_global_left_button", "ev_global_right_button", "ev_global_middle_button", "ev_global_left_press",
            "ev_global_right_press", "ev_global_middle_press", "ev_global_left_release", "ev_global_right_release",
            "ev_global_middle_release"},
           50);
  Code_Constant_AddReal("ev_mouse_wheel_up", 60);
  Code_Constant_AddReal("ev_mouse_wheel_down", 61);
  AddRange({"ev_outside", "ev_boundary", "ev_game_start", "ev_game_end", "ev_room_start", "ev_room_end",
            "ev_no_more_lives", "ev_animation_end", "ev_end_of_path", "ev_no_more_health", "ev_user0", "ev_user1",
            "ev_user2", "ev_user3", "ev_user4", "ev_user5", "ev_user6", "ev_user7", "ev_user8", "ev_user9",
            "ev_user10", "ev_user11", "ev_user12", "ev_user13", "ev_user14", "ev_user15"},
           0);
  Code_Constant_AddReal("ev_close_button", 30);
  AddRange({"ev_step_normal", "ev_step_begin", "ev_step_end"}, 0);
  Code_Constant_AddReal("ev_gui", 64);

  Code_Constant_AddReal("ty_real", 0);
  Code_Constant_AddReal("ty_string", 1);
  Code_Constant_AddReal("dll_cdecl", 0);
  Code_Constant_AddReal("dll_stdcall", 1);
  Code_Constant_AddReal("fa_readonly", 1);
  Code_Constant_AddReal("fa_hidden", 2);
  Code_Constant_AddReal("fa_sysfile", 4);
  Code_Constant_AddReal("fa_volumeid", 8);
  Code_Constant_AddReal("fa_directory", 16);
  Code_Constant_AddReal("fa_archive", 32);

  Code_Constant_AddReal("cr_default", 0);
  Code_Constant_AddReal("cr_none", -1);
  Code_Constant_AddReal("cr_arrow", -2);
  Code_Constant_AddReal("cr_cross", -3);
  Code_Constant_AddReal("cr_beam", -4);
  Code_Constant_AddReal("cr_size_nesw", -6);
  Code_Constant_AddReal("cr_size_ns", -7);
  Code_Constant_AddReal("cr_size_nwse", -8);
  Code_Constant_AddReal("cr_size_we", -9);
  Code_Constant_AddReal("cr_uparrow", -10);
  Code_Constant_AddReal("cr_hourglass", -11);
  Code_Constant_AddReal("cr_drag", -12);
  Code_Constant_AddReal("cr_nodrop", -13);
  Code_Constant_AddReal("cr_hsplit", -14);
  Code_Constant_AddReal("cr_vsplit", -15);
  Code_Constant_AddReal("cr_multidrag", -16);
  Code_Constant_AddReal("cr_sqlwait", -17);
  Code_Constant_AddReal("cr_no", -18);
  Code_Constant_AddReal("cr_appstart", -19);
  Code_Constant_AddReal("cr_help", -20);
  Code_Constant_AddReal("cr_handpoint", -21);
  Code_Constant_AddReal("cr_size_all", -22);

  AddRange({"pt_shape_pixel", "pt_shape_disk", "pt_shape_square", "pt_shape_line", "pt_shape_star",
            "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
            "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"},
           0);
  AddRange({"ps_distr_linear", "ps_distr_gaussian", "ps_distr_invgaussian"}, 0);
  AddRange({"ps_shape_rectangle", "ps_shape_ellipse", "ps_shape_diamond", "ps_shape_line"}, 0);
  AddRange({"ps_force_constant", "ps_force_linear", "ps_force_quadratic"}, 0);
  Code_Constant_AddReal("ps_deflect_vertical", 0);
  Code_Constant_AddReal("ps_deflect_horizontal", 1);
  AddRange({"ps_change_all", "ps_change_shape", "ps_change_motion"}, 0);
  AddRange({"ef_explosion", "ef_ring", "ef_ellipse", "ef_firework", "ef_smoke", "ef_smokeup", "ef_star", "ef_spark",
            "ef_flare", "ef_cloud", "ef_rain", "ef_snow"},
           0);
  AddRange({"display_landscape", "display_portrait", "display_landscape_flipped", "display_portrait_flipped"}, 0);

  AddRange({"phy_joint_anchor_1_x", "phy_joint_anchor_1_y", "phy_joint_anchor_2_x", "phy_joint_anchor_2_y",
            "phy_joint_reaction_force_x", "phy_joint_reaction_force_y", "phy_joint_reaction_torque"},
           0);
  Code_Constant_AddReal("phy_joint_angle", 8);
  Code_Constant_AddReal("phy_joint_motor_speed", 7);
  AddRange({"phy_joint_motor_torque", "phy_joint_max_motor_torque", "phy_joint_translation", "phy_joint_speed",
            "phy_joint_motor_force", "phy_joint_max_motor_force", "phy_joint_length_1", "phy_joint_length_2",
            "phy_joint_damping_ratio", "phy_joint_frequency"},
           9);
  Code_Constant_AddReal("phy_debug_render_shapes", 1);
  Code_Constant_AddReal("phy_debug_render_joints", 2);
  Code_Constant_AddReal("phy_debug_render_coms", 4);
  Code_Constant_AddReal("phy_debug_render_aabb", 8);
  Code_Constant_AddReal("phy_debug_render_obb", 16);
  Code_Constant_AddReal("phy_debug_render_core_shapes", 32);
  Code_Constant_AddReal("phy_debug_render_collision_pairs", 64);

  AddRange({"audio_falloff_none", "audio_falloff_inverse_distance", "audio_falloff_inverse_distance_clamped",
            "audio_falloff_linear_distance", "audio_falloff_linear_distance_clamped",
            "audio_falloff_exponent_distance", "audio_falloff_exponent_distance_clamped"},
           0);
  Code_Constant_AddReal("audio_old_system", 0);
  Code_Constant_AddReal("audio_new_system", 1);
  AddRange({"audio_mono", "audio_stereo", "audio_3d"}, 0);
  AddRange({"ov_friends", "ov_community", "ov_players", "ov_settings", "ov_gamegroup", "ov_achievements"}, 0);
  AddRange({"lb_sort_none", "lb_sort_ascending", "lb_sort_descending"}, 0);
  AddRange({"lb_disp_none", "lb_disp_numeric", "lb_disp_time_sec", "lb_disp_time_ms"}, 0);
  Code_Constant_AddReal("timezone_local", 0);
  Code_Constant_AddReal("timezone_utc", 1);

  // The kinds and data types of binary buffers.
  AddRange({"buffer_fixed", "buffer_grow", "buffer_wrap", "buffer_fast", "buffer_vbuffer"}, 0);
  AddRange({"buffer_u8", "buffer_s8", "buffer_u16", "buffer_s16", "buffer_u32", "buffer_s32", "buffer_f16",
            "buffer_f32", "buffer_f64", "buffer_bool", "buffer_string", "buffer_u64", "buffer_text"},
           1);

  AddPlatformConstants();
}
