// Events: the event record (CEvent), finding an event through an object and
// its parents, performing it with the current-event bookkeeping and the
// nesting limit, the entry points the rest of the runner calls, and the texts
// that name events and keys in messages.
#pragma once

#include <cstdint>

#include "Files/Base/EventKinds.h"

class CCode;
class CInstance;
class CObject;

// Timeline moments run as events of this kind.
constexpr int32_t kEventTimeLine = 100000;
// Nested events deeper than this are refused.
constexpr int32_t kEventMaxDepth = 32;

// One event of an object or one moment of a timeline: the code that runs.
// Present only when its text is not null (an empty text counts).
class CEvent {
 public:
  CEvent() = default;
  virtual ~CEvent();  // deletes the code object
  CEvent(const CEvent&) = delete;
  CEvent& operator=(const CEvent&) = delete;

  // Reads the action list at file offset `list` of the image at base (u32
  // count, then count u32 action-record offsets); only the first action
  // counts. With bytecode its code is the entry whose index is word 8 of the
  // action record, else the text whose offset is word 15 (compiled later).
  // 1 on success; 0 (the file marked damaged) when the list or the record
  // lies outside the image.
  int Load(const uint8_t* base, uint32_t list);
  // Compiles text code under the current object event's name (as the
  // packer names the bytecode of the same event); 1, or 0 after reporting
  // "COMPILATION ERROR in code action" (fatal). Bytecode: 1.
  int Compile();
  // The same under the name given, for the owners of events that are no
  // object's (a timeline's moments).
  int Compile(const char* name);
  // Runs the code with argument_relative cleared; errors are reported.
  void Execute(CInstance* self, CInstance* other);

  CCode* m_pCode = nullptr;       // owned
  const char* m_pText = nullptr;  // in the game file, or "" for compiled code
};

struct ObjectEventState {
  // The event being performed (event_type, event_number, event_object,
  // event_action) and the nesting depth.
  int32_t type = 0;
  int32_t number = 0;
  int32_t object = 0;
  int32_t action = 0;
  int32_t depth = 0;
  // argument_relative of the drag-and-drop actions; cleared while an event
  // runs.
  uint8_t argumentRelative = 0;
  // Advances whenever an event or an object is added or deleted.
  uint32_t tableChanges = 0;
};
extern ObjectEventState g_EventState;

// Makes (object, kind, subtype) the event being performed for its lifetime;
// the one before is current again afterwards.
class CurrentEventScope {
 public:
  CurrentEventScope(int32_t object, int32_t kind, int32_t subtype)
      : m_object(g_EventState.object), m_kind(g_EventState.type), m_subtype(g_EventState.number) {
    g_EventState.object = object;
    g_EventState.type = kind;
    g_EventState.number = subtype;
  }
  ~CurrentEventScope() {
    g_EventState.object = m_object;
    g_EventState.type = m_kind;
    g_EventState.number = m_subtype;
  }
  CurrentEventScope(const CurrentEventScope&) = delete;
  CurrentEventScope& operator=(const CurrentEventScope&) = delete;

 private:
  const int32_t m_object;
  const int32_t m_kind;
  const int32_t m_subtype;
};

// The event (kind, subtype) of object index or of its nearest ancestor that
// has it; for collisions also with the ancestors of the other object. Null
// when none; *foundIn (may be null) receives the object whose table held it.
CEvent* Event_Find(int32_t objectIndex, int32_t kind, int32_t subtype, int32_t* foundIn);
// The lookups of one pass of event (kind, subtype) over many instances: the
// event of each object is found once per pass rather than once per
// instance, and a pass for an event that no object has in its own table can
// be skipped whole. Whatever deletes or adds events or objects while the pass
// runs makes the rest of the pass look up each time. Passes may nest.
class EventPassLookup {
 public:
  EventPassLookup(int32_t kind, int32_t subtype);
  // Event_Find for the instance's object (*foundIn as there).
  CEvent* Find(const CInstance* inst, int32_t* foundIn) const;
  // Runs the event that Find gives on the instance (its own other); whether
  // its object has one.
  bool Perform(CInstance* inst) const;
  // Whether some object has the event in its own table; without one, no
  // instance finds it. The answer is kept while the event tables stay as
  // they are.
  bool AnyObjectHasIt() const;

 protected:
  const int32_t m_kind;
  const int32_t m_subtype;
  const uint32_t m_pass;
  const uint32_t m_changes;
};
// A pass that looks for nothing while no object has the event in its own
// table (as at the pass's start, with no event or object added or deleted
// since), such as the draw pass or the animation ends.
class EventPassIfAny : public EventPassLookup {
 public:
  EventPassIfAny(int32_t kind, int32_t subtype) : EventPassLookup(kind, subtype), m_any(AnyObjectHasIt()) {}
  // Whether an instance may find the event.
  bool MayFind() const { return m_any || g_EventState.tableChanges != m_changes; }
  bool Perform(CInstance* inst) const { return MayFind() && EventPassLookup::Perform(inst); }

 private:
  const bool m_any;
};
// A pass whose event stays the current one for the whole pass (event_type
// and event_number; each run sets event_object): nothing may run between
// the instances' runs. What was current before comes back when the pass
// ends.
class EventPassRun : public EventPassLookup {
 public:
  EventPassRun(int32_t kind, int32_t subtype);
  ~EventPassRun();
  EventPassRun(const EventPassRun&) = delete;
  EventPassRun& operator=(const EventPassRun&) = delete;
  // As EventPassLookup::Perform.
  bool Perform(CInstance* inst) const;

 private:
  const int32_t m_outerObject;
  const int32_t m_outerKind;
  const int32_t m_outerSubtype;
  const uint8_t m_outerRelative;
};
// Frees what the pass lookups remember (with the object table).
void Event_PassLookupFree();

// Finds and runs the event; more than 32 nested events is a fatal error and
// the deeper event does not run.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subtype);
// As PerformEvent with the instance's own object, unless a room change is
// pending (only create events of persistent instances run then).
void PerformEvent_Instance(CInstance* inst, CInstance* other, int32_t kind, int32_t subtype);
void PerformEvent_Object(CInstance* inst, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subtype);
// As PerformEvent_Instance for an event that Event_Find already returned for
// the instance's object (foundIn: the object whose table held it), so that a
// caller who looked for the event does not look again.
void PerformEvent_Found(CInstance* inst, CInstance* other, CEvent* event, int32_t foundIn, int32_t kind,
                        int32_t subtype);
// The event on every active instance of the current room (each its own other).
void PerformEvent_All(int32_t kind, int32_t subtype);
// Event code may delete the event or the object it belongs to while it runs
// (timeline_moment_clear, object_delete): these delete at once when no event
// code is running, else once the outermost event has finished.
void Event_Release(CEvent* event);
void Event_ReleaseObject(CObject* object);
// The library initialisation texts: nothing fills that list here.
void Event_RunLibraryInit();

// Names: the tables behind messages and code-unit names. Formatted texts live
// in static buffers, valid until the next call.
const char* Event_GetKeyName(int32_t code);
const char* Event_GetMouseEventName(int32_t subtype);
const char* Event_GetOtherEventName(int32_t subtype);
const char* Event_GetAsyncEventName(int32_t subtype);
const char* Event_GetName(int32_t kind, int32_t subtype);
const char* Event_GetDisplayName(int32_t kind, int32_t subtype);
