// Until the debug overlay is built no timing mark is kept.
#include "Files/Graphics/Graphics_DebugOverlay.h"

void DebugOverlay_Timing_Push(uint32_t, const char*) {}
void DebugOverlay_Timing_Pop() {}
