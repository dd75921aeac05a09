// Stand-ins for the areas not built yet (see Runner_Seams.h).
#include "Files/Runner/Runner_Seams.h"

#include <atomic>
#include <cstdlib>

#include "Files/Graphics_API/WinMetro/D3DDeviceM.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Scallenwick/Scallenwick_State.h"

namespace {
std::atomic<bool> g_PauseEvent{false};
}  // namespace

// --- Code execution ---------------------------------------------------------------------
TESS_SEAM void VM_Breakpoint_Init() {}

// --- Game world ----------------------------------------------------------------------------
TESS_SEAM void MotionGrid_FreeAll() {}
TESS_SEAM void HighScore_Load() {}
TESS_SEAM void HighScore_Save() {}
TESS_SEAM void HighScore_Clear() {}

// --- Sprites and backgrounds: no sprite or background exists yet. ---------------------------

// --- Builtin families ------------------------------------------------------------------------
TESS_SEAM void InitMathFunctions() {}
TESS_SEAM void InitActionFunctions() {}
TESS_SEAM void InitFileFunctions() {}
TESS_SEAM void InitInteractionFunctions() {}
TESS_SEAM void InitBufferFunctions() {}
TESS_SEAM void InitSteamFunctions() {}
TESS_SEAM void InitPushFunctions() {}
TESS_SEAM void Function_Resource_Register() {}
TESS_SEAM void Function_D3D_Register() {}
TESS_SEAM void Function_Particle_Register() {}
TESS_SEAM void Vertex_Register_Builtins() {}
TESS_SEAM void InitShaderFunctions() {}
TESS_SEAM void InitVertexFormatFunctions() {}
TESS_SEAM void Vertex_Register_Fast(bool) {}

// --- Asynchronous requests: host results go to the request list. -------------
int HTTP_DeliverResult(int32_t id, int32_t status, char* data, int32_t dataSize, int32_t received,
                       const char* headers) {
  return HTTP_QueueResult(id, status, data, dataSize, received, headers);
}

// --- General builtins and platform services ------------------------------------------------
TESS_SEAM void FileText_CloseAll() {}
TESS_SEAM void AchievementCache_SaveAtExit() {}
TESS_SEAM void OS_NotifyPause() { g_PauseEvent.store(true); }
TESS_SEAM bool OS_TakePauseEvent() { return g_PauseEvent.exchange(false); }

TESS_SEAM void Display_SetOrientationLock(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped) {
  int32_t mask = (landscape ? 1 : 0) | (landscapeFlipped ? 2 : 0) | (portrait ? 4 : 0) | (portraitFlipped ? 8 : 0);
  if (mask == 0) mask = 15;
  g_AllowedOrientations = mask;
  // Landscape without portrait: the display turns to landscape now and the
  // automatic choice waits 30 frames.
  if ((mask & 1) != 0 && (mask & 4) == 0) {
    g_OrientationHold = 30;
    g_DisplayOrientationFlags.store(1);
    g_DisplayOrientation = 1;
  }
}
