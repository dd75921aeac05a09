#include "Files/Step/Run_Main.h"

#include <initializer_list>


#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Extension/Extension_Calls.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/IO/Input/Input_Window.h"
#include "Files/Option/Option_Main.h"
#include "Files/Room/Room_Change.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Base/CommandLine.h"
#include "Files/Base/GameFile.h"
#include "Files/Step/Run_Step.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_System.h"
#include "Memory/MemoryManager.h"

RunHooks g_RunHooks = {nullptr, nullptr};

namespace {

constexpr int32_t kSpeedWithoutRoom = 60;
constexpr int64_t kMaxSleep = 1000000;
// The profiler's section for the driver's sleep.
constexpr int32_t kProfileEngine = 6;
constexpr int32_t kProfileSleep = 20;

RunClockRoutine g_pClock = nullptr;
RunSleepRoutine g_pSleep = nullptr;

void Run_Sleep(int64_t us) {
  if (g_pSleep != nullptr) {
    g_pSleep(us);
  } else {
    Misc_Sleep(us);
  }
}

void Run_SetCaption(char** caption, const char* text) {
  MemoryManager::Free(*caption);
  *caption = text != nullptr ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr;
}

}  // namespace

void Run_SetClock(RunClockRoutine clock, RunSleepRoutine sleep) {
  g_pClock = clock;
  g_pSleep = sleep;
}

int64_t Run_Now() { return g_pClock != nullptr ? g_pClock() : Timing_GameTime(); }

void Run_SetNewRoom(int32_t code) { g_Game.newRoom = code; }

void Run_Global_Init() {
  Room_FreeStoredRooms();
  for (char* caption : {g_Game.pScoreCaption, g_Game.pLivesCaption, g_Game.pHealthCaption}) MemoryManager::Free(caption);
  g_Game = GameState{};
  g_RunState = RunState{};
  g_GameFile.gameID = 0;
  GR_AppSurface_Reset();
  Run_SetCaption(&g_Game.pHealthCaption, "Health: ");
}

int32_t Run_RoomSpeed() {
  if (g_RunState.pRoom == nullptr) return kSpeedWithoutRoom;
  int32_t speed = Room_GetSpeed(g_RunState.pRoom);
  if (speed < 1) {
    speed = 1;
    Room_SetSpeed(g_RunState.pRoom, speed);
  }
  return speed;
}

namespace {
int32_t RoomSetSpeed() { return Room_GetSpeed(g_RunState.pRoom); }

// Given as the library loads, before any sound or skeleton asks.
[[maybe_unused]] const bool kRoomQueriesSet = (RunState_SetRoomQueries(Run_RoomSpeed, RoomSetSpeed), true);
}  // namespace

int64_t Run_PaceFrame(int32_t speed) {
  RunFrameTiming& t = g_Game.frameTiming;
  if (speed < 1) speed = 1;
  t.now = Run_Now();
  if (t.frameTarget > t.now) t.frameTarget = t.now;

  t.elapsed = t.now - t.frameTarget;
  // The profiler's own time is real time, which a stepped clock never counts.
  if (Profiler_IsRecording() && !Timing_Stepped()) t.elapsed -= Profiler_OwnTime();

  // The budget runs from the time the previous step began, so the step itself
  // is inside it; a late frame is not made up for.
  const float budget = 1000000.0f / float(speed);
  float remaining = budget - float(t.elapsed);
  if (remaining < 0.0f) remaining = 0.0f;
  int64_t sleep = int64_t(remaining);
  if (sleep > kMaxSleep) sleep = kMaxSleep;
  t.sleepTime = sleep;

  // A stepped clock moves only by this wait, so it is never left out.
  if (t.sleepEnabled != 0 || Timing_Stepped()) {
    const ProfiledSection section(kProfileEngine, kProfileSleep);
    Run_Sleep(sleep);
  }
  t.frameTarget = t.now + sleep;

  // fps: the frames of the previous whole second of the frame target.
  if (t.frameTarget < t.secondStart) t.secondStart = t.frameTarget;
  if (t.frameTarget / 1000000 > t.secondStart / 1000000) {
    t.fps = t.frameCount;
    t.secondStart = t.frameTarget;
    t.frameCount = 1;
  } else {
    t.frameCount++;
  }
  return sleep;
}

int32_t Run_Frame() {
  Profiler_BeginFrame();
  MemoryManager::Tick();
  Run_PaceFrame(Run_RoomSpeed());
  Sound_Tick();

  // Without a current room (start-up failed, or no room yet) the frame only
  // paces, ticks the audio and services the debugger.
  if (g_RunState.debuggerPaused == 0 && g_RunState.pRoom != nullptr) {
    // A display reset waits out its countdown.
    if (g_Game.displayResetCountdown > 1) {
      g_Game.displayResetCountdown--;
    } else if (g_Game.displayResetCountdown == 1) {
      GR_Display_Reset();
      g_Game.displayResetCountdown = 0;
    }
    // The frame: the game step, the virtual keys over it, the frame's end.
    GR_D3D_Start_Frame();
    Profiler_BeginStep();
    Run_Step();
    Profiler_EndStep();
    IO_VirtualKey_Draw();
    // The overlay's game area: the room, or its first view's port when views are on.
    float areaW = 0.0f, areaH = 0.0f;
    if (g_RunState.pRoom != nullptr) {
      const CRoom* room = g_RunState.pRoom;
      areaW = float(room->m_width);
      areaH = float(room->m_height);
      if (room->m_viewsEnabled && room->m_pViews != nullptr && room->m_pViews[0].visible) {
        areaW = float(room->m_pViews[0].wport);
        areaH = float(room->m_pViews[0].hport);
      }
    }
    DebugOverlay_Handle_Input(areaW, areaH);
    DebugOverlay_Draw();
    Audio_DrawOverlay();
    GR_D3D_Finish_Frame(g_Game.newRoom < 0 && g_Game.drawEventsEnabled != 0);
    // The room change: another game file ends this game at once.
    if (g_Game.anotherGameRequested != 0) g_Game.newRoom = kNewRoomEndAtOnce;
    switch (g_Game.newRoom) {
      case kNewRoomNone:
        break;
      case kNewRoomEndGame:
      case kNewRoomEndAtOnce:
        g_RunState.running = 0;
        return kSpeedWithoutRoom;
      case kNewRoomRestart:
        EndGame();
        StartGame();
        break;
      default:
        Room_End(false);
        Room_Start(g_Game.newRoom, false);
        break;
    }
  }
  // Last, the debugger link.
  Profiler_EndFrame();
  if (g_RunHooks.debuggerUpdate != nullptr) g_RunHooks.debuggerUpdate();
  return Run_RoomSpeed();
}

void Run_InitMainLoop() {
  const int64_t now = Run_Now();
  g_Game.frameTiming.frameTarget = now;
  g_Game.frameTiming.secondStart = now;
  g_Game.frameTiming.fps = 0;
  g_Game.frameTiming.frameCount = 0;
  DebugConsole->Output("**********************************.\n");
  DebugConsole->Output("Entering main loop.\n");
  DebugConsole->Output("**********************************.\n");
  g_Game.stepClock = now;
}

void Run_Start() {
  if (g_RunState.running == 0) {
    g_RunState.running = 1;
    StartGame();
  }
  g_RunState.running = 1;
  g_RunState.debuggerPaused = 0;
  Run_InitMainLoop();
  if (g_CommandLine.waitingForDebugger) {
    g_RunState.debuggerPaused = 1;
    Profiler_Init(nullptr, 0, true);
    ErrorConsole->Output("...Waiting for debugger to connect...\n");
  } else if (g_CommandLine.pProfileDumpFile != nullptr) {
    Profiler_Init(g_CommandLine.pProfileDumpFile, g_CommandLine.profileDumpCount, false);
  }
}

void StartGame() {
  DebugConsole->Output("StartGame()\n");
  Object_Lists_Build();
  g_Game.score = 0.0;
  g_Game.lives = -1.0;
  g_Game.cursorSprite = -1;
  g_Game.stepCount = 0;
  g_Game.transitionKind = 0;
  Event_RunLibraryInit();
  if (Extension_Initialise() == 0) return;
  GR_Window_Set_Cursor(g_GameOptions.showCursor ? -1 : 0);

  Room_FreeStoredRooms();
  Room_GrowStoredRooms(Room_Count());
  Room_FreeCarriedInstances();

  if (!g_CommandLine.waitingForDebugger && g_RoomOrder.count > 0 && g_RoomOrder.pRooms != nullptr) {
    Room_Start(g_RoomOrder.pRooms[0], true);
  }
  DebugConsole->Output("StartGame() - DONE\n");
  MemoryManager::DumpMemory();
}

void EndGame() {
  Room_End(true);
  Room_FreeStoredRooms();
  if (Extension_Finalise() != 0) GR_Window_Set_Cursor(0);
}

void Run_FreeCaptions() {
  Run_SetCaption(&g_Game.pScoreCaption, nullptr);
  Run_SetCaption(&g_Game.pLivesCaption, nullptr);
  Run_SetCaption(&g_Game.pHealthCaption, nullptr);
  GR_Window_Free_Caption();
}
