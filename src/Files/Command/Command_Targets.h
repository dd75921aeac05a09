// How a target reaches instances: the walks over the room's active list, an
// object's descendant list and one instance id, shared by the instance,
// placement and collision commands. Visitors return false to stop the walk;
// the next instance is taken before the visitor runs, so a visitor may mark
// or change the one it is given.
#pragma once

#include <cstdint>

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Walk.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"

// Neither marked for destruction nor deactivated.
inline bool Command_IsActive(const CInstance* inst) {
  return inst != nullptr && !inst->m_marked && !inst->m_deactivated;
}

template <typename Visit>
void Command_ForEachInList(const InstanceList& list, Visit visit) {
  for (CInstance* inst = list.m_pFirst; inst != nullptr;) {
    CInstance* const next = inst->m_pNext;
    if (!visit(inst)) return;
    inst = next;
  }
}

// The instances of an object and its descendants, oldest first, as the
// object's lists hold them: one changed during the stage is still of its old
// object here until the change is applied. The walk of the position,
// collision, nearest, motion-grid and physics queries. Nothing for an index
// that names no object.
template <typename Visit>
void Command_ForEachOfObject(int32_t object, Visit visit) {
  if (Object_FindById(object) == nullptr) return;
  Instance_ForEachOfObjectInline(object, false, false, visit);
}

// The walk of instance_number and instance_find: the descendant list, then
// the instances changed into the object and those activated during the
// stage, so that the n-th instance reaches every instance that the count
// counts.
template <typename Visit>
void Command_ForEachCounted(int32_t object, Visit visit) {
  if (Object_FindById(object) == nullptr) return;
  Instance_ForEachOfObjectInline(object, true, true, visit);
}

// The walk of instance_exists: the descendant list, then the instances
// activated during the stage. One changed into the object exists as it only
// once the change is applied.
template <typename Visit>
void Command_ForEachExisting(int32_t object, Visit visit) {
  if (Object_FindById(object) == nullptr) return;
  Instance_ForEachOfObjectInline(object, false, true, visit);
}

// The active instances a target names: -3 the active list, an instance id
// that instance, anything else an object's descendant list (-1, -2 and -4
// name no object and reach nothing).
template <typename Visit>
void Command_ForEachTarget(int32_t target, Visit visit) {
  const auto active = [&](CInstance* inst) { return !Command_IsActive(inst) || visit(inst); };
  if (target == kTargetAll) {
    Command_ForEachInList(*g_Instances.pRunList, active);
  } else if (target >= kFirstInstanceId) {
    CInstance* const inst = Instance_FindById(target);
    if (Command_IsActive(inst)) visit(inst);
  } else {
    Command_ForEachOfObject(target, active);
  }
}
