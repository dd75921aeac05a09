// The profiler as the runner core calls it: set up for the debugger or for a
// dump file, frame and step marks, profiled sections, and its teardown.
#pragma once

#include <cstdint>

// file: the dump file, or null for the debugger.
void Profiler_Init(const char* file, int32_t count, bool debuggerMode);
void Profiler_Finish();
void Profiler_Free();
void Profiler_FreeNames();
void Profiler_BeginFrame();
void Profiler_EndFrame();
void Profiler_BeginStep();
void Profiler_EndStep();
void Profiler_Begin(int32_t kind, int32_t index);
void Profiler_End();
void Profiler_Suspend(bool suspended);
// Whether the profiler records now, and the time it spent itself in the
// previous frame (microseconds), which the frame driver leaves out.
bool Profiler_IsRecording();
int64_t Profiler_OwnTime();
