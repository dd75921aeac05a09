/*
 * Finds the code that an object or one of its ancestors has for an event, runs it as the current
 * event within a nesting limit, and turns event numbers into names for reports. Single events go
 * from the PerformEvent functions through Event_Find to RunEvent. Passes over many instances use
 * EventPassLookup or EventPassRun, which share one table of what each object index found.
 * Releasing an event or object raises g_EventState.tableChanges, which outdates remembered
 * answers, and the deletion waits until the outermost running code has ended.
 */
#include "Files/Object/Event.h"

#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Base/EventKinds.h"
#include "Files/Base/GameFile.h"
#include "Files/Base/RunState.h"
#include "Memory/MemoryManager.h"

ObjectEventState g_EventState;

namespace {

// Action records: the code-entry index is word 8, the text offset word 15.
constexpr uint32_t kActionCodeIndex = 32;
// Both offsets count bytes at four to a word: 8 * 4 = 32 and 15 * 4 = 60.
constexpr uint32_t kActionText = 60;

// Two buffers, because Event_GetName formats a key name held in g_KeyName into g_EventName, and
// snprintf must not read from the buffer it writes. Each later formatted name overwrites the one
// before.
char g_KeyName[64];
char g_EventName[512];

bool RoomChangePending() { return g_Game.newRoom != kNewRoomNone; }

// Event code running (nested runs count each), and what waits for its end.
int32_t g_Running = 0;
// Both lists own their items from Defer until FlushLate; an empty list is a null pointer with
// count 0.
CEvent** g_ppLateEvents = nullptr;
int32_t g_LateEventCount = 0;
CObject** g_ppLateObjects = nullptr;
int32_t g_LateObjectCount = 0;

// Grows the list by exactly one pointer per call. The count is raised after the resize, so it
// matches the slots filled.
template <typename T>
void Defer(T*** list, int32_t* count, T* item) {
  MemoryManager::Resize(list, uint32_t(*count + 1) * sizeof(T*), __FILE__, __LINE__);
  (*list)[(*count)++] = item;
}

// Called by RunCode once g_Running is back at 0, so a release made from within a destructor
// deletes at once and does not grow the list being walked.
void FlushLate() {
  // Deleting may run no code, so nothing is added meanwhile.
  for (int32_t i = 0; i < g_LateEventCount; i++) delete g_ppLateEvents[i];
  for (int32_t i = 0; i < g_LateObjectCount; i++) delete g_ppLateObjects[i];
  MemoryManager::Free(g_ppLateEvents);
  MemoryManager::Free(g_ppLateObjects);
  g_ppLateEvents = nullptr;
  g_ppLateObjects = nullptr;
  // The counts must drop together with the pointers: a count left over would make the end of the
  // next run walk a freed list.
  g_LateEventCount = g_LateObjectCount = 0;
}

// The events of one chain, from the start object upwards; the walk is bounded
// by the object count, so a parent loop made at run time cannot hang it.
CEvent* FindInChain(const CObject* start, int32_t kind, int32_t subtype, int32_t* foundIn) {
  // With 3 objects the walk may take 4 steps, one more than a chain without a loop can need.
  int32_t steps = g_Objects.count + 1;
  for (const CObject* obj = start; obj != nullptr && steps-- > 0; obj = obj->GetParent()) {
    CEvent* const event = obj->GetEvent(kind, subtype);
    // A non-null text is the sign that an event has code. One without it counts as absent, so the
    // search goes on to the parent.
    if (event != nullptr && event->m_pText != nullptr) {
      if (foundIn != nullptr) *foundIn = obj->m_index;
      return event;
    }
  }
  return nullptr;
}

// While a room change is pending, just the create event of a persistent instance still runs. A
// null instance is refused first, which lets callers read inst after this test.
bool MayPerform(const CInstance* inst, int32_t kind) {
  return inst != nullptr && (!RoomChangePending() || (inst->m_persistent && kind == eEventCreate));
}

// Runs event code with argument_relative already cleared. An event's result
// is not kept: the code releases whatever it would be.
inline void RunCode(CCode* code, CInstance* self, CInstance* other) {
  // Counts nested runs so that the release functions know that code is on the stack. An inner run
  // ending takes the count from 2 to 1 and deletes nothing, since the outer code may belong to the
  // very event or object that was released.
  ++g_Running;
  Code_ExecuteReportErrors(self, other, code, nullptr);
  if (--g_Running == 0 && (g_LateEventCount != 0 || g_LateObjectCount != 0)) FlushLate();
}

// CEvent::Execute, here so that RunEvent runs it in place.
inline void ExecuteCode(CCode* code, CInstance* self, CInstance* other) {
  // The flag belongs to the calling code: it is saved, cleared for the nested event and put back,
  // so an event performed in mid-action does not disturb its caller.
  const uint8_t relative = g_EventState.argumentRelative;
  g_EventState.argumentRelative = 0;
  RunCode(code, self, other);
  g_EventState.argumentRelative = relative;
}

// An event nested deeper than the limit: reported, and not run.
__attribute__((noinline)) void RefuseTooDeep() {
  Code_RuntimeError("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting",
                    true);
  // Takes back the increment the caller made before its test, so a caller that gets here must
  // return without lowering the depth itself.
  --g_EventState.depth;
}

// Runs a found event as the current event, within the nesting limit.
__attribute__((always_inline)) inline void RunEvent(CInstance* self, CInstance* other, CEvent* event, int32_t foundIn,
                                                    int32_t kind, int32_t subtype) {
  // The depth is raised before the comparison, so kEventMaxDepth nested runs are allowed and the
  // next one is refused.
  if (++g_EventState.depth > kEventMaxDepth) {
    RefuseTooDeep();
    return;
  }
  {
    // The current object is the one the event was found in, which for an inherited event is an
    // ancestor and not the object of self. The inner braces end this scope before the depth drops.
    const CurrentEventScope current(foundIn, kind, subtype);
    ExecuteCode(event->m_pCode, self, other);
  }
  --g_EventState.depth;
}

}  // namespace

// --- CEvent ------------------------------------------------------------------------------

CEvent::~CEvent() { delete m_pCode; }

// Reads the first action of an event's list, whose offset stands 4 bytes into the list. Returns 0
// when the data is bad and 1 otherwise; an empty list is a success that leaves the event as it
// was.
int CEvent::Load(const uint8_t* base, uint32_t list) {
  GameRecordReader file(base);
  const uint32_t actions = file.List(list);
  if (file.bad) return 0;
  if (actions == 0) return 1;
  const uint32_t action = file.U32(uint64_t(list) + 4);
  // The old code goes before the new is read, and both fields are cleared, so a failure further
  // down leaves an event that lookups treat as absent instead of a dangling pointer.
  delete m_pCode;
  m_pCode = nullptr;
  m_pText = nullptr;
  if (g_Code.bytecode || g_Code.native) {
    const int32_t index = file.I32(uint64_t(action) + kActionCodeIndex);
    if (file.bad) return 0;
    // Code from an entry index has no source text here, but lookups skip an event whose text is
    // null, so the field needs some non-null pointer.
    m_pText = "";
    m_pCode = new CCode();
    m_pCode->InitFromIndex(index, 0);
    return 1;
  }
  // The pointer is kept as it came, and the destructor deletes m_pCode alone. A null text is no
  // error: the event loads with neither text nor code.
  const char* const text = file.Text(uint64_t(action) + kActionText);
  if (file.bad) return 0;
  m_pText = text;
  if (text != nullptr) {
    m_pCode = new CCode();
    m_pCode->InitFromText(text, 0);
  }
  return 1;
}

// Builds the code's name from g_EventState, so object, type, number and action must describe this
// event before the call. Returns 1 also when there is nothing to compile, which makes repeated
// calls harmless.
int CEvent::Compile() {
  if (g_Code.bytecode || g_Code.native || m_pCode == nullptr || m_pCode->m_compiled) return 1;
  // An object's event is named by its kind and subtype (a collision by the
  // other object) as the packer names the bytecode of the same event, so that
  // a report, the debugger and the profiler name the same event whichever
  // form the code came in.
  static const char* const kKindWords[] = {"Create", "Destroy", "Alarm", "Step",     "Collision", "Keyboard",
                                           "Mouse",  "Other",   "Draw",  "KeyPress", "KeyRelease"};
  const int32_t kind = g_EventState.type, subtype = g_EventState.number;
  char name[1024];
  // The kind itself indexes kKindWords, so the order of the words has to follow the numbering of
  // the kinds.
  if (kind >= eEventCreate && kind <= eEventKeyRelease) {
    char sub[512];
    if (kind == eEventCollision)
      std::snprintf(sub, sizeof sub, "%s", Object_Name(subtype));
    else
      std::snprintf(sub, sizeof sub, "%d", subtype);
    // For an object named ball, alarm 2 gives tql_Object_ball_Alarm_2, and a collision with wall
    // gives tql_Object_ball_Collision_wall. Names too long for the buffers are cut.
    std::snprintf(name, sizeof name, "tql_Object_%s_%s_%s", Object_Name(g_EventState.object), kKindWords[kind], sub);
  } else {
    // Kinds without a word in the table take their name from Event_GetName and end in the action
    // number instead of the subtype.
    std::snprintf(name, sizeof name, "tql_Object_%s_%s_%d", Object_Name(g_EventState.object),
                  Event_GetName(kind, subtype), g_EventState.action);
  }
  return Compile(name);
}

// Returns 0 only after a failed compile, which has then been reported; m_pCode->Compile answers
// non-zero for success.
int CEvent::Compile(const char* name) {
  if (g_Code.bytecode || g_Code.native || m_pCode == nullptr || m_pCode->m_compiled) return 1;
  if (m_pCode->Compile(name) != 0) return 1;
  char text[2048];
  std::snprintf(text, sizeof text, "COMPILATION ERROR in code action\n%s",
                g_ErrorState.pLastCodeError != nullptr ? g_ErrorState.pLastCodeError : "");
  // The message is already copied into text, and the error flag is back at 0 before the report
  // starts.
  g_ErrorState.codeError = 0;
  Code_RuntimeError(text, true);
  return 0;
}

// Runs the code without the current-event scope, the nesting limit or the room-change rule; those
// belong to the PerformEvent functions and the passes. m_pCode must be set.
void CEvent::Execute(CInstance* self, CInstance* other) { ExecuteCode(m_pCode, self, other); }

// Takes ownership of the event, which the caller must already have taken out of its object's
// table, or a later lookup could still reach it. Null is ignored.
void Event_Release(CEvent* event) {
  if (event == nullptr) return;
  // Raised even when the deletion is put off, so a pass under way stops using its remembered
  // pointers at once, not just when the memory goes.
  ++g_EventState.tableChanges;
  if (g_Running > 0) {
    Defer(&g_ppLateEvents, &g_LateEventCount, event);
  } else {
    delete event;
  }
}

// The same for a whole object: code that causes its own object to be released keeps running on
// live memory until the outermost run ends.
void Event_ReleaseObject(CObject* object) {
  if (object == nullptr) return;
  ++g_EventState.tableChanges;
  if (g_Running > 0) {
    Defer(&g_ppLateObjects, &g_LateObjectCount, object);
  } else {
    delete object;
  }
}

// --- Finding and performing ---------------------------------------------------------------

namespace {

// The event each object performs in the pass numbered `pass`.
struct PassEntry {
  // 0 marks an entry not yet filled: g_PassNumber is raised before use, so the first pass is
  // number 1.
  uint32_t pass;
  int32_t foundIn;
  // Null is a remembered answer too: the chain was searched without result, and further instances
  // of the object need no new search.
  CEvent* event;
};
PassEntry* g_pPassEntries = nullptr;  // memory-manager block, by object index
int32_t g_PassEntryCount = 0;
// Passes may nest and overwrite each other's entries in the shared table. The number tells whose
// an entry is, so the loser merely searches again.
uint32_t g_PassNumber = 0;

}  // namespace

EventPassLookup::EventPassLookup(int32_t kind, int32_t subtype)
    : m_kind(kind), m_subtype(subtype), m_pass(++g_PassNumber), m_changes(g_EventState.tableChanges) {
  // The table grows to the object count and is not cut back here. Objects added during the pass
  // lie beyond its end and are looked up directly.
  if (g_PassEntryCount < g_Objects.count) {
    MemoryManager::Resize(&g_pPassEntries, uint32_t(g_Objects.count) * sizeof(PassEntry), __FILE__, __LINE__);
    // New entries get pass 0, so that whatever the resized block held cannot pass for an answer.
    for (int32_t i = g_PassEntryCount; i < g_Objects.count; i++) g_pPassEntries[i] = PassEntry{0, 0, nullptr};
    g_PassEntryCount = g_Objects.count;
  }
}

namespace {

// The lookup of an object whose entry is not this pass's yet, or of any
// object once the tables changed.
__attribute__((noinline)) CEvent* FindAndRemember(int32_t index, int32_t kind, int32_t subtype, uint32_t pass,
                                                  uint32_t changes, int32_t* foundIn) {
  *foundIn = index;
  // m_changes is fixed when the pass starts, so after one table change the rest of that pass
  // searches afresh for each instance and stores nothing.
  if (index < 0 || index >= g_PassEntryCount || g_EventState.tableChanges != changes) {
    return Event_Find(index, kind, subtype, foundIn);
  }
  PassEntry& entry = g_pPassEntries[index];
  // Preset because Event_Find writes foundIn only when it finds an event.
  int32_t found = index;
  CEvent* const event = Event_Find(index, kind, subtype, &found);
  entry = PassEntry{pass, found, event};
  *foundIn = found;
  return event;
}

}  // namespace

// The first instance of object 7 in pass 12 misses here and fills entry 7; later ones get the
// stored event after three comparisons. A changed table or another pass's number in the entry
// leads to the slow path.
CEvent* EventPassLookup::Find(const CInstance* inst, int32_t* foundIn) const {
  const int32_t index = inst->m_objectIndex;
  if (index >= 0 && index < g_PassEntryCount && g_EventState.tableChanges == m_changes) {
    const PassEntry& entry = g_pPassEntries[index];
    if (entry.pass == m_pass) {
      *foundIn = entry.foundIn;
      return entry.event;
    }
  }
  return FindAndRemember(index, m_kind, m_subtype, m_pass, m_changes, foundIn);
}

// The result tells whether the object has the event, not whether it ran: an event held back by a
// pending room change still gives true.
bool EventPassLookup::Perform(CInstance* inst) const {
  int32_t foundIn = 0;
  CEvent* const event = Find(inst, &foundIn);
  if (event == nullptr) return false;
  if (MayPerform(inst, m_kind)) RunEvent(inst, inst, event, foundIn, m_kind, m_subtype);
  return true;
}

EventPassRun::EventPassRun(int32_t kind, int32_t subtype)
    : EventPassLookup(kind, subtype),
      m_outerObject(g_EventState.object),
      m_outerKind(g_EventState.type),
      m_outerSubtype(g_EventState.number),
      m_outerRelative(g_EventState.argumentRelative) {
  // Kind and subtype are set once for the whole pass, which spares a scope per instance; Perform
  // then writes just the object and the relative flag.
  g_EventState.type = kind;
  g_EventState.number = subtype;
}

// Perform leaves the object and the relative flag changed, so all four values are put back here.
// Nested runs must therefore end in the reverse order of their start.
EventPassRun::~EventPassRun() {
  g_EventState.object = m_outerObject;
  g_EventState.type = m_outerKind;
  g_EventState.number = m_outerSubtype;
  g_EventState.argumentRelative = m_outerRelative;
}

bool EventPassRun::Perform(CInstance* inst) const {
  int32_t foundIn = 0;
  CEvent* const event = Find(inst, &foundIn);
  if (event == nullptr) return false;
  if (!MayPerform(inst, m_kind)) return true;
  // The same limit as in RunEvent, with the depth raised first; RefuseTooDeep lowers it again on
  // the refused path.
  if (++g_EventState.depth > kEventMaxDepth) {
    // Reported as RunEvent reports it, under the event current before.
    const CurrentEventScope outer(m_outerObject, m_outerKind, m_outerSubtype);
    RefuseTooDeep();
    return true;
  }
  // Nested runs put back the pass's event; only the object differs.
  g_EventState.object = foundIn;
  // Cleared for each instance, since the previous one's code may have left it set. RunCode is
  // enough here because the destructor restores the outer value.
  g_EventState.argumentRelative = 0;
  RunCode(event->m_pCode, inst, inst);
  --g_EventState.depth;
  return true;
}

// With the count at 0, a lookup still alive fails its range test and goes to Event_Find instead of
// the freed block. The next lookup constructed allocates the table anew.
void Event_PassLookupFree() {
  MemoryManager::Free(g_pPassEntries);
  g_pPassEntries = nullptr;
  g_PassEntryCount = 0;
  ++g_EventState.tableChanges;
}

namespace {

// The answers of AnyObjectHasIt by event (a slot per hash of kind and
// subtype, the last event asked about holding it), each with the table
// changes it was found at.
struct AnyAnswer {
  int32_t kind;
  int32_t subtype;
  uint32_t changes;
  // Tells an unused slot from a real answer: a zeroed slot would otherwise match kind 0, subtype 0
  // at change count 0.
  bool valid;
  bool any;
};
constexpr uint32_t kAnyAnswers = 61;  // prime: subtypes 64 apart take different slots
AnyAnswer g_AnyAnswers[kAnyAnswers] = {};

// Parents need no walk: an inherited event stands in the ancestor's own table, and the loop visits
// that object as well.
bool AnyObjectHas(int32_t kind, int32_t subtype) {
  for (int32_t i = 0; i < g_Objects.count; i++) {
    const CObject* const obj = Object_FindById(i);
    if (obj == nullptr) continue;
    const CEvent* const event = obj->GetEvent(kind, subtype);
    if (event != nullptr && event->m_pText != nullptr) return true;
  }
  return false;
}

}  // namespace

bool EventPassLookup::AnyObjectHasIt() const {
  // Kind 3, subtype 1 gives 292 % 61 = 48, and so does subtype 62 (353 % 61). Such events evict
  // each other, which costs a new scan but no wrong answer, as kind and subtype are compared. The
  // unsigned casts keep the index in range for negative values.
  AnyAnswer& answer = g_AnyAnswers[(uint32_t(m_kind) * 97u + uint32_t(m_subtype)) % kAnyAnswers];
  if (!answer.valid || answer.kind != m_kind || answer.subtype != m_subtype || answer.changes != g_EventState.tableChanges)
    answer = AnyAnswer{m_kind, m_subtype, g_EventState.tableChanges, true, AnyObjectHas(m_kind, m_subtype)};
  return answer.any;
}

// Returns null quietly for an unknown object, but reports a kind out of range or a negative
// subtype. foundIn may be null and is left untouched when nothing is found.
CEvent* Event_Find(int32_t objectIndex, int32_t kind, int32_t subtype, int32_t* foundIn) {
  const CObject* const start = Object_FindById(objectIndex);
  if (start == nullptr) return nullptr;
  if (kind < 0 || kind >= eEventKindCount || subtype < 0) {
    Code_RuntimeError("Invalid event argument", true);
    return nullptr;
  }
  CEvent* event = FindInChain(start, kind, subtype, foundIn);
  if (event != nullptr || kind != eEventCollision) return event;
  // A collision event with an ancestor of the other object, nearest first,
  // once the other object itself was looked for along the whole chain.
  const CObject* const otherObject = Object_FindById(subtype);
  if (otherObject == nullptr) return nullptr;
  int32_t steps = g_Objects.count + 1;
  // If A with parent P meets B with parent W, the order is A with B, P with B, A with W, P with W.
  // An inherited event for the exact object thus wins over A's own event for W.
  for (const CObject* ancestor = otherObject->GetParent(); ancestor != nullptr && steps-- > 0;
       ancestor = ancestor->GetParent()) {
    // foundIn names the object on the start's side. Which ancestor of the other object matched is
    // not passed on, so the event still runs under the original subtype.
    event = FindInChain(start, kind, ancestor->m_index, foundIn);
    if (event != nullptr) return event;
  }
  return nullptr;
}

// Does not ask MayPerform, so the room-change rule is left to the caller. An object without the
// event is passed over silently.
void PerformEvent(CInstance* self, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subtype) {
  int32_t foundIn = objectIndex;
  CEvent* const event = Event_Find(objectIndex, kind, subtype, &foundIn);
  if (event != nullptr) RunEvent(self, other, event, foundIn, kind, subtype);
}

// The test has to come first: it also keeps a null instance from being read for its object index.
void PerformEvent_Instance(CInstance* inst, CInstance* other, int32_t kind, int32_t subtype) {
  if (MayPerform(inst, kind)) PerformEvent(inst, other, inst->m_objectIndex, kind, subtype);
}

// For a caller that has already looked the event up. It must be non-null and not released since,
// because RunEvent reads its code without a check.
void PerformEvent_Found(CInstance* inst, CInstance* other, CEvent* event, int32_t foundIn, int32_t kind,
                        int32_t subtype) {
  if (MayPerform(inst, kind)) RunEvent(inst, other, event, foundIn, kind, subtype);
}

// The object whose event runs is the caller's choice, so an instance can perform an ancestor's
// version of an event that its own object overrides.
void PerformEvent_Object(CInstance* inst, CInstance* other, int32_t objectIndex, int32_t kind, int32_t subtype) {
  if (MayPerform(inst, kind)) PerformEvent(inst, other, objectIndex, kind, subtype);
}

void PerformEvent_All(int32_t kind, int32_t subtype) {
  if (RoomChangePending() || g_RunState.pRoom == nullptr) return;
  // Instances the pass's own events create are not visited by it.
  const uint64_t stamp = Instance_TakePassStamp();
  CInstance* inst = g_Instances.pRunList->m_pFirst;
  while (inst != nullptr) {
    // The successor is taken first: the event may destroy or move this one.
    CInstance* const next = inst->m_pNext;
    // With a stamp of 40, an instance created at 41 is passed over. If an event asks for a room
    // change, the walk still goes on to the end, but MayPerform then refuses the remaining
    // instances, apart from the create event of persistent ones.
    if (!inst->m_marked && !inst->m_deactivated && inst->m_creationStamp <= stamp)
      PerformEvent_Instance(inst, inst, kind, subtype);
    inst = next;
  }
}

void Event_RunLibraryInit() {}

// --- Names ---------------------------------------------------------------------------------

const char* Event_GetKeyName(int32_t code) {
  // Names from this switch are literals and stay valid; those formatted further down share
  // g_KeyName and last until the next formatted key name.
  switch (code) {
    case 0: return "<no key>";
    case 1: return "<any key>";
    case 8: return "<Backspace>";
    case 9: return "<Tab>";
    case 13: return "<Enter>";
    case 16: return "<Shift>";
    case 17: return "<Ctrl>";
    case 18: return "<Alt>";
    case 27: return "<Escape>";
    case 32: return "<Space>";
    case 33: return "<Page Up>";
    case 34: return "<Page Down>";
    case 35: return "<End>";
    case 36: return "<Home>";
    case 37: return "<Left>";
    case 38: return "<Up>";
    case 39: return "<Right>";
    case 40: return "<Down>";
    case 45: return "<Insert>";
    case 46: return "<Delete>";
    case 106: return "Keypad *";
    case 107: return "Keypad +";
    case 109: return "Keypad -";
    case 110: return "Keypad .";
    case 111: return "Keypad /";
    default: break;
  }
  // Digit and letter codes equal their ASCII characters, so 65 gives A-key. On the keypad 96 gives
  // Keypad-0, and 112 gives F1 (112 - 111).
  if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90)) {
    std::snprintf(g_KeyName, sizeof g_KeyName, "%c-key", char(code));
  } else if (code >= 96 && code <= 105) {
    std::snprintf(g_KeyName, sizeof g_KeyName, "Keypad-%d", code - 96);
  } else if (code >= 112 && code <= 123) {
    std::snprintf(g_KeyName, sizeof g_KeyName, "F%d", code - 111);
  } else {
    return "<unknown>";
  }
  return g_KeyName;
}

const char* Event_GetMouseEventName(int32_t subtype) {
  static const char* const kNames[] = {
      "Left Button",    "Right Button",    "Middle Button",   "No Button",   "Left Pressed",
      "Right Pressed",  "Middle Pressed",  "Left Released",   "Right Released", "Middle Released",
      "Mouse Enter",    "Mouse Leave"};
  static const char* const kJoystick1[] = {"Joystick 1 Left", "Joystick 1 Right", "Joystick 1 Up", "Joystick 1 Down"};
  static const char* const kJoystick2[] = {"Joystick 2 Left", "Joystick 2 Right", "Joystick 2 Up", "Joystick 2 Down"};
  static const char* const kButtons1[] = {"Joystick 1 Button 1", "Joystick 1 Button 2", "Joystick 1 Button 3",
                                          "Joystick 1 Button 4", "Joystick 1 Button 5", "Joystick 1 Button 6",
                                          "Joystick 1 Button 7", "Joystick 1 Button 8"};
  static const char* const kButtons2[] = {"Joystick 2 Button 1", "Joystick 2 Button 2", "Joystick 2 Button 3",
                                          "Joystick 2 Button 4", "Joystick 2 Button 5", "Joystick 2 Button 6",
                                          "Joystick 2 Button 7", "Joystick 2 Button 8"};
  static const char* const kGlobal[] = {"Glob Left Button",   "Glob Right Button",   "Glob Middle Button",
                                        "Glob Left Pressed",  "Glob Right Pressed",  "Glob Middle Pressed",
                                        "Glob Left Released", "Glob Right Released", "Glob Middle Released"};
  // Each range must be as long as its table, less its first subtype as the index: 23 gives
  // kButtons1[2], Joystick 1 Button 3. The gaps between ranges, such as 12 to 15 and 20, fall
  // through to the unknown text.
  if (subtype >= 0 && subtype <= 11) return kNames[subtype];
  if (subtype >= 16 && subtype <= 19) return kJoystick1[subtype - 16];
  if (subtype >= 21 && subtype <= 28) return kButtons1[subtype - 21];
  if (subtype >= 31 && subtype <= 34) return kJoystick2[subtype - 31];
  if (subtype >= 36 && subtype <= 43) return kButtons2[subtype - 36];
  if (subtype >= 50 && subtype <= 58) return kGlobal[subtype - 50];
  if (subtype == 60) return "Mouse Wheel Up";
  if (subtype == 61) return "Mouse Wheel Down";
  return "<unknown>";
}

const char* Event_GetOtherEventName(int32_t subtype) {
  static const char* const kNames[] = {"Outside Room", "Intersect Boundary", "Game Start",    "Game End",
                                       "Room Start",   "Room End",           "No More Lives", "Animation End",
                                       "End Of Path",  "No More Health"};
  static const char* const kUser[] = {"User Defined 0",  "User Defined 1",  "User Defined 2",  "User Defined 3",
                                      "User Defined 4",  "User Defined 5",  "User Defined 6",  "User Defined 7",
                                      "User Defined 8",  "User Defined 9",  "User Defined 10", "User Defined 11",
                                      "User Defined 12", "User Defined 13", "User Defined 14", "User Defined 15"};
  static const char* const kOutside[] = {"Outside View 0", "Outside View 1", "Outside View 2", "Outside View 3",
                                         "Outside View 4", "Outside View 5", "Outside View 6", "Outside View 7"};
  static const char* const kBoundary[] = {"Boundary View 0", "Boundary View 1", "Boundary View 2", "Boundary View 3",
                                          "Boundary View 4", "Boundary View 5", "Boundary View 6", "Boundary View 7"};
  // Subtype 12 gives kUser[2], User Defined 2. 58 lies directly behind the eight boundary views
  // (50 to 57) and has its own test.
  if (subtype >= 0 && subtype <= 9) return kNames[subtype];
  if (subtype >= 10 && subtype <= 25) return kUser[subtype - 10];
  if (subtype == 30) return "Close Button";
  if (subtype >= 40 && subtype <= 47) return kOutside[subtype - 40];
  if (subtype >= 50 && subtype <= 57) return kBoundary[subtype - 50];
  if (subtype == 58) return "Animation Update";
  return "<unknown>";
}

const char* Event_GetAsyncEventName(int32_t subtype) {
  switch (subtype) {
    case kAsyncEventImageLoaded: return "Image Loaded";
    case kAsyncEventSoundLoaded: return "Sound Loaded";
    case kAsyncEventHTTP: return "HTTP";
    case kAsyncEventDialog: return "Dialog";
    case kAsyncEventIAP: return "IAP";
    case kAsyncEventCloud: return "Cloud";
    case kAsyncEventNetworking: return "Networking";
    case kAsyncEventSteam: return "Steam";
    case kAsyncEventSocial: return "Social";
    case kAsyncEventPush: return "Push";
    case kAsyncEventSaveLoad: return "Save-Load";
    case kAsyncEventAudioRecording: return "Audio Recording";
    case kAsyncEventAudioPlayback: return "Audio Playback";
    case kAsyncEventSystem: return "System Event";
    default: return "<unknown>";
  }
}

// The result is either a literal or g_EventName, which the next call here or to
// Event_GetDisplayName may overwrite; a caller that needs two names at once must copy the first.
const char* Event_GetName(int32_t kind, int32_t subtype) {
  char* const out = g_EventName;
  const size_t size = sizeof g_EventName;
  switch (kind) {
    case eEventCreate: return "Create";
    case eEventDestroy: return "Destroy";
    case eEventAlarm: std::snprintf(out, size, "Alarm %d", subtype); break;
    case eEventStep:
      // Subtype 1 gives BeginStep, 2 gives EndStep, and any other value plain Step.
      std::snprintf(out, size, "%s%s", subtype == 1 ? "Begin" : (subtype == 2 ? "End" : ""), "Step");
      break;
    case eEventCollision: std::snprintf(out, size, "%s", Object_Name(subtype)); break;
    case eEventKeyboard: std::snprintf(out, size, "%s", Event_GetKeyName(subtype)); break;
    case eEventMouse: return Event_GetMouseEventName(subtype);
    case eEventOther:
      // Asynchronous events share this kind with the ordinary ones; subtypes from 60 up are looked
      // up among the asynchronous names.
      return subtype > 59 ? Event_GetAsyncEventName(subtype) : Event_GetOtherEventName(subtype);
    case eEventDraw: return "Draw";
    case eEventKeyPress: std::snprintf(out, size, "%s%s", "press ", Event_GetKeyName(subtype)); break;
    case eEventKeyRelease: std::snprintf(out, size, "%s%s", "release ", Event_GetKeyName(subtype)); break;
    default: return "<Unknown Event>";
  }
  return out;
}

// Writes to the same buffer as Event_GetName, so a formatted name obtained there does not survive
// this call.
const char* Event_GetDisplayName(int32_t kind, int32_t subtype) {
  char* const out = g_EventName;
  const size_t size = sizeof g_EventName;
  switch (kind) {
    case eEventCreate: return "Create Event";
    case eEventDestroy: return "Destroy Event";
    case eEventAlarm: std::snprintf(out, size, "Alarm Event for alarm %d", subtype); break;
    case eEventStep: std::snprintf(out, size, " Step Event%d", subtype); break;
    // Named after the other object, as a collision event is.
    case eEventCollision: std::snprintf(out, size, "Collision Event with %s", Object_Name(subtype)); break;
    case eEventKeyboard:
      // The key's name is put in the middle: code 32 gives Keyboard Event for <Space> Key.
      std::snprintf(out, size, "%s%s%s", "Keyboard Event for ", Event_GetKeyName(subtype), " Key");
      break;
    case eEventMouse: std::snprintf(out, size, "%s%s", "Mouse Event for ", Event_GetMouseEventName(subtype)); break;
    case eEventOther:
      if (subtype > 59) {
        std::snprintf(out, size, "Async Event: %s", Event_GetAsyncEventName(subtype));
      } else {
        std::snprintf(out, size, "%s%s", "Other Event: ", Event_GetOtherEventName(subtype));
      }
      break;
    case eEventDraw: return "Draw Event";
    case eEventKeyPress:
      std::snprintf(out, size, "%s%s%s", "Key Press Event for ", Event_GetKeyName(subtype), " Key");
      break;
    case eEventKeyRelease:
      std::snprintf(out, size, "%s%s%s", "Key Release Event for ", Event_GetKeyName(subtype), " Key");
      break;
    default: return "<Unknown Event>";
  }
  return out;
}
