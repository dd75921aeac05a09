// The profiler: where each frame's time goes, as a call tree of timed
// sections (the runner's stages, builtin calls, scripts and events). Set up
// for the debugger, which receives per-frame samples and totals, or for a
// dump file ("-profiledump FILE N"), written every N seconds and at the end.
// A section id is a kind in the top 4 bits (0 builtin, 1 code unit, 6 stage)
// and an index in the low 28; reports write it as index + kind * 100000.
#pragma once

#include <cstdint>

class IValueStream;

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
// The debugger's switch (update command, flags bit 0); off also when the
// debugger leaves.
void Profiler_Enable(bool enabled);
// The profiler's block of the debugger's update reply; the counts, sums,
// samples and the call tree start again afterwards.
void Profiler_WriteDebugData(IValueStream* reply);
// The report file's text (also written by Profiler_Finish in file mode).
void Profiler_WriteReport();
// The operating system's name in the report for a type code ("?" unknown).
const char* Profiler_OSName(int32_t type);
// Whether the profiler records now (inline: every profiled section of the
// engine asks), and the time it spent itself in the previous frame
// (microseconds), which the frame driver leaves out.
extern bool g_ProfileThisFrame;
inline bool Profiler_IsRecording() { return g_ProfileThisFrame; }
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
