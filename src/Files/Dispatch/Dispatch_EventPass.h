// The walk of an event pass: for every object of the (kind, subtype) event
// list, that object's own instances from the oldest to the newest, skipping
// the marked, the deactivated and those created after the pass's stamp.
#pragma once

#include <cstdint>

#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"

// Neither destroyed (marked) nor deactivated: an instance that may still get
// events in this step.
inline bool Dispatch_InPlay(const CInstance* inst) { return !inst->m_marked && !inst->m_deactivated; }

inline bool Dispatch_Visitable(const CInstance* inst, uint64_t stamp) {
  return Dispatch_InPlay(inst) && inst->m_creationStamp <= stamp;
}

// Calls visit(inst) for every visitable instance, with a stamp taken by the
// caller. The walk holds the list: an event that rebuilds the lists
// (object_set_parent, object_event_clear) leaves this pass on the list as it
// began, so every object the change does not touch gets the event once. An
// event may delete the object being walked (the deletion lands once the
// outermost event ends): the walk of that object then stops, as its instance
// list is gone. Only a change of the object table (which advances
// g_EventState.tableChanges) can take the object away, so the table is looked
// at again only after one.
template <typename Visit>
void Dispatch_ForEachListed(int32_t kind, int32_t subtype, uint64_t stamp, Visit visit) {
  const ObjectListWalk walk;
  int32_t count = 0;
  const int32_t* const objects = Object_EventList(kind, subtype, &count);
  for (int32_t i = 0; i < count; i++) {
    const CObject* const object = Object_FindById(objects[i]);
    if (object == nullptr) continue;
    uint32_t changes = g_EventState.tableChanges;
    for (SLinkedListNode<CInstance>* node = object->m_Instances.m_pFirst; node != nullptr;) {
      SLinkedListNode<CInstance>* const next = node->m_pNext;
      CInstance* const inst = node->m_pValue;
      if (Dispatch_Visitable(inst, stamp)) {
        visit(inst);
        if (g_EventState.tableChanges != changes) {
          if (Object_FindById(objects[i]) != object) break;
          changes = g_EventState.tableChanges;
        }
      }
      node = next;
    }
  }
}
