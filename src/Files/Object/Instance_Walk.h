// The one walk of an object's instances as game code reaches them, as a
// template so that the position and collision queries run their visitor
// inline for every instance; Instance_ForEachOfObject is its form for a
// function pointer (the VM's with and variable access).
#pragma once

#include <cstdint>

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"

// A pending instance that the walk of the object's own lists (obj, null for an
// index without an object) has not met and whose object index is the object;
// on the activation list (activation) also one of a descendant that an
// applied deactivation took out of the lists.
bool Instance_JoinsWalk(const CInstance* inst, int32_t object, const CObject* obj, bool activation);

// The pending list holds the instance.
bool Instance_IsPending(InstancePendingList list, const CInstance* inst);

// The pending instances that join a walk of object's instances (obj its
// object, null for none): with changes, the pending object changes whose
// object index is the object; with activations, the pending activations
// (Instance_JoinsWalk). Each once. visit(inst) returns false to stop; so does
// this, then. The lists are read afresh at each entry: a visitor may add to
// them.
template <typename Visit>
bool Instance_ForEachPendingOfObject(int32_t object, const CObject* obj, bool changes, bool activations, Visit visit) {
  if (changes) {
    for (int32_t i = 0; i < Instance_PendingCount(ePendingObjectChange); i++) {
      CInstance* const inst = Instance_PendingAt(ePendingObjectChange, i);
      if (Instance_JoinsWalk(inst, object, obj, false) && !visit(inst)) return false;
    }
  }
  if (!activations) return true;
  for (int32_t i = 0; i < Instance_PendingCount(ePendingActivation); i++) {
    CInstance* const inst = Instance_PendingAt(ePendingActivation, i);
    if (!Instance_JoinsWalk(inst, object, obj, true)) continue;
    // One also on the object-change list may have been offered there.
    if (changes && Instance_IsPending(ePendingObjectChange, inst) && Instance_JoinsWalk(inst, object, obj, false)) continue;
    if (!visit(inst)) return false;
  }
  return true;
}

// The object's descendant list as it stands: an instance changed during the
// stage stays in its old object's lists until the change is applied, and is
// reached through them. Then the pending instances that join the walk
// (Instance_ForEachPendingOfObject). Each instance once. visit(inst) returns
// false to stop. See Instance_ForEachOfObject.
template <typename Visit>
void Instance_ForEachOfObjectInline(int32_t object, bool changes, bool activations, Visit visit) {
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
      if (!visit(node->m_pValue)) return;
      node = next;
    }
  }
  Instance_ForEachPendingOfObject(object, obj, changes, activations, visit);
}
