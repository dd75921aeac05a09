// The one walk of an object's instances as game code reaches them, as a
// template so that the position and collision queries run their visitor
// inline for every instance; Instance_ForEachOfObject is its form for a
// function pointer (the VM's with and variable access).
#pragma once

#include <cstdint>

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"

// An instance that the object's lists still hold from before a change not
// yet applied, though it no longer is of the object: a walk passes it over.
inline bool Instance_LeftObject(const CInstance* inst, int32_t object) {
  return inst->m_objectIndex != inst->m_listObject && !Instance_IsOfObject(inst, object);
}

// A pending instance that the walk of the object's own lists (obj, null for
// an index without an object) has not met.
bool Instance_JoinsWalk(const CInstance* inst, int32_t object, const CObject* obj);

// The pending list holds the instance.
bool Instance_IsPending(InstancePendingList list, const CInstance* inst);

// See Instance_ForEachOfObject; visit(inst) returns false to stop.
template <typename Visit>
void Instance_ForEachOfObjectInline(int32_t object, bool activations, Visit visit) {
  const CObject* const obj = Object_FindById(object);
  if (obj == nullptr) {
    for (CInstance* inst = g_Instances.pRunList->m_pFirst; inst != nullptr;) {
      CInstance* const next = inst->m_pNext;
      if (inst->m_objectIndex == object && !visit(inst)) return;
      inst = next;
    }
  } else {
    for (SLinkedListNode<CInstance>* node = obj->m_AllInstances.m_pFirst; node != nullptr;) {
      SLinkedListNode<CInstance>* const next = node->m_pNext;
      CInstance* const inst = node->m_pValue;
      if (!Instance_LeftObject(inst, object) && !visit(inst)) return;
      node = next;
    }
  }
  // The pending lists are read afresh at each entry: a visitor may add to them.
  for (int32_t i = 0; i < Instance_PendingCount(ePendingObjectChange); i++) {
    CInstance* const inst = Instance_PendingAt(ePendingObjectChange, i);
    if (Instance_JoinsWalk(inst, object, obj) && !visit(inst)) return;
  }
  if (!activations) return;
  for (int32_t i = 0; i < Instance_PendingCount(ePendingActivation); i++) {
    CInstance* const inst = Instance_PendingAt(ePendingActivation, i);
    // One also on the object-change list was offered there.
    if (Instance_JoinsWalk(inst, object, obj) && !Instance_IsPending(ePendingObjectChange, inst) && !visit(inst)) return;
  }
}
