/*
 * Keeps the timelines in two parallel arrays, objects and names, that share one count, and runs
 * their moments. Loading sizes the table and fills each timeline from its record; preparing then
 * compiles the moments' events, and performing a moment looks the timeline up by index and runs
 * its script or its event. Indices are stable: deletion leaves an empty slot, and new timelines go
 * on the end. Each timeline owns its moment block and the events in it, while scripts are held by
 * index only.
 */
#include "Files/timeline/TimeLine_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Event.h"
#include "Files/Base/GameFile.h"
#include "Files/Base/RunState.h"
#include "Files/Code/Script_Main.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kMomentGrowStep = 8;

// The table and the names (own copies), parallel; a deleted or empty slot
// holds null in both.
CTimeLine** g_ppTimeLines = nullptr;
char** g_ppTimeLineNames = nullptr;
int32_t g_TimeLineCount = 0;

// Resizes both arrays together so that one index fits both. Only slots from the old count upwards
// are nulled, which keeps existing entries; the count must therefore still hold the old size
// during the loop and change last.
void TimeLine_SizeTable(int32_t count) {
  MemoryManager::Resize(&g_ppTimeLines, uint32_t(count) * sizeof(CTimeLine*), __FILE__, __LINE__);
  MemoryManager::Resize(&g_ppTimeLineNames, uint32_t(count) * sizeof(char*), __FILE__, __LINE__);
  for (int32_t i = g_TimeLineCount; i < count; i++) {
    g_ppTimeLines[i] = nullptr;
    g_ppTimeLineNames[i] = nullptr;
  }
  g_TimeLineCount = count;
}

}  // namespace

// --- CTimeLine -------------------------------------------------------------------------------

CTimeLine::~CTimeLine() { Clear(); }

// Drops what the moment runs but keeps its time and its place in the array, so the caller can give
// it a new script or close the gap.
void CTimeLine::Release(TimeLineMoment& moment) {
  moment.script = -1;
  Event_Release(moment.pEvent);
  moment.pEvent = nullptr;
}

void CTimeLine::Clear() {
  for (int32_t k = 0; k < m_count; k++) Release(m_pMoments[k]);
  MemoryManager::Free(m_pMoments);
  m_pMoments = nullptr;
  m_count = m_capacity = 0;
}

// Opens a gap at k, which must lie in 0 .. m_count; k == m_count appends. The block may move when
// it grows, so a moment pointer obtained earlier must not be used after this call. Capacity goes
// 0, 8, 16 and so on.
TimeLineMoment* CTimeLine::InsertAt(int32_t k) {
  if (m_count == m_capacity) {
    m_capacity += kMomentGrowStep;
    MemoryManager::Resize(&m_pMoments, uint32_t(m_capacity) * sizeof(TimeLineMoment), __FILE__, __LINE__);
  }
  std::memmove(&m_pMoments[k + 1], &m_pMoments[k], size_t(m_count - k) * sizeof(TimeLineMoment));
  m_count++;
  // After the shift this slot still holds a bitwise copy of the moment now at k + 1, including its
  // event pointer. Resetting it keeps one event from having two owners.
  m_pMoments[k] = TimeLineMoment{0, -1, nullptr};
  return &m_pMoments[k];
}

int CTimeLine::Load(const uint8_t* base, uint32_t record) {
  Clear();
  GameRecordReader file(base);
  const uint32_t count = file.U32(uint64_t(record) + 4);
  // The size is computed in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits and
  // pass the check.
  if (file.bad || !file.Fits(uint64_t(record) + 8, uint64_t(count) * 8)) return 0;
  for (uint32_t k = 0; k < count; k++) {
    const uint64_t at = uint64_t(record) + 8 + 8 * uint64_t(k);
    // Moments are appended in file order without sorting, so the time order that the searches rely
    // on comes from the file.
    TimeLineMoment* const moment = InsertAt(m_count);
    moment->time = file.I32(at);
    // The event is stored in the moment before it is loaded, so after a failure the timeline's
    // destructor releases it with the rest.
    moment->pEvent = new CEvent();
    if (moment->pEvent->Load(base, file.U32(at + 4)) == 0 || file.bad) return 0;
  }
  return 1;
}

int CTimeLine::CompileMoments(const char* timelineName) {
  g_EventState.type = kEventTimeLine;
  char name[1024];
  for (int32_t k = 0; k < m_count; k++) {
    CEvent* const event = m_pMoments[k].pEvent;
    // A moment that runs a script has no event and nothing to compile here.
    if (event == nullptr) continue;
    g_EventState.number = m_pMoments[k].time;
    std::snprintf(name, sizeof name, "tql_Timeline_%s_moment_%d", timelineName, m_pMoments[k].time);
    if (event->Compile(name) == 0) return 0;
  }
  return 1;
}

const TimeLineMoment* CTimeLine::GetMomentEntry(int32_t k) const {
  return (k >= 0 && k < m_count) ? &m_pMoments[k] : nullptr;
}

int32_t CTimeLine::GetMomentTime(int32_t k) const { return (k >= 0 && k < m_count) ? m_pMoments[k].time : 0; }

// With times 0, 10, 10, 20 and t = 15 the result is 2, the last of the equal moments. The scan
// does not stop early.
int32_t CTimeLine::FindMomentAtOrBefore(double t) const {
  if (m_count == 0 || t < double(m_pMoments[0].time)) return -1;
  int32_t found = 0;
  for (int32_t k = 1; k < m_count; k++) {
    if (double(m_pMoments[k].time) <= t) found = k;
  }
  return found;
}

// With times 0, 10, 10, 20, t = 10 gives 1, the first of the equal moments, and t = 21 gives 4,
// one past the last index.
int32_t CTimeLine::FindMomentAtOrAfter(double t) const {
  if (m_count == 0) return 0;
  for (int32_t k = 0; k < m_count; k++) {
    if (double(m_pMoments[k].time) >= t) return k;
  }
  return m_count;
}

int32_t CTimeLine::FindMoment(int32_t time) const {
  for (int32_t k = 0; k < m_count; k++) {
    if (m_pMoments[k].time == time) return k;
  }
  return -1;
}

// Stops at the first moment whose time is not smaller, so a new moment at an existing time goes in
// front of the old one and FindMoment then returns the new one.
void CTimeLine::AddMomentScript(int32_t time, int32_t script) {
  int32_t k = 0;
  while (k < m_count && m_pMoments[k].time < time) k++;
  TimeLineMoment* const moment = InsertAt(k);
  moment->time = time;
  moment->script = script;
}

void CTimeLine::SetMomentScript(int32_t time, int32_t script) {
  const int32_t k = FindMoment(time);
  if (k < 0) return;
  // Release must come first, as it resets the script to -1. It also drops the event, leaving the
  // moment with the script alone.
  Release(m_pMoments[k]);
  m_pMoments[k].script = script;
}

void CTimeLine::DeleteMoment(int32_t time) {
  const int32_t k = FindMoment(time);
  if (k < 0) return;
  Release(m_pMoments[k]);
  // The vacated last slot keeps a stale copy beyond the count; InsertAt overwrites it before it is
  // used again. Capacity is unchanged.
  std::memmove(&m_pMoments[k], &m_pMoments[k + 1], size_t(m_count - k - 1) * sizeof(TimeLineMoment));
  m_count--;
}

// --- The table ------------------------------------------------------------------------------

void TimeLine_Init() {
  TimeLine_Free();
  // An error in a moment names its timeline.
  g_CodeErrorHooks.timeLineName = TimeLine_Name;
}

int TimeLine_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    GameFile_Corrupt("the TMLN table runs past its chunk");
    return 1;
  }
  TimeLine_Free();
  if (count == 0) return 1;
  TimeLine_SizeTable(int32_t(count));
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t record = GameFile_U32(body + 4 + 4 * i);
    // A zero offset marks an empty slot. It stays null, so the timelines after it keep their
    // indices.
    if (record == 0) continue;
    GameRecordReader file(base);
    const char* const name = file.Text(record);
    CTimeLine* const timeline = new CTimeLine();
    if (file.bad || timeline->Load(base, record) == 0) {
      // Not yet in the table, so it has to be deleted here; timelines loaded before it stay.
      delete timeline;
      char reason[96];
      std::snprintf(reason, sizeof reason, "the TMLN record of timeline %u does not fit the file", i);
      GameFile_Corrupt(reason);
      return 1;
    }
    g_ppTimeLines[i] = timeline;
    g_ppTimeLineNames[i] = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
  }
  return 1;
}

int TimeLine_Prepare() {
  for (int32_t i = 0; i < g_TimeLineCount; i++) {
    if (g_ppTimeLines[i] == nullptr) continue;
    // The timeline index goes here, and CompileMoments adds the event type and each moment's time,
    // so the three together identify the moment being compiled.
    g_EventState.object = i;
    if (g_ppTimeLines[i]->CompileMoments(TimeLine_Name(i)) == 0) return 0;
  }
  return 1;
}

CTimeLine* TimeLine_Get(int32_t index) {
  return (index >= 0 && index < g_TimeLineCount) ? g_ppTimeLines[index] : nullptr;
}

int TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr ? 1 : 0; }

int32_t TimeLine_Count() { return g_TimeLineCount; }

// The returned text belongs to the table and lasts only until that timeline is deleted or the
// table is freed.
const char* TimeLine_Name(int32_t index) {
  if (TimeLine_Get(index) == nullptr || g_ppTimeLineNames[index] == nullptr) return "<undefined>";
  return g_ppTimeLineNames[index];
}

int32_t TimeLine_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_TimeLineCount; i++) {
    if (g_ppTimeLines[i] != nullptr && g_ppTimeLineNames[i] != nullptr && std::strcmp(g_ppTimeLineNames[i], name) == 0)
      return i;
  }
  return -1;
}

// The index is the old count, so slots of deleted timelines are not reused: with 3 slots the new
// one is 3, named "__newtimeline3".
int32_t TimeLine_Add() {
  const int32_t index = g_TimeLineCount;
  TimeLine_SizeTable(index + 1);
  char name[32];
  std::snprintf(name, sizeof name, "__newtimeline%d", index);
  g_ppTimeLines[index] = new CTimeLine();
  g_ppTimeLineNames[index] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  return index;
}

int TimeLine_Delete(int32_t index) {
  CTimeLine* const timeline = TimeLine_Get(index);
  if (timeline == nullptr) return 0;
  g_ppTimeLines[index] = nullptr;
  delete timeline;
  MemoryManager::Free(g_ppTimeLineNames[index]);
  g_ppTimeLineNames[index] = nullptr;
  return 1;
}

// Resetting the pointers and the count lets the table be filled again or freed twice;
// TimeLine_SizeTable would otherwise take the old slots as filled.
void TimeLine_Free() {
  for (int32_t i = 0; i < g_TimeLineCount; i++) {
    delete g_ppTimeLines[i];
    MemoryManager::Free(g_ppTimeLineNames[i]);
  }
  MemoryManager::Free(g_ppTimeLines);
  MemoryManager::Free(g_ppTimeLineNames);
  g_ppTimeLines = nullptr;
  g_ppTimeLineNames = nullptr;
  g_TimeLineCount = 0;
}

void TimeLine_FreeAll() { TimeLine_Free(); }

// --- Performing moments ---------------------------------------------------------------------------

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t index, int32_t moment) {
  if (g_Game.newRoom != kNewRoomNone) return;
  const CTimeLine* const timeline = TimeLine_Get(index);
  if (timeline == nullptr) return;
  const TimeLineMoment* const entry = timeline->GetMomentEntry(moment);
  if (entry == nullptr || (entry->script < 0 && entry->pEvent == nullptr)) return;
  const CurrentEventScope current(index, kEventTimeLine, entry->time);
  // A script takes precedence over an event. Its result is discarded, but still has to be freed
  // because it may hold memory.
  if (entry->script >= 0) {
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    Script_Run(entry->script, self, other, 0, nullptr, &result);
    RValue_Free(&result);
  } else {
    entry->pEvent->Execute(self, other);
  }
}
