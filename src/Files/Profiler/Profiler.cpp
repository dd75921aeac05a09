// The profiler's call tree: one node per distinct section under a parent,
// found by walking the parent's short child list and kept from frame to frame.
// The time the profiler spends on its own bookkeeping is measured and left out
// of every section.
#include "Files/Profiler/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Timing.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/GameFile.h"
#include "Files/Host/HostInterface.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

// Gate for all timing: Profiler_BeginFrame sets it for the frame, suspending or disabling clears
// it at once, and the code engine is given a pointer to it.
bool g_ProfileThisFrame = false;

namespace {

constexpr int32_t kKindBuiltin = 0;
constexpr int32_t kKindCode = 1;
constexpr int32_t kKindStage = 6;
// Position of DoAStep in kStageNames; the two must change together.
constexpr int32_t kStageStep = 21;
constexpr int32_t kFirstNodes = 128;
constexpr int32_t kStackGrowth = 10;
constexpr int32_t kFirstSampleWords = 32768;
constexpr int kLineSize = 1023;

const char* const kStageNames[] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame"};
const char* const kOSNames[] = {"Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone",
                                "Tizen", "Windows8Native", "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne"};

// Links are indexes into the node array, -1 for none, because AddNode may move the array as it
// grows. Node 0 is the root and stands for no section.
struct ProfileNode {
  uint32_t id;
  int64_t calls;
  int64_t total;  // microseconds
  int32_t firstChild;
  int32_t nextSibling;
  int32_t frameTime;
};

struct ProfileEntry {
  int32_t kind;
  int32_t index;
  int32_t node;
  // Microseconds, with the overhead known at that moment already taken off.
  int64_t start;
};

struct Profiler {
  bool initialised = false;
  bool enabled = false;
  bool suspended = false;
  bool inFrame = false;
  bool debuggerMode = false;
  bool fileMode = false;
  char* pPath = nullptr;  // memory-manager text
  int32_t interval = 0;
  ProfileEntry* pStack = nullptr;
  int32_t stackCount = 0, stackCapacity = 0;
  ProfileNode* pNodes = nullptr;
  int32_t nodeCount = 0, nodeCapacity = 0;
  int32_t current = 0;
  int64_t overhead = 0;
  // 0 when the last frame was not profiled.
  int64_t frameStart = 0;
  int32_t frameCount = 0;
  int64_t frameTimeSum = 0;
  int64_t betweenFramesSum = 0;
  int64_t stepStart = 0, lastStepTime = 0, stepTimeSum = 0;
  int64_t intervalNote = 0;
  char** ppCodeNames = nullptr;  // code index -> name (not owned texts)
  int32_t codeNameCount = 0;
  uint32_t* pSamples = nullptr;
  int32_t sampleCount = 0, sampleCapacity = 0;
};
Profiler g_Profiler;

// Kind in the top 4 bits, index in the low 28. Code unit 5 has id 0x10000005, which ReportId turns
// into the decimal 100005.
uint32_t MakeId(int32_t kind, int32_t index) { return (uint32_t(kind) << 28) | (uint32_t(index) & 0x0FFFFFFFu); }
uint32_t ReportId(uint32_t id) { return (id & 0x0FFFFFFFu) + (id >> 28) * 100000u; }

// Starts an empty tree in the same block. The stack is emptied with it because its entries name
// nodes by index.
void ResetNodes() {
  g_Profiler.nodeCount = 1;
  g_Profiler.pNodes[0] = ProfileNode{0, 0, 0, -1, -1, 0};
  g_Profiler.current = 0;
  g_Profiler.stackCount = 0;
}

// Growing can move the array, so a reference to a node must not be held across this call.
int32_t AddNode(uint32_t id) {
  Profiler& p = g_Profiler;
  if (p.nodeCount == p.nodeCapacity) {
    p.nodeCapacity *= 2;
    p.pNodes = static_cast<ProfileNode*>(
        MemoryManager::ReAlloc(p.pNodes, uint32_t(sizeof(ProfileNode)) * uint32_t(p.nodeCapacity), __FILE__, __LINE__));
  }
  p.pNodes[p.nodeCount] = ProfileNode{id, 0, 0, -1, -1, 0};
  return p.nodeCount++;
}

void AppendSample(uint32_t word) {
  Profiler& p = g_Profiler;
  if (p.sampleCount == p.sampleCapacity) {
    p.sampleCapacity = p.sampleCapacity == 0 ? kFirstSampleWords : p.sampleCapacity * 2;
    p.pSamples = static_cast<uint32_t*>(
        MemoryManager::ReAlloc(p.pSamples, uint32_t(sizeof(uint32_t)) * uint32_t(p.sampleCapacity), __FILE__, __LINE__));
  }
  p.pSamples[p.sampleCount++] = word;
}

void CodeBegin(int kind, int id) { Profiler_Begin(kind, id); }
void CodeEnd() { Profiler_End(); }

// Stage names are built in one static buffer, so such a result holds only until the next call; the
// report prints each name before asking for another. Ids without a name give "<?>".
const char* NameOf(uint32_t id) {
  static char stage[64];
  const int32_t kind = int32_t(id >> 28);
  const int32_t index = int32_t(id & 0x0FFFFFFFu);
  if (kind == kKindStage && index < int32_t(sizeof kStageNames / sizeof kStageNames[0])) {
    std::snprintf(stage, sizeof stage, "[%s]", kStageNames[index]);
    return stage;
  }
  if (kind == kKindCode && index < g_Profiler.codeNameCount && g_Profiler.ppCodeNames[index] != nullptr) {
    return g_Profiler.ppCodeNames[index];
  }
  if (kind == kKindBuiltin && index < g_Builtins.count) return g_Builtins.pFunctions[index].name;
  return "<?>";
}

// Code units by code index (the index the sections carry).
void BuildCodeNames() {
  Profiler& p = g_Profiler;
  if (p.ppCodeNames != nullptr) return;
  int32_t count = 0;
  for (const CCode* code = g_Code.pList; code != nullptr; code = code->m_pNext) {
    // The table reaches to the highest index: units 0, 3 and 7 give 8 entries, and the gaps stay
    // null.
    if (code->m_index >= count) count = code->m_index + 1;
  }
  if (count <= 0) return;
  p.codeNameCount = count;
  p.ppCodeNames = static_cast<char**>(
      MemoryManager::Alloc(uint32_t(sizeof(char*)) * uint32_t(count), __FILE__, __LINE__, MemoryFill::Zero));
  for (const CCode* code = g_Code.pList; code != nullptr; code = code->m_pNext) {
    if (code->m_index >= 0) p.ppCodeNames[code->m_index] = const_cast<char*>(code->m_pName);
  }
}

void Line(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(FILE* file, const char* format, ...) {
  // Longer lines are cut at 1022 characters; the line end is written apart and so survives the
  // cut.
  char text[kLineSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fputs(text, file);
  std::fputc('\n', file);
}

}  // namespace

const char* Profiler_OSName(int32_t type) {
  return type >= 0 && type < int32_t(sizeof kOSNames / sizeof kOSNames[0]) ? kOSNames[type] : "?";
}

void Profiler_Init(const char* file, int32_t count, bool debuggerMode) {
  Profiler_Free();
  Profiler& p = g_Profiler;
  p.initialised = true;
  // A file name without debugger mode records for a report and starts enabled. Otherwise samples
  // are collected for a debugger, and nothing is timed until Profiler_Enable.
  p.debuggerMode = file == nullptr || debuggerMode;
  p.fileMode = file != nullptr && !debuggerMode;
  p.enabled = p.fileMode;
  p.interval = count;
  p.stackCapacity = kStackGrowth;
  p.pStack = static_cast<ProfileEntry*>(
      MemoryManager::Alloc(uint32_t(sizeof(ProfileEntry)) * uint32_t(p.stackCapacity), __FILE__, __LINE__, MemoryFill::Zero));
  p.nodeCapacity = kFirstNodes;
  p.pNodes = static_cast<ProfileNode*>(
      MemoryManager::Alloc(uint32_t(sizeof(ProfileNode)) * uint32_t(p.nodeCapacity), __FILE__, __LINE__, MemoryFill::Zero));
  ResetNodes();
  if (p.debuggerMode) {
    p.sampleCapacity = kFirstSampleWords;
    p.pSamples = static_cast<uint32_t*>(
        MemoryManager::Alloc(uint32_t(sizeof(uint32_t)) * uint32_t(p.sampleCapacity), __FILE__, __LINE__, MemoryFill::Zero));
  }
  if (p.fileMode) {
    char path[kLoadSavePathSize];
    LoadSave_SavePath(file, path, sizeof path);
    p.pPath = MemoryManager_StrDup(path, __FILE__, __LINE__);
  }
  g_CodeEngines.pProfilerBegin = CodeBegin;
  g_CodeEngines.pProfilerEnd = CodeEnd;
  g_CodeEngines.pProfilerActive = &g_ProfileThisFrame;
}

void Profiler_Finish() {
  if (g_Profiler.initialised && g_Profiler.fileMode) Profiler_WriteReport();
}

// Returns to the state before Profiler_Init. Totals not yet written are lost, so Profiler_Finish
// has to come first.
void Profiler_Free() {
  Profiler& p = g_Profiler;
  MemoryManager::Free(p.pPath);
  MemoryManager::Free(p.pStack);
  MemoryManager::Free(p.pNodes);
  MemoryManager::Free(p.pSamples);
  MemoryManager::Free(p.ppCodeNames);
  p = Profiler{};
  g_ProfileThisFrame = false;
  g_CodeEngines.pProfilerActive = nullptr;
}

// The table is the profiler's, but the names in it belong to the code units, so it has to go
// before they do. The next report builds it again.
void Profiler_FreeNames() {
  MemoryManager::Free(g_Profiler.ppCodeNames);
  g_Profiler.ppCodeNames = nullptr;
  g_Profiler.codeNameCount = 0;
}

// Stopping works at once, even in the middle of a frame, while resuming waits for the next
// Profiler_BeginFrame, which also drops sections left open.
void Profiler_Suspend(bool suspended) {
  g_Profiler.suspended = suspended;
  if (suspended) g_ProfileThisFrame = false;
}

void Profiler_Enable(bool enabled) {
  g_Profiler.enabled = enabled && g_Profiler.initialised;
  if (!enabled) g_ProfileThisFrame = false;
}

int64_t Profiler_OwnTime() { return g_Profiler.overhead; }

// Time spent in here goes to overhead, and the start is stored with overhead removed. If before is
// 1000 and after is 1004, start is 1000. A nested begin costing 3 makes the overhead 7, and an end
// at 1057 gives 1057 - 7 - 1000 = 50, the section's time without the bookkeeping.
void Profiler_Begin(int32_t kind, int32_t index) {
  Profiler& p = g_Profiler;
  if (!g_ProfileThisFrame) return;
  const int64_t before = Timing_Time();
  const uint32_t id = MakeId(kind, index);
  int32_t node = p.pNodes[p.current].firstChild;
  int32_t last = -1;
  // The same section under two parents has two nodes. When nothing matches, last is the final
  // child, so the new node joins the end of the list.
  while (node >= 0 && p.pNodes[node].id != id) {
    last = node;
    node = p.pNodes[node].nextSibling;
  }
  if (node < 0) {
    node = AddNode(id);
    if (last < 0) p.pNodes[p.current].firstChild = node;
    else p.pNodes[last].nextSibling = node;
  }
  if (p.stackCount == p.stackCapacity) {
    p.stackCapacity += kStackGrowth;
    p.pStack = static_cast<ProfileEntry*>(MemoryManager::ReAlloc(
        p.pStack, uint32_t(sizeof(ProfileEntry)) * uint32_t(p.stackCapacity), __FILE__, __LINE__));
  }
  const int64_t after = Timing_Time();
  p.overhead += after - before;
  p.pStack[p.stackCount++] = ProfileEntry{kind, index, node, after - p.overhead};
  p.current = node;
}

// A section's time includes the sections nested in it. An end without an open section changes
// nothing.
void Profiler_End() {
  Profiler& p = g_Profiler;
  if (!g_ProfileThisFrame || p.stackCount == 0) return;
  const ProfileEntry entry = p.pStack[--p.stackCount];
  const int64_t elapsed = Timing_Time() - p.overhead - entry.start;
  ProfileNode& node = p.pNodes[entry.node];
  node.calls++;
  node.total += elapsed;
  node.frameTime += int32_t(elapsed);
  p.current = p.stackCount > 0 ? p.pStack[p.stackCount - 1].node : 0;
}

void Profiler_BeginFrame() {
  Profiler& p = g_Profiler;
  g_ProfileThisFrame = p.initialised && p.enabled && !p.suspended;
  if (!g_ProfileThisFrame) {
    // Keeps the gap while profiling was off out of betweenFramesSum.
    p.frameStart = 0;
    return;
  }
  p.inFrame = true;
  p.overhead = 0;
  p.stackCount = 0;
  p.current = 0;
  const int64_t now = Timing_Time();
  if (p.frameStart != 0) p.betweenFramesSum += now - p.frameStart;
  p.frameStart = now;
}

void Profiler_BeginStep() {
  if (!g_ProfileThisFrame) return;
  // Overhead is taken off here and again in Profiler_EndStep, so bookkeeping between the two does
  // not count as step time.
  g_Profiler.stepStart = Timing_Time() - g_Profiler.overhead;
  Profiler_Begin(kKindStage, kStageStep);
}

void Profiler_EndStep() {
  if (!g_ProfileThisFrame) return;
  Profiler_End();
  Profiler& p = g_Profiler;
  p.lastStepTime = Timing_Time() - p.overhead - p.stepStart;
  p.stepTimeSum += p.lastStepTime;
}

void Profiler_EndFrame() {
  Profiler& p = g_Profiler;
  p.inFrame = false;
  if (!g_ProfileThisFrame) return;
  const int64_t now = Timing_Time();
  const int64_t frameTime = now - p.overhead - p.frameStart;
  p.frameCount++;
  p.frameTimeSum += frameTime;
  if (p.debuggerMode) {
    // A frame's samples are its time, the step time and the node count, then three words for each
    // node, left out when only the root exists.
    AppendSample(uint32_t(frameTime));
    AppendSample(uint32_t(p.lastStepTime));
    AppendSample(uint32_t(p.nodeCount));
    if (p.nodeCount > 1) {
      for (int32_t i = 0; i < p.nodeCount; ++i) {
        ProfileNode& node = p.pNodes[i];
        AppendSample(ReportId(node.id));
        AppendSample(uint32_t(node.frameTime));
        node.frameTime = 0;
        // Two links share a word, the first child in the low half: child 2 without a sibling gives
        // 0xFFFF0002.
        AppendSample((uint32_t(node.firstChild) & 0xFFFFu) | (uint32_t(node.nextSibling) << 16));
      }
    }
  } else if (p.fileMode && p.interval > 0) {
    // The first profiled frame only starts the clock. An interval of 5 then writes a report once
    // 5000000 microseconds have passed.
    if (p.intervalNote == 0) {
      p.intervalNote = now;
    } else if (now - p.intervalNote >= int64_t(p.interval) * 1000000) {
      Profiler_WriteReport();
      p.intervalNote = now;
    }
  }
}

void Profiler_WriteDebugData(IValueStream* reply) {
  Profiler& p = g_Profiler;
  auto u32 = [reply](uint32_t v) { reply->WriteBytes(&v, 4); };
  auto f32 = [reply](float v) { reply->WriteBytes(&v, 4); };
  // Inside a frame sections may be open, and ResetNodes would pull their nodes away, so the answer
  // is a lone 0, as when no frame was counted.
  if (p.inFrame || p.frameCount == 0 || !p.initialised) {
    u32(0);
    return;
  }
  u32(uint32_t(p.frameCount));
  f32(float(double(p.frameTimeSum) / 1000.0));
  f32(float(double(p.stepTimeSum) / 1000.0));
  f32(float(double(p.betweenFramesSum) / 1000.0));
  u32(uint32_t(p.nodeCount));
  if (p.nodeCount > 1) {
    for (int32_t i = 0; i < p.nodeCount; ++i) {
      const ProfileNode& node = p.pNodes[i];
      u32(ReportId(node.id));
      u32(uint32_t(node.calls));
      u32(uint32_t(node.total));
      u32(uint32_t(node.firstChild));
      u32(uint32_t(node.nextSibling));
    }
  }
  if (p.debuggerMode) {
    u32(1);
    // No length goes with the samples; they cover as many frames as the frame count sent first,
    // since both are reset together.
    reply->WriteBytes(p.pSamples, 4u * uint32_t(p.sampleCount));
  } else {
    u32(0);
  }
  // Starting over here makes each reply cover just the frames since the one before.
  p.frameCount = 0;
  p.frameTimeSum = p.stepTimeSum = p.betweenFramesSum = 0;
  p.sampleCount = 0;
  ResetNodes();
}

// Totals are left running, so a later interval report covers the earlier frames too and takes the
// place of the file before it.
void Profiler_WriteReport() {
  Profiler& p = g_Profiler;
  if (p.pPath == nullptr) return;
  // Written as a save: a failed write leaves an earlier report whole.
  LoadSave_Save save;
  FILE* const file = LoadSave_BeginSaveMakingFolders(&save, p.pPath);
  if (file == nullptr) {
    DebugConsole->Output("...FAILED to open file\n");
    return;
  }
  char shown[kLoadSavePathSize];
  DebugConsole->Output("Dumping profile data to %s\n", LoadSave_ShownPath(p.pPath, shown));
  BuildCodeNames();

  // Nodes merged by id, largest total first.
  struct Merged {
    uint32_t id;
    int64_t calls;
    int64_t total;
  };
  std::vector<Merged> merged;
  // Node 0 is the root, not a section. A section reached from several places has several nodes,
  // which become one line here.
  for (int32_t i = 1; i < p.nodeCount; ++i) {
    const ProfileNode& node = p.pNodes[i];
    auto it = std::find_if(merged.begin(), merged.end(), [&](const Merged& m) { return m.id == node.id; });
    if (it == merged.end()) merged.push_back(Merged{node.id, node.calls, node.total});
    else {
      it->calls += node.calls;
      it->total += node.total;
    }
  }
  // Stable, so equal totals keep the order in which their nodes were made.
  std::stable_sort(merged.begin(), merged.end(), [](const Merged& a, const Merged& b) { return a.total > b.total; });

  const double frames = p.frameCount > 0 ? double(p.frameCount) : 1.0;
  Line(file, "%s (%s)\n", g_GameFile.pName != nullptr ? g_GameFile.pName : "", Profiler_OSName(kOSWinPhone));
  Line(file, "%-30s %d", "Frame Count:", p.frameCount);
  Line(file, "%-30s %d", "Frame total ms:", int32_t(p.frameTimeSum / 1000));
  Line(file, "%-30s %.2f", "Average frame time(ms):", double(p.frameTimeSum) / 1000.0 / frames);
  Line(file, "%-30s %.2f", "Average step time(ms):", double(p.stepTimeSum) / 1000.0 / frames);
  Line(file, "%s", "");
  Line(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
  for (const Merged& m : merged) {
    // A total of 6000 microseconds over 3 calls in 2 frames prints as 3.000 per frame, 2.000 per
    // call and 1.500 calls per frame.
    const double ms = double(m.total) / 1000.0;
    Line(file, "%-50s %-12.3f %-12.3f %.3f", NameOf(m.id), ms / frames, m.calls > 0 ? ms / double(m.calls) : 0.0,
         double(m.calls) / frames);
  }
  LoadSave_EndSave(&save, true);
}
