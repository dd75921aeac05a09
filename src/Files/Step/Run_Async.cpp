#include "Files/Step/Run_Async.h"

#include "Files/Base/EventKinds.h"
#include "Files/Support/DS/DS_ScriptCalls.h"
#include "Files/IAP/IAP_Main.h"
#include "Files/IO/HTTP_Request.h"

namespace {

// The subtypes this stage raises: image, sound, HTTP, dialog, 64, in-app
// purchases, cloud, Steam, social, push, save-load, audio recording and
// playback, system.
bool RaisedHere(int32_t subtype) {
  return (subtype >= kAsyncEventFirst && subtype <= 64) || subtype == kAsyncEventIAP ||
         subtype == kAsyncEventCloud || (subtype >= kAsyncEventSteam && subtype <= kAsyncEventSystem);
}

// A purchase event's map is read through iap_data: async_load stays -1.
void DispatchPurchaseEvent(int32_t subtype) { Run_DispatchAsyncEvent(subtype, -1); }

}  // namespace

void Run_DispatchAsyncEvent(int32_t subtype, int32_t asyncLoad) {
  if (!RaisedHere(subtype)) return;
  Dispatch_AsyncEvent(subtype, asyncLoad);
}

void Run_HandleAsyncEvents() {
  IAP_ProcessEvents(DispatchPurchaseEvent);
  RunQueuedScriptCalls();
  // The request list applies the results the host queued (under its lock)
  // and hands each finished record's map to its event once.
  HTTP_ServiceRequests(Run_DispatchAsyncEvent);
}
