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

// A profiled section of the engine's own work (a sprite draw or test, a room
// draw or view): begun and ended around a scope while the profiler records.
class ProfiledSection {
 public:
  ProfiledSection(int32_t kind, int32_t index) : m_on(Profiler_IsRecording()) {
    if (m_on) Profiler_Begin(kind, index);
  }
  ~ProfiledSection() {
    if (m_on) Profiler_End();
  }
  ProfiledSection(const ProfiledSection&) = delete;
  ProfiledSection& operator=(const ProfiledSection&) = delete;

 private:
  bool m_on;
};
