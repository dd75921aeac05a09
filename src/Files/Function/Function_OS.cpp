#include "Files/Function/Function_OS.h"

#include "Files/Base/Timing.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Host.h"
#include "Files/Function/Function_Main.h"
#include "Files/Function/Kivo_Functions.h"
#include "Files/Runner/GameFile.h"
#include "Files/Runner/Runner_Main.h"

namespace {

constexpr int32_t kOSWinPhone = 7;

void F_KivoGetPlatform(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_SetReal(&Result, 0.0);
  if (Builtin_CheckCount(argc, 0)) RValue_SetReal(&Result, kOSWinPhone);
}

void F_OSGetInfo(RValue& Result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&Result, -1.0); }

void F_OSGetConfig(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_SetReal(&Result, 0.0);
  if (Builtin_CheckCount(argc, 0)) RValue_SetString(&Result, g_pGameConfigName != nullptr ? g_pGameConfigName : "");
}

void F_GetTimer(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_SetReal(&Result, 0.0);
  if (Builtin_CheckCount(argc, 0)) RValue_SetReal(&Result, double(Timing_Time()));
}

// Kivo_GetCPUDetails and code_is_compiled: always 0.
void F_ZeroNoArguments(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_SetReal(&Result, 0.0);
  Builtin_CheckCount(argc, 0);
}

void F_OSIsPaused(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_SetReal(&Result, 0.0);
  if (Builtin_CheckCount(argc, 0)) RValue_SetReal(&Result, OS_IsPaused() ? 1.0 : 0.0);
}

// Above 0.5 selects the fast routines, anything else the checking ones.
void F_TQLReleaseMode(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  RValue_SetReal(&Result, 0.0);
  if (argc != 1 || !Builtin_IsNumber(&arg[0])) {
    Code_ShowError("Too few arguments to tql_release_mode()", false);
    return;
  }
  SetReleaseMode(!(RValue_AsReal(&arg[0]) > 0.5));
}

constexpr BuiltinRecord kOSQueries[] = {
    {"get_timer", F_GetTimer, 0},
    {"Kivo_GetTimer", F_GetTimer, 0},
    {"Kivo_GetPlatform", F_KivoGetPlatform, 0},
    {"Kivo_GetDevice", F_KivoGetDevice, 0},
    {"os_get_config", F_OSGetConfig, 0},
    {"Kivo_GetConfig", F_OSGetConfig, 0},
    {"os_get_info", F_OSGetInfo, 0},
    {"os_get_language", F_OSGetLanguage, 0},
    {"os_get_region", F_OSGetRegion, 0},
    {"Kivo_GetCPUDetails", F_ZeroNoArguments, 0},
    {"code_is_compiled", F_ZeroNoArguments, 0},
    {"display_get_dpi_x", F_DisplayGetDpi, 0},
    {"display_get_dpi_y", F_DisplayGetDpi, 0},
};

constexpr BuiltinRecord kPause[] = {
    {"os_is_paused", F_OSIsPaused, 0},
    {"Kivo_OSPauseEvent", F_OSIsPaused, 0},
};

}  // namespace

int32_t OS_GetType() { return kOSWinPhone; }

void OS_RegisterPlatformConstants() {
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

void Kivo_RegisterOSQueries() { Code_Function_AddTable(kOSQueries); }
void Kivo_RegisterPause() { Code_Function_AddTable(kPause); }
void Kivo_RegisterReleaseMode() { Code_Function_Add("tql_release_mode", F_TQLReleaseMode, 1); }
