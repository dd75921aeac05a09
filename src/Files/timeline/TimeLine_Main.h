// Timelines: lists of moments (at step t of the timeline, run this code), the
// timeline table, the TMLN chunk loader, the moment queries and the timeline
// stage of the game step, which advances every running instance's position
// and performs the moments it passed.
//
// Chunk loaders take the chunk body, its length and the file base; offsets in
// the body count from the base (see Files/Base/GameFile.h for bounded
// reading).
#pragma once

#include <cstdint>

class CEvent;
class CInstance;

// One moment: its time and what runs then, a script (script >= 0) or an event
// (owned).
struct TimeLineMoment {
  int32_t time;
  int32_t script;
  CEvent* pEvent;
};

class CTimeLine {
 public:
  CTimeLine() = default;
  virtual ~CTimeLine();  // Clear
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;

  // Every moment released; no moments.
  void Clear();
  // Fills the timeline from its TMLN record at file offset `record`. 1 on
  // success; 0 when the record or a moment's action list does not fit.
  int Load(const uint8_t* base, uint32_t record);
  // Compiles the moments of text games (event kind 100000, number the time),
  // each named as the packer names its bytecode: "tql_Timeline_" + the
  // timeline's name + "_moment_" + the time.
  int CompileMoments(const char* timelineName);

  int32_t GetMomentCount() const { return m_count; }
  // Moment k, null outside the moments.
  const TimeLineMoment* GetMomentEntry(int32_t k) const;
  // Time of moment k, 0 outside the moments.
  int32_t GetMomentTime(int32_t k) const;
  // -1 without moments or for t below the first time; else the highest index
  // whose time is at most t.
  int32_t FindMomentAtOrBefore(double t) const;
  // 0 without moments; the count for t above the last time; else the lowest
  // index whose time is at least t.
  int32_t FindMomentAtOrAfter(double t) const;
  // The moment of exactly that time, or -1.
  int32_t FindMoment(int32_t time) const;
  // timeline_moment_add_script: a new moment after the last one of a smaller
  // time, or the moment of that time runs the script from now on.
  void AddMomentScript(int32_t time, int32_t script);
  void SetMomentScript(int32_t time, int32_t script);
  // timeline_moment_clear: the moment of that time is released and taken out;
  // the moments after it move down, so the count shrinks by one.
  void DeleteMoment(int32_t time);

 private:
  void Release(TimeLineMoment& moment);
  TimeLineMoment* InsertAt(int32_t k);

  TimeLineMoment* m_pMoments = nullptr;  // memory-manager block, in time order
  int32_t m_count = 0;
  int32_t m_capacity = 0;
};

// Empties the table before the game file's timelines are loaded, and gives
// error reports the timelines' names.
void TimeLine_Init();
int TimeLine_Load(uint8_t* body, uint32_t length, uint8_t* base);
int TimeLine_Prepare();
// The timeline of an index; null when negative, beyond the table or deleted.
CTimeLine* TimeLine_Get(int32_t index);
int TimeLine_Exists(int32_t index);
int32_t TimeLine_Count();
// The name, or "<undefined>".
const char* TimeLine_Name(int32_t index);
int32_t TimeLine_Find(const char* name);
// timeline_add: a new empty timeline "__newtimeline<index>"; its index.
int32_t TimeLine_Add();
// timeline_delete: 0 when there is no such timeline; else the slot is emptied
// (later timelines keep their indices) and 1.
int TimeLine_Delete(int32_t index);
void TimeLine_Free();
void TimeLine_FreeAll();

// Runs moment k of a timeline as the event (100000, its time) of that
// timeline; nothing while a room change is pending or for a missing moment.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int32_t index, int32_t moment);
