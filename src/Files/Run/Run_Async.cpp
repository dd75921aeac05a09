#include "Files/Run/Run_Async.h"

#include "Files/IAP/IAP_Main.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_Seams.h"

int32_t g_AsyncLoad = -1;

TESS_SEAM void RunQueuedScriptCalls() {}

namespace {

// The subtypes this stage raises: image, sound, HTTP, dialog, 64, cloud,
// Steam, social, push, save-load, audio recording and playback, system.
bool RaisedHere(int32_t subtype) {
  return (subtype >= 60 && subtype <= 64) || subtype == 67 || (subtype >= 69 && subtype <= 75);
}

}  // namespace

void Run_DispatchAsyncEvent(int32_t subtype) {
  if (!RaisedHere(subtype)) return;
  const uint64_t stamp = Instance_TakePassStamp();
  int32_t count = 0;
  const int32_t* const objects = Object_EventList(eEventOther, subtype, &count);
  for (int32_t i = 0; i < count; i++) {
    const CObject* const object = Object_FindById(objects[i]);
    if (object == nullptr) continue;
    for (SLinkedListNode<CInstance>* node = object->m_Instances.m_pFirst; node != nullptr;) {
      SLinkedListNode<CInstance>* const next = node->m_pNext;
      CInstance* const inst = node->m_pValue;
      if (!inst->m_marked && !inst->m_deactivated && inst->m_creationStamp <= stamp) {
        PerformEvent(inst, inst, inst->m_objectIndex, eEventOther, subtype);
        // The event may have deleted the object being walked.
        if (Object_FindById(objects[i]) != object) break;
      }
      node = next;
    }
  }
}

void Run_HandleAsyncEvents() {
  IAP_ProcessEvents();
  RunQueuedScriptCalls();
  // The request list applies the results the host queued (under its lock)
  // and delivers each finished record once, with async_load set around it.
  HTTP_ServiceRequests(&g_AsyncLoad, Run_DispatchAsyncEvent);
  g_AsyncLoad = -1;
}
