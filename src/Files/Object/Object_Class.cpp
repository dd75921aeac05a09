/*
 * Holds an object's defaults, its event table and its lists of instances, and fills the first two
 * from the game file. Parents are kept as indices and looked up at each step, so a climb up the
 * chain ends at a parent that is gone, and a step count cuts it off should the chain loop.
 * AddInstance and RemoveInstance keep an instance's m_inObjectLists and m_listObject in agreement
 * with the lists. Load depends on g_Objects.count, which has to be set beforehand.
 */
#include "Files/Object/Object_Class.h"

#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

namespace {

// Subtypes an event table may hold: collisions name an object of the file,
// every other kind a key, button, alarm or event number below 256.
constexpr uint32_t kEventSubtypeLimit = 256;
// Caps the collision subtypes whatever the object count says, so that a collision table has at
// most 100000 slots.
constexpr uint32_t kObjectIndexLimit = 100000;

// Record layout.
constexpr uint32_t kRecordEventsOld = 32;      // below version 6
constexpr uint32_t kRecordPointsOld = 68;      // versions 6 to 8
constexpr uint32_t kRecordPoints = 80;         // version 9 on

}  // namespace

CObject::CObject(int32_t index) : m_index(index) {}

CObject::~CObject() { Clear(); }

void CObject::Clear() {
  m_depth = 0;
  SetName(nullptr);
  m_spriteIndex = -1;
  m_flags = kObjectVisible;
  m_parentIndex = -1;
  m_maskIndex = -1;
  for (int32_t kind = 0; kind < eEventKindCount; kind++) {
    // Slots may be null, since Load fills the gaps between subtypes with null.
    for (int32_t i = 0; i < m_eventCount[kind]; i++) Event_Release(m_ppEvents[kind][i]);
    MemoryManager::Free(m_ppEvents[kind]);
    m_ppEvents[kind] = nullptr;
    m_eventCount[kind] = 0;
  }
  MemoryManager::Free(m_pShapePoints);
  // Pointer and count are reset together, because Clear runs again at the start of Load and in the
  // destructor.
  m_pShapePoints = nullptr;
  m_shapePointCount = 0;
  // The instances stay as they are; they find this object through its index
  // and leave the lists through it, so each forgets its membership here.
  for (SLinkedListNode<CInstance>* node = m_Instances.m_pFirst; node != nullptr; node = node->m_pNext) {
    CInstance* const inst = node->m_pValue;
    if (inst->m_listObject == m_index) {
      inst->m_inObjectLists = false;
      inst->m_listObject = -1;
    }
  }
  m_Instances.Clear();
  // The ancestors' lists are not touched here; Object_Delete takes the instances out of those
  // beforehand.
  m_AllInstances.Clear();
}

void CObject::SetName(const char* name) {
  // The old copy is freed before name is read, so name must not point into it.
  MemoryManager::Free(m_pName);
  m_pName = (name != nullptr && name[0] != '\0') ? MemoryManager_StrDup(name, __FILE__, __LINE__) : nullptr;
}

int CObject::Load(const uint8_t* base, uint32_t record) {
  // Drops the name as well, so a caller sets the name after Load.
  Clear();
  GameRecordReader file(base);
  int32_t sprite = file.I32(uint64_t(record) + 4);
  // The top bit belongs to the index only when bits 28 to 30 are set too.
  if ((uint32_t(sprite) & 0x70000000u) == 0) sprite &= 0x7FFFFFFF;
  // By now 0x80000005 has become 5, while -1, with all its bits set, is still -1.
  m_spriteIndex = sprite;
  m_flags = 0;
  if (file.U32(uint64_t(record) + 8) != 0) m_flags |= kObjectVisible;
  if (file.U32(uint64_t(record) + 12) != 0) m_flags |= kObjectSolid;
  m_depth = file.I32(uint64_t(record) + 16);
  if (file.U32(uint64_t(record) + 20) != 0) m_flags |= kObjectPersistent;
  m_parentIndex = file.I32(uint64_t(record) + 24);
  m_maskIndex = file.I32(uint64_t(record) + 28);

  uint64_t events = uint64_t(record) + kRecordEventsOld;
  if (g_GameFile.bytecodeVersion >= 6) {
    const uint64_t at = record;
    m_usesPhysics = file.U32(at + 32) != 0;
    m_sensor = file.U32(at + 36) != 0;
    m_shape = file.I32(at + 40);
    m_density = file.F32(at + 44);
    m_restitution = file.F32(at + 48);
    m_collisionGroup = file.I32(at + 52);
    m_linearDamping = file.F32(at + 56);
    m_angularDamping = file.F32(at + 60);
    const int32_t points = file.I32(at + 64);
    uint64_t pointsAt = at + kRecordPointsOld;
    if (g_GameFile.bytecodeVersion >= 9) {
      m_friction = file.F32(at + 68);
      m_awake = file.U32(at + 72) != 0;
      m_kinematic = file.U32(at + 76) != 0;
      pointsAt = at + kRecordPoints;
    } else {
      m_friction = 0.2f;
      m_awake = true;
      m_kinematic = false;
    }
    // Tested before the allocation, so that a damaged count asks for no memory; each point takes 8
    // bytes.
    if (points < 0 || !file.Fits(pointsAt, uint64_t(points) * 8)) return 0;
    if (points > 0) {
      m_pShapePoints = static_cast<ObjectShapePoint*>(
          MemoryManager::Alloc(uint32_t(points) * sizeof(ObjectShapePoint), __FILE__, __LINE__, MemoryFill::Zero));
      m_shapePointCount = points;
      for (int32_t i = 0; i < points; i++) {
        m_pShapePoints[i].x = file.F32(pointsAt + 8 * uint64_t(i));
        m_pShapePoints[i].y = file.F32(pointsAt + 8 * uint64_t(i) + 4);
      }
    }
    // The event table follows the points: with 3 points at version 9 it starts at record + 80 + 24
    // = record + 104.
    events = pointsAt + 8 * uint64_t(points);
  }
  if (file.bad) return 0;

  // The event table: one list per kind; kinds beyond 11 are not read.
  const uint32_t kinds = file.List(events);
  const uint32_t read = kinds < uint32_t(eEventKindCount) ? kinds : uint32_t(eEventKindCount);
  const uint32_t kObjectCollisionLimit =
      uint32_t(g_Objects.count) < kObjectIndexLimit ? uint32_t(g_Objects.count) : kObjectIndexLimit;
  for (uint32_t kind = 0; kind < read && !file.bad; kind++) {
    const uint32_t list = file.U32(events + 4 + 4 * uint64_t(kind));
    const uint32_t count = file.List(list);
    const uint32_t limit = kind == uint32_t(eEventCollision) ? kObjectCollisionLimit : kEventSubtypeLimit;
    for (uint32_t e = 0; e < count && !file.bad; e++) {
      const uint32_t eventRecord = file.U32(uint64_t(list) + 4 + 4 * uint64_t(e));
      const uint32_t subtype = file.U32(eventRecord);
      if (file.bad) break;
      // Tested before the table grows, because the subtype alone decides its size.
      if (subtype >= limit) return 0;
      CEvent**& table = m_ppEvents[kind];
      int32_t& size = m_eventCount[kind];
      if (int32_t(subtype) >= size) {
        MemoryManager::Resize(&table, (subtype + 1) * uint32_t(sizeof(CEvent*)), __FILE__, __LINE__);
        // A first subtype of 3 gives a table of 4 slots, of which 0 to 2 stay null until records
        // of their own come.
        for (int32_t i = size; i <= int32_t(subtype); i++) table[i] = nullptr;
        size = int32_t(subtype) + 1;
      }
      // A subtype that is listed twice loads into the event already there.
      if (table[subtype] == nullptr) table[subtype] = new CEvent();
      if (table[subtype]->Load(base, eventRecord + 4) == 0) return 0;
    }
  }
  return file.bad ? 0 : 1;
}

CEvent* CObject::GetEvent(int32_t kind, int32_t subtype) const {
  if (kind < 0 || kind >= eEventKindCount || subtype < 0) {
    Code_RuntimeError("Invalid event argument", true);
    return nullptr;
  }
  if (subtype >= m_eventCount[kind]) return nullptr;
  return m_ppEvents[kind][subtype];
}

CEvent* CObject::FindEvent(int32_t kind, int32_t subtype) const { return Event_Find(m_index, kind, subtype, nullptr); }

bool CObject::HasEvent(int32_t kind, int32_t subtype) const {
  // Allows one step more than the object count, so a full chain is covered and a looping one still
  // ends.
  int32_t steps = g_Objects.count + 1;
  for (const CObject* obj = this; obj != nullptr && steps-- > 0; obj = obj->GetParent()) {
    const CEvent* const event = obj->GetEvent(kind, subtype);
    // An event without text does not count; the search then goes on with the parent.
    if (event != nullptr && event->m_pText != nullptr) return true;
  }
  return false;
}

int CObject::HasAncestor(int32_t index) const {
  int32_t steps = g_Objects.count + 1;
  // Starts at the parent, so without a loop in the chain an object is not its own ancestor.
  for (const CObject* obj = GetParent(); obj != nullptr && steps-- > 0; obj = obj->GetParent()) {
    if (obj->m_index == index) return 1;
  }
  return 0;
}

CObject* CObject::GetParent() const { return m_parentIndex >= 0 ? Object_FindById(m_parentIndex) : nullptr; }

int CObject::CompileEvents() {
  for (int32_t kind = 0; kind < eEventKindCount; kind++) {
    for (int32_t subtype = 0; subtype < m_eventCount[kind]; subtype++) {
      CEvent* const event = m_ppEvents[kind][subtype];
      if (event == nullptr || event->m_pText == nullptr) continue;
      // Compile runs with the event's kind and subtype in g_EventState; Object_Prepare has already
      // put the object there.
      g_EventState.type = kind;
      g_EventState.number = subtype;
      if (event->Compile() == 0) return 0;
    }
  }
  return 1;
}

void CObject::AddInstance(CInstance* inst) {
  if (inst->m_inObjectLists) {
    if (inst->m_listObject == m_index) return;
    CObject* const old = Object_FindById(inst->m_listObject);
    // When the old object is gone there is nothing to leave, and the two membership fields are
    // simply overwritten below.
    if (old != nullptr) old->RemoveInstance(inst);
  }
  m_Instances.Add(inst);
  int32_t steps = g_Objects.count + 1;
  for (CObject* obj = this; obj != nullptr && steps-- > 0; obj = obj->GetParent()) obj->m_AllInstances.Add(inst);
  inst->m_inObjectLists = true;
  inst->m_listObject = m_index;
}

void CObject::RemoveInstance(CInstance* inst) {
  if (!inst->m_inObjectLists || inst->m_listObject != m_index) return;
  m_Instances.Remove(inst);
  int32_t steps = g_Objects.count + 1;
  // Climbs the present parent chain, which must still be the one AddInstance climbed.
  // Object_SetParent therefore relinks the instances when it changes a parent.
  for (CObject* obj = this; obj != nullptr && steps-- > 0; obj = obj->GetParent()) obj->m_AllInstances.Remove(inst);
  inst->m_inObjectLists = false;
  inst->m_listObject = -1;
}
