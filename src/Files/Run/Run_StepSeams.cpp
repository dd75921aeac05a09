// Stand-ins for the operations of areas not built yet that the game step
// calls: no saved game is queued, no key or button is down, the mouse stays
// at the room origin, no timing mark is shown and no room has a physics world.
#include "Files/Run/Run_Step.h"
#include "Files/Runner/Runner_Seams.h"

TESS_SEAM void Run_ProcessQueuedLoad() {}
TESS_SEAM void IO_Update() {}
TESS_SEAM void Kivo_FrameUpdate() {}
TESS_SEAM int32_t IO_KeyDown(int32_t) { return 0; }
TESS_SEAM int32_t IO_KeyPressed(int32_t) { return 0; }
TESS_SEAM int32_t IO_KeyReleased(int32_t) { return 0; }
TESS_SEAM int32_t IO_MouseButtonDown(int32_t, int32_t) { return 0; }
TESS_SEAM int32_t IO_MouseButtonPressed(int32_t, int32_t) { return 0; }
TESS_SEAM int32_t IO_MouseButtonReleased(int32_t, int32_t) { return 0; }
TESS_SEAM int32_t IO_WheelUp(int32_t) { return 0; }
TESS_SEAM int32_t IO_WheelDown(int32_t) { return 0; }
TESS_SEAM void DebugOverlay_Timing_Push(uint32_t, const char*) {}
TESS_SEAM void DebugOverlay_Timing_Pop() {}
TESS_SEAM bool Physics_StepRoomWorld(CRoom*, int32_t, bool) { return false; }
