// Until the profiler is built: it never records, so the marks and sections do
// nothing and it takes no time of its own.
#include "Files/Debug/Profiler.h"

#include "Files/Runner/Runner_Seams.h"

TESS_SEAM void Profiler_Init(const char*, int32_t, bool) {}
TESS_SEAM void Profiler_Finish() {}
TESS_SEAM void Profiler_Free() {}
TESS_SEAM void Profiler_FreeNames() {}
TESS_SEAM void Profiler_BeginFrame() {}
TESS_SEAM void Profiler_EndFrame() {}
TESS_SEAM void Profiler_BeginStep() {}
TESS_SEAM void Profiler_EndStep() {}
TESS_SEAM void Profiler_Begin(int32_t, int32_t) {}
TESS_SEAM void Profiler_End() {}
TESS_SEAM void Profiler_Suspend(bool) {}
TESS_SEAM bool Profiler_IsRecording() { return false; }
TESS_SEAM int64_t Profiler_OwnTime() { return 0; }
