// Until the profiler is built: it never records, so the marks and sections do
// nothing and it takes no time of its own.
#include "Files/Debug/Profiler.h"

void Profiler_Init(const char*, int32_t, bool) {}
void Profiler_Finish() {}
void Profiler_Free() {}
void Profiler_FreeNames() {}
void Profiler_BeginFrame() {}
void Profiler_EndFrame() {}
void Profiler_BeginStep() {}
void Profiler_EndStep() {}
void Profiler_Begin(int32_t, int32_t) {}
void Profiler_End() {}
void Profiler_Suspend(bool) {}
bool Profiler_IsRecording() { return false; }
int64_t Profiler_OwnTime() { return 0; }
