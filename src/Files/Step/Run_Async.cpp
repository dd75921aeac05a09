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

}  // namespace

void Run_DispatchAsyncEvent(int32_t subtype) {
  if (!RaisedHere(subtype)) return;
  Dispatch_AsyncEvent(subtype, g_AsyncLoad);
}

void Run_HandleAsyncEvents() {
  IAP_ProcessEvents(Run_DispatchAsyncEvent);
  RunQueuedScriptCalls();
  // The request list applies the results the host queued (under its lock)
  // and delivers each finished record once, with async_load set around it.
  HTTP_ServiceRequests(&g_AsyncLoad, Run_DispatchAsyncEvent);
  g_AsyncLoad = -1;
}
