#include "Files/Step/Run_Async.h"

#include "Files/Support/DS/DS_ScriptCalls.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Event.h"
#include "Files/Object/Object_Main.h"
#include "Files/Step/Run_EventPass.h"

int32_t g_AsyncLoad = -1;

namespace {

// The subtypes this stage raises: image, sound, HTTP, dialog, 64, in-app
// purchases, cloud, Steam, social, push, save-load, audio recording and
// playback, system.
bool RaisedHere(int32_t subtype) {
  return (subtype >= 60 && subtype <= 64) || subtype == 66 || subtype == 67 || (subtype >= 69 && subtype <= 75);
}

}  // namespace

void Run_DispatchAsyncEvent(int32_t subtype) {
  if (!RaisedHere(subtype)) return;
  const uint64_t stamp = Instance_TakePassStamp();
  Run_ForEachListed(eEventOther, subtype, stamp, [&](CInstance* inst) {
    PerformEvent(inst, inst, inst->m_objectIndex, eEventOther, subtype);
  });
}

void Run_HandleAsyncEvents() {
  IAP_ProcessEvents(Run_DispatchAsyncEvent);
  RunQueuedScriptCalls();
  // The request list applies the results the host queued (under its lock)
  // and delivers each finished record once, with async_load set around it.
  HTTP_ServiceRequests(&g_AsyncLoad, Run_DispatchAsyncEvent);
  g_AsyncLoad = -1;
}
