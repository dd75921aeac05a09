#include "Files/Object/Instance_Class.h"

#include "Files/Variable/Variable_Main.h"
#include "Platform/Hash.h"

namespace {

constexpr int32_t kInstanceTableBuckets = 512;

InstanceList g_EmptyRunList;

Hash<CInstance>& InstanceTable() {
  static Hash<CInstance>* table = new Hash<CInstance>(kInstanceTableBuckets);  // lives to process exit
  return *table;
}

// --- The game world as the variable accessors see it -------------------------

CVariableList* World_Variables(CInstance* inst) { return inst->m_pVariables; }
bool World_IsMarked(CInstance* inst) { return inst->m_marked; }
bool World_IsDeactivated(CInstance* inst) { return inst->m_deactivated; }
int32_t World_ObjectIndex(CInstance* inst) { return inst->m_objectIndex; }

void World_ForEachInRoom(VariableInstanceVisitor visit, void* context) {
  CInstance* inst = g_pRunInstances->m_pFirst;
  while (inst != nullptr) {
    // Take the link first: the visitor may unlink the instance it is given.
    CInstance* const next = inst->m_pNext;
    if (!visit(inst, context)) return;
    inst = next;
  }
}

// Until objects keep their own instance lists, the instances of an object are
// those of the running room's list with that object index.
void World_ForEachOfObject(int32_t object, VariableInstanceVisitor visit, void* context) {
  CInstance* inst = g_pRunInstances->m_pFirst;
  while (inst != nullptr) {
    CInstance* const next = inst->m_pNext;
    if (inst->m_objectIndex == object && !visit(inst, context)) return;
    inst = next;
  }
}

// No object changes or activations are pending until the game step has them.
void World_ForEachNone(VariableInstanceVisitor, void*) {}

const VariableWorld kInstanceWorld = {
    World_Variables,      World_IsMarked,       World_IsDeactivated, World_ObjectIndex, Instance_FindById,
    World_ForEachInRoom,  World_ForEachOfObject, World_ForEachNone,  World_ForEachNone,
};

}  // namespace

InstanceList* g_pRunInstances = &g_EmptyRunList;

CInstance::CInstance(int32_t id, int32_t objectIndex, float x, float y)
    : m_id(id), m_objectIndex(objectIndex < 0 ? 0 : objectIndex), m_x(x), m_y(y),
      m_pVariables(new CVariableList()) {}

CInstance::~CInstance() { delete m_pVariables; }

void InstanceList::InsertByDepth(CInstance* inst) {
  ++m_Count;
  CInstance* at = m_pFirst;
  while (at != nullptr && !(at->m_sortDepth > inst->m_depth)) at = at->m_pNext;
  inst->m_sortDepth = inst->m_depth;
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

void InstanceList::Remove(CInstance* inst) {
  if (inst->m_pPrev != nullptr) inst->m_pPrev->m_pNext = inst->m_pNext;
  else m_pFirst = inst->m_pNext;
  if (inst->m_pNext != nullptr) inst->m_pNext->m_pPrev = inst->m_pPrev;
  else m_pLast = inst->m_pPrev;
  inst->m_pNext = nullptr;
  inst->m_pPrev = nullptr;
  --m_Count;
}

void Instance_AddToTable(CInstance* inst) { InstanceTable().Insert(inst->m_id, inst); }

void Instance_RemoveFromTable(CInstance* inst) {
  // Duplicate ids are allowed in the table: remove this very instance.
  Hash<CInstance>& table = InstanceTable();
  HashBucket<CInstance>* const bucket = table.BucketOf(inst->m_id);
  for (HashNode<CInstance>* node = bucket->m_pFirst; node != nullptr; node = node->m_pNext) {
    if (node->m_pValue != inst) continue;
    if (node->m_pPrev != nullptr) node->m_pPrev->m_pNext = node->m_pNext;
    else bucket->m_pFirst = node->m_pNext;
    if (node->m_pNext != nullptr) node->m_pNext->m_pPrev = node->m_pPrev;
    else bucket->m_pLast = node->m_pPrev;
    --table.m_Count;
    MemoryManager::Free(node);
    return;
  }
}

CInstance* Instance_FindById(int32_t id) {
  if (id < 0) return nullptr;
  return InstanceTable().Find(id);
}

void Instance_FreeAll() {
  // Every instance leaves the room list before it is destroyed.
  InstanceList* const list = g_pRunInstances;
  while (list->m_pFirst != nullptr) list->Remove(list->m_pFirst);
  InstanceTable().Clear(1);
}

void Instance_Init() { g_pVariableWorld = &kInstanceWorld; }
