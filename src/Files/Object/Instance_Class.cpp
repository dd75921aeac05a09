#include "Files/Object/Instance_Class.h"

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Instance_Skeleton.h"
#include "Files/Object/Instance_Walk.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/Hash.h"
#include "Memory/List.h"

namespace {

constexpr int32_t kInstanceTableBuckets = 512;

InstanceList g_EmptyRunList;

// The rooms' body hooks (Instance_SetBodyHooks); null while no room code is
// linked, when no instance has a body.
struct {
  void (*destroy)(CInstance* inst);
  void (*rebuild)(CInstance* inst);
} s_bodyHooks = {nullptr, nullptr};

// Made on first use; freed at teardown (Instance_FreeTables).
Hash<CInstance>* g_pInstanceTable = nullptr;
List<CInstance>* g_pPendingLists = nullptr;

Hash<CInstance>& InstanceTable() {
  if (g_pInstanceTable == nullptr) g_pInstanceTable = new Hash<CInstance>(kInstanceTableBuckets);
  return *g_pInstanceTable;
}

List<CInstance>& PendingList(InstancePendingList which) {
  if (g_pPendingLists == nullptr) g_pPendingLists = new List<CInstance>[3];
  return g_pPendingLists[which];
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Takes the instance out of whichever object lists hold it.
void Instance_LeaveObjectLists(CInstance* inst) {
  if (!inst->m_inObjectLists) return;
  CObject* const listObject = Object_FindById(inst->m_listObject);
  if (listObject != nullptr) {
    listObject->RemoveInstance(inst);
  } else {
    // The object was deleted; deleting it took the instance out of every list.
    inst->m_inObjectLists = false;
    inst->m_listObject = -1;
  }
}

// The object's mask, depth, flags and sprite (the sprite marks the box dirty).
void TakeObjectSettings(CInstance* inst, const CObject* obj) {
  inst->m_maskIndex = obj->m_maskIndex;
  inst->m_depth = float(obj->m_depth);
  inst->m_solid = (obj->m_flags & kObjectSolid) != 0;
  inst->m_visible = (obj->m_flags & kObjectVisible) != 0;
  inst->m_persistent = (obj->m_flags & kObjectPersistent) != 0;
  inst->SetSprite(obj->m_spriteIndex);
}

// --- The game world as the variable accessors see it -------------------------

CVariableList* World_Variables(CInstance* inst) { return inst->m_pVariables; }
bool World_IsMarked(CInstance* inst) { return inst->m_marked; }
bool World_IsDeactivated(CInstance* inst) { return inst->m_deactivated; }
int32_t World_ObjectIndex(CInstance* inst) { return inst->m_objectIndex; }

void World_ForEachInRoom(VariableInstanceVisitor visit, void* context) {
  CInstance* inst = g_Instances.pRunList->m_pFirst;
  while (inst != nullptr) {
    // Take the link first: the visitor may unlink the instance it is given.
    CInstance* const next = inst->m_pNext;
    if (!visit(inst, context)) return;
    inst = next;
  }
}

CInstance* World_ListNext(int32_t target, CInstance* taken) {
  const CObject* const obj = target >= 0 ? Object_FindById(target) : nullptr;
  if (obj != nullptr) {
    // Only the nodes' values are compared: taken's node may be gone.
    const SLinkedListNode<CInstance>* node = obj->m_AllInstances.m_pFirst;
    if (taken != nullptr) {
      while (node != nullptr && node->m_pValue != taken) node = node->m_pNext;
      if (node != nullptr) node = node->m_pNext;
    }
    return node != nullptr ? node->m_pValue : nullptr;
  }
  InstanceList* const room = g_Instances.pRunList;
  CInstance* inst = room->m_pFirst;
  if (taken != nullptr) inst = room->Holds(taken) ? taken->m_pNext : nullptr;
  if (target >= 0) {
    while (inst != nullptr && inst->m_objectIndex != target) inst = inst->m_pNext;
  }
  return inst;
}

void World_ForEachPendingOfObject(int32_t object, VariableInstanceVisitor visit, void* context) {
  Instance_ForEachPendingOfObject(object, Object_FindById(object), true, true,
                                  [&](CInstance* inst) { return visit(inst, context); });
}

const VariableWorld kInstanceWorld = {
    World_Variables,     World_IsMarked,        World_IsDeactivated,      World_ObjectIndex,       Instance_FindById,
    World_ForEachInRoom, Instance_ForEachOfObject,
    [](CInstance* inst) { return inst->m_id; },
    World_ListNext,      World_ForEachPendingOfObject,
};

}  // namespace

InstanceState g_Instances = {&g_EmptyRunList, 0, 0, 0};

void Instance_SetBodyHooks(void (*destroy)(CInstance* inst), void (*rebuild)(CInstance* inst)) {
  s_bodyHooks = {destroy, rebuild};
}

void Instance_SetRunList(InstanceList* list) { g_Instances.pRunList = list != nullptr ? list : &g_EmptyRunList; }

// --- CInstance --------------------------------------------------------------------------

CInstance::CInstance(int32_t id, int32_t objectIndex, float x, float y)
    : m_creationStamp(g_Instances.passStamp), m_id(id), m_pVariables(new CVariableList()) {
  for (int32_t& alarm : m_alarms) alarm = -1;
  SetObject(objectIndex, true);
  m_x = m_xStart = m_xPrevious = x;
  m_y = m_yStart = m_yPrevious = y;
  m_bboxDirty = true;
}

CInstance::CInstance() : m_creationStamp(g_Instances.passStamp), m_pVariables(new CVariableList()) {
  for (int32_t& alarm : m_alarms) alarm = -1;
}

CInstance::~CInstance() {
  if (s_bodyHooks.destroy != nullptr) s_bodyHooks.destroy(this);
  Instance_FreeSkeleton(this);
  Instance_LeaveObjectLists(this);
  for (int32_t list = 0; list < 3; list++) Instance_RemovePending(InstancePendingList(list), this);
  delete m_pVariables;
}

void CInstance::SetObject(int32_t objectIndex, bool enterLists) {
  Instance_LeaveObjectLists(this);
  m_objectIndex = objectIndex < 0 ? 0 : objectIndex;
  CObject* const obj = Object_FindById(m_objectIndex);
  if (obj == nullptr) return;
  if (enterLists) obj->AddInstance(this);
  TakeObjectSettings(this, obj);
}

void CInstance::ChangeObject(int32_t objectIndex) {
  Instance_AddPending(ePendingObjectChange, this);
  if (m_pendingOldObject < 0) m_pendingOldObject = m_objectIndex;
  m_objectIndex = objectIndex;
  CObject* const obj = Object_FindById(objectIndex);
  if (obj == nullptr) return;
  TakeObjectSettings(this, obj);
  Instance_AddPending(ePendingDepth, this);
  if (s_bodyHooks.rebuild != nullptr) s_bodyHooks.rebuild(this);
}

void CInstance::ApplyObjectChange() {
  // Until now the instance stayed in the lists of its old object, so that a
  // walk over the old object still found it during the stage.
  Instance_LeaveObjectLists(this);
  m_pendingOldObject = -1;
  if (m_deactivated) return;
  CObject* const obj = Object_FindById(m_objectIndex);
  if (obj != nullptr) obj->AddInstance(this);
  InstanceList* const list = g_Instances.pRunList;
  if (list->Holds(this)) {
    list->Remove(this);
    list->InsertByDepth(this);
  }
}

void CInstance::CopyFrom(const CInstance* source, bool enterLists) {
  Instance_LeaveObjectLists(this);
  m_carriedOver = false;
  m_id = source->m_id;
  m_spriteIndex = source->m_spriteIndex;
  m_imageIndex = source->m_imageIndex;
  m_imageSpeed = source->m_imageSpeed;
  m_imageXScale = source->m_imageXScale;
  m_imageYScale = source->m_imageYScale;
  m_imageAngle = source->m_imageAngle;
  m_imageAlpha = source->m_imageAlpha;
  m_imageBlend = source->m_imageBlend;
  m_maskIndex = source->m_maskIndex;
  m_depth = source->m_depth;
  m_precise = source->m_precise;
  m_x = source->m_x;
  m_y = source->m_y;
  m_xStart = source->m_xStart;
  m_yStart = source->m_yStart;
  m_xPrevious = source->m_xPrevious;
  m_yPrevious = source->m_yPrevious;
  m_direction = source->m_direction;
  m_speed = source->m_speed;
  m_friction = source->m_friction;
  m_gravityDirection = source->m_gravityDirection;
  m_gravity = source->m_gravity;
  m_hspeed = source->m_hspeed;
  m_vspeed = source->m_vspeed;
  m_bboxDirty = source->m_bboxDirty;
  m_bboxLeft = source->m_bboxLeft;
  m_bboxTop = source->m_bboxTop;
  m_bboxRight = source->m_bboxRight;
  m_bboxBottom = source->m_bboxBottom;
  m_visible = source->m_visible;
  m_solid = source->m_solid;
  m_persistent = source->m_persistent;
  m_objectIndex = source->m_objectIndex;
  if (enterLists) {
    CObject* const obj = Object_FindById(m_objectIndex);
    if (obj != nullptr) obj->AddInstance(this);
  }
  for (int32_t i = 0; i < kInstanceAlarmCount; i++) m_alarms[i] = source->m_alarms[i];
  m_pVariables->Assign(source->m_pVariables);
  m_marked = source->m_marked;
  if (m_marked) ++g_Instances.marks;
  m_deactivated = source->m_deactivated;
  m_pathIndex = source->m_pathIndex;
  m_pathPosition = source->m_pathPosition;
  m_pathPositionPrevious = source->m_pathPositionPrevious;
  m_pathSpeed = source->m_pathSpeed;
  m_pathScale = source->m_pathScale;
  m_pathOrientation = source->m_pathOrientation;
  m_pathEndAction = source->m_pathEndAction;
  m_pathXStart = source->m_pathXStart;
  m_pathYStart = source->m_pathYStart;
  m_timelineIndex = source->m_timelineIndex;
  m_timelinePrevious = source->m_timelinePrevious;
  m_timelinePosition = source->m_timelinePosition;
  m_timelineSpeed = source->m_timelineSpeed;
  m_timelineRunning = source->m_timelineRunning;
  Instance_CopySkeleton(this, source);
  m_timelineLoop = source->m_timelineLoop;
  m_pCreationCode = source->m_pCreationCode;
  m_outsideRoom = source->m_outsideRoom;
}

int32_t CInstance::GetAlarm(int32_t i) const { return (i >= 0 && i < kInstanceAlarmCount) ? m_alarms[i] : -1; }

void CInstance::SetAlarm(int32_t i, int32_t value) {
  if (i >= 0 && i < kInstanceAlarmCount) m_alarms[i] = value;
}

// The VM writes x and y of self in place the same way (StoreCoordinate in
// VM_FastPaths.h, by the offsets the variable family gives it): a change
// here goes there too.
void CInstance::SetPosition(float x, float y) {
  if (x == m_x && y == m_y) return;
  m_x = x;
  m_y = y;
  m_bboxDirty = true;
}

void CInstance::SetImageXScale(float scale) {
  if (scale == m_imageXScale) return;
  m_imageXScale = scale;
  m_bboxDirty = true;
}

void CInstance::SetImageYScale(float scale) {
  if (scale == m_imageYScale) return;
  m_imageYScale = scale;
  m_bboxDirty = true;
}

void CInstance::SetImageAngle(float angle) {
  if (angle == m_imageAngle) return;
  m_imageAngle = angle;
  m_bboxDirty = true;
}

void CInstance::SetMaskIndex(int32_t index) {
  if (index == m_maskIndex) return;
  m_maskIndex = index;
  m_bboxDirty = true;
}

void CInstance::SetPathPosition(float position) { m_pathPosition = Clamp01(position); }
void CInstance::SetPathPositionPrevious(float position) { m_pathPositionPrevious = Clamp01(position); }

void CInstance::SetSprite(int32_t index) {
  m_spriteIndex = index;
  int32_t frames = 0;
  if (Sprite_Exists(index)) {
    const CSprite* const sprite = Sprite_Data(index);
    if (sprite != nullptr) frames = sprite->m_numFrames;
  }
  if (Real_QuantityToInt32(m_imageIndex) >= frames) m_imageIndex = 0.0f;
  m_bboxDirty = true;
}

namespace {

// A skeleton's frames are those of its current animation.
__attribute__((noinline)) int32_t SkeletonImageNumber(CInstance* inst, const CSprite* sprite) {
  const CSkeletonInstance* state = inst->GetSkeletonAnimation();
  return state != nullptr ? Instance_SkeletonFrameCount(state) : sprite->m_numFrames;
}

}  // namespace

// Asked by every instance's animation each step: the skeleton's count is a
// call in tail position, so the common case keeps no register.
int32_t CInstance::GetImageNumber() const {
  const CSprite* const sprite = Sprite_Data(m_spriteIndex);
  if (sprite == nullptr) return 0;
  if (sprite->m_kind == kSpriteKindSkeleton) return SkeletonImageNumber(const_cast<CInstance*>(this), sprite);
  return sprite->m_numFrames;
}

// --- InstanceList -------------------------------------------------------------------------

void InstanceList::InsertByDepth(CInstance* inst) {
  ++m_Count;
  if (inst->m_marked) ++g_Instances.marks;
  // The list is kept ascending by depth (instances with a NaN depth aside), so
  // when the last one is not deeper nothing is and the instance goes last:
  // creating many instances at one depth stays linear.
  CInstance* at = m_pFirst;
  if (m_pLast != nullptr && m_pLast->m_sortDepth <= inst->m_depth) at = nullptr;
  while (at != nullptr && !(at->m_sortDepth > inst->m_depth)) at = at->m_pNext;
  inst->m_sortDepth = inst->m_depth;
  inst->m_pOwnerList = this;
  inst->m_pNext = at;
  if (at == nullptr) {
    inst->m_pPrev = m_pLast;
    if (m_pLast != nullptr) m_pLast->m_pNext = inst;
    else m_pFirst = inst;
    m_pLast = inst;
  } else {
    inst->m_pPrev = at->m_pPrev;
    if (at->m_pPrev != nullptr) at->m_pPrev->m_pNext = inst;
    else m_pFirst = inst;
    at->m_pPrev = inst;
  }
}

void InstanceList::Append(CInstance* inst) {
  ++m_Count;
  if (inst->m_marked) ++g_Instances.marks;
  inst->m_pOwnerList = this;
  inst->m_pNext = nullptr;
  inst->m_pPrev = m_pLast;
  if (m_pLast != nullptr) m_pLast->m_pNext = inst;
  else m_pFirst = inst;
  m_pLast = inst;
}

void InstanceList::Remove(CInstance* inst) {
  if (inst->m_pOwnerList != this) return;
  inst->m_pOwnerList = nullptr;
  if (inst->m_pPrev != nullptr) inst->m_pPrev->m_pNext = inst->m_pNext;
  else m_pFirst = inst->m_pNext;
  if (inst->m_pNext != nullptr) inst->m_pNext->m_pPrev = inst->m_pPrev;
  else m_pLast = inst->m_pPrev;
  inst->m_pNext = nullptr;
  inst->m_pPrev = nullptr;
  --m_Count;
}

// --- The id table -----------------------------------------------------------------------

void Instance_AddToTable(CInstance* inst) {
  Hash<CInstance>& table = InstanceTable();
  const CInstance* const holder = table.Find(inst->m_id);
  if (holder != nullptr && holder != inst) {
    const int32_t id = Instance_NewId();
    DebugConsole->Output("Instance id %d is in use: the new instance takes id %d\n", inst->m_id, id);
    inst->m_id = id;
  } else if (holder == inst) {
    return;
  }
  table.Insert(inst->m_id, inst);
}

void Instance_RemoveFromTable(CInstance* inst) {
  // Remove this very instance, wherever it lies in its bucket.
  Hash<CInstance>& table = InstanceTable();
  HashBucket<CInstance>* const bucket = table.BucketOf(inst->m_id);
  for (HashNode<CInstance>* node = bucket->m_pFirst; node != nullptr; node = node->m_pNext) {
    if (node->m_pValue != inst) continue;
    table.RemoveNode(node);
    return;
  }
}

CInstance* Instance_FindById(int32_t id) {
  if (id < 0) return nullptr;
  return InstanceTable().Find(id);
}

int32_t Instance_NewId() {
  // Skips ids that an instance already holds (a game file's placed instances
  // may lie above the recorded last id).
  int32_t id;
  do {
    id = int32_t(g_Instances.lastId + 1);
    g_Instances.lastId = uint32_t(id);
  } while (InstanceTable().Find(id) != nullptr);
  return id;
}

void Instance_FreeAll() {
  // Every instance leaves the running room's list before it is destroyed.
  InstanceList* const list = g_Instances.pRunList;
  while (list->m_pFirst != nullptr) list->Remove(list->m_pFirst);
  InstanceTable().Clear(1);
  g_Instances.pRunList = &g_EmptyRunList;
}

void Instance_FreeTables() {
  Instance_FreeAll();
  delete g_pInstanceTable;
  g_pInstanceTable = nullptr;
  delete[] g_pPendingLists;
  g_pPendingLists = nullptr;
}

// --- Pending lists --------------------------------------------------------------------------

void Instance_AddPending(InstancePendingList list, CInstance* inst) { PendingList(list).Add(inst); }

int32_t Instance_PendingCount(InstancePendingList list) { return PendingList(list).m_Count; }

CInstance* Instance_PendingAt(InstancePendingList list, int32_t i) { return PendingList(list).Get(i); }

void Instance_RemovePending(InstancePendingList which, CInstance* inst) {
  List<CInstance>& list = PendingList(which);
  const int32_t i = list.Find(inst);
  if (i < 0) return;
  for (int32_t k = i + 1; k < list.m_Count; k++) list.m_pItems[k - 1] = list.m_pItems[k];
  --list.m_Count;
}

void Instance_ClearPending(InstancePendingList list) { PendingList(list).Clear(); }

namespace {

// The object is the given one or has it as an ancestor.
bool IsOfObject(int32_t objectIndex, int32_t object) {
  if (objectIndex == object) return true;
  const CObject* const obj = Object_FindById(objectIndex);
  return obj != nullptr && obj->HasAncestor(object) != 0;
}

}  // namespace

bool Instance_IsOfObject(const CInstance* inst, int32_t object) { return IsOfObject(inst->m_objectIndex, object); }

bool Instance_JoinsWalk(const CInstance* inst, int32_t object, const CObject* obj, bool activation) {
  if (obj == nullptr) return inst->m_objectIndex == object && !g_Instances.pRunList->Holds(inst);
  // One the descendant list holds (a child changed into its parent, or an
  // instance changed away and back) was met there.
  if (inst->m_inObjectLists && IsOfObject(inst->m_listObject, object)) return false;
  if (inst->m_objectIndex == object) return true;
  // An applied deactivation took the instance out of its object's lists: one
  // activated again during the stage stands for their entry until it is back.
  return activation && !inst->m_inObjectLists && Instance_IsOfObject(inst, object);
}

bool Instance_IsPending(InstancePendingList list, const CInstance* inst) {
  return PendingList(list).Find(inst) >= 0;
}

void Instance_ForEachOfObject(int32_t object, bool activations, InstanceVisitor visit, void* context) {
  Instance_ForEachOfObjectInline(object, true, activations, [&](CInstance* inst) { return visit(inst, context); });
}

void Instance_Init() {
  g_pVariableWorld = &kInstanceWorld;
  // The error report names the event and object being run (the timelines
  // give their names themselves: TimeLine_Init).
  g_CodeErrorHooks.currentEvent = [](int32_t* kind, int32_t* subtype, int32_t* object, int32_t* action) {
    *kind = g_EventState.type;
    *subtype = g_EventState.number;
    *object = g_EventState.object;
    *action = g_EventState.action;
  };
  g_CodeErrorHooks.eventDisplayName = Event_GetDisplayName;
  g_CodeErrorHooks.objectName = Object_Name;
}
