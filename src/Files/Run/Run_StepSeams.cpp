// Stand-ins for the operations of areas not built yet that the game step
// calls: no saved game is queued, no timing mark is shown and no room has a
// physics world.
#include "Files/Run/Run_Step.h"
#include "Files/Runner/Runner_Seams.h"

TESS_SEAM void Run_ProcessQueuedLoad() {}
TESS_SEAM void Kivo_FrameUpdate() {}
TESS_SEAM void DebugOverlay_Timing_Push(uint32_t, const char*) {}
TESS_SEAM void DebugOverlay_Timing_Pop() {}
TESS_SEAM bool Physics_StepRoomWorld(CRoom*, int32_t, bool) { return false; }
