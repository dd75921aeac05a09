// The host services' registration in the system's order of groups, their
// per-step hook (the achievement queue, then the pause notice), the queue of
// script calls made for the game thread and the launch builtins.
#include "Files/Function/Kivo_Functions.h"

#include <atomic>
#include <cstdint>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Achievement.h"
#include "Files/Function/Function_Ads.h"
#include "Files/Function/Function_Digest.h"
#include "Files/Function/Function_GUI.h"
#include "Files/Function/Function_Host.h"
#include "Files/Function/Function_IAP.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_OS.h"
#include "Files/Function/Function_Stubs.h"
#include "Files/Function/Function_LiveTile.h"
#include "Files/Function/Function_Touch.h"
#include "Files/Function/Kivo_Achievement.h"
#include "Files/Base/CommandLine.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/RunnerPaths.h"
#include "Files/Step/Run_Main.h"
#include "Memory/MemoryManager.h"
#include "Files/Host/Scallenwick_State.h"

namespace {

// The pause notice: pending is set by the host's threads, paused is what the
// game step made of it.
std::atomic<bool> g_PauseEvent{false};
bool g_Paused = false;

// Set while the game is the first the host started; clear in a game that
// another game asked to play (kvw_player_run).
bool g_FirstStart = true;

// kvw_player_run(game file, save folder, two more): the game file is taken
// from the game's installed folder only, never from the local folder, which
// game code can write; the frame driver then ends this game at once, and the
// host plays the other file with the save folder (in the local folder) as its
// local folder. A name that is no file of the installed folder is an error of
// the game's, shown with its messages.
void F_PlayerRun(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 4 || RValue_Kind(&arg[0]) != VALUE_STRING || RValue_Kind(&arg[1]) != VALUE_STRING ||
      arg[0].pString == nullptr || arg[1].pString == nullptr) {
    Code_ShowError("Incorrect arguments to player_run()", false);
    return;
  }
  char game[kLoadSavePathSize] = {};
  if (LoadSave_BundleFileExists(arg[0].pString) != 0) LoadSave_BundlePath(arg[0].pString, game, 1024);
  if (game[0] == '\0') {
    ErrorConsole->Output("player_run(): %s is not a game file of the installed folder\n", arg[0].pString);
    return;
  }
  char save[kLoadSavePathSize] = {};
  LoadSave_SavePath(arg[1].pString, save);
  if (save[0] == '\0') {
    ErrorConsole->Output("player_run(): %s is not a folder of the local folder\n", arg[1].pString);
    return;
  }
  MemoryManager::Free(g_RunnerPaths.pPendingGamePath);
  MemoryManager::Free(g_RunnerPaths.pPendingSaveFolder);
  g_RunnerPaths.pPendingGamePath = MemoryManager_StrDup(game, __FILE__, __LINE__);
  g_RunnerPaths.pPendingSaveFolder = MemoryManager_StrDup(save, __FILE__, __LINE__);
  g_Game.anotherGameRequested = 1;
}

void F_PlayerRestarted(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, g_FirstStart ? 0.0 : 1.0);
}

void F_PlayerLaunchArgs(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnString(Result, g_CommandLine.pLaunchArgs != nullptr ? g_CommandLine.pLaunchArgs : "");
}

constexpr BuiltinRecord kLaunch[] = {
    {"kvw_player_run", F_PlayerRun, 4},
    {"kvw_player_restarted", F_PlayerRestarted, 0},
    {"kvw_player_launch_args", F_PlayerLaunchArgs, 0},
};

}  // namespace

void Kivo_SetFirstStart(bool firstStart) { g_FirstStart = firstStart; }

void Kivo_Start() {
  g_RunHooks.stepServices = Kivo_FrameUpdate;
  AchievementQueue_Clear();
  AchievementCache_Load();
}

void Function_Kivo_Register() {
  Function_IAP_Register();
  Function_VirtualKeys_Register();
  Function_Achievements_Register();
  Function_Cloud_Register();
  Function_URLs_Register();
  Function_Ads_Register();
  Function_Rating_Register();
  Function_Overlays_Register();
  // Timer, platform, device, configuration, information, language, region,
  // compiled code and display density, then the GUI size.
  Function_OSQueries_Register();
  Function_GUISize_Register();
  Function_GUIPointer_Register();
  Function_PicturePickers_Register();
  Function_Leaderboards_Register();
  // Mouse, touch, tilt and keypad.
  Function_Pointer_Register();
  Function_Social_Register();
  // Pause and focus.
  Function_Pause_Register();
  Function_Focus_Register();
  Function_Digest_Register();
  // Network state, power saving, the orientation lock and analytics.
  Function_NetworkState_Register();
  Function_OrientationLock_Register();
  Function_Analytics_Register();
  Function_LiveTile_Register();
  Function_DuskwardenAndHaptics_Register();
  // Release mode and the application surface.
  Function_ReleaseMode_Register();
  Function_ApplicationSurface_Register();
  Code_Function_AddTable(kLaunch);
  Function_ExtensionStubsAndConsoles_Register();
}

void Kivo_FrameUpdate() {
  AchievementQueue_Step();
  OS_UpdatePauseEvent();
}

void AchievementCache_SaveAtExit() {
  AchievementCache_Save();
  AchievementQueue_Clear();
}

void OS_NotifyPause() { g_PauseEvent.store(true); }
bool OS_TakePauseEvent() { return g_PauseEvent.exchange(false); }

void OS_UpdatePauseEvent() {
  if (OS_TakePauseEvent()) {
    DebugConsole->Output("Pause event has been registered for this frame\n");
    g_Paused = true;
  } else if (g_Paused) {
    DebugConsole->Output("Pause event has been unregistered\n");
    g_Paused = false;
  }
}

bool OS_IsPaused() { return g_Paused; }

