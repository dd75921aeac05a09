#include "Files/Support/DS/DS_ScriptCalls.h"

#include <algorithm>

#include "Files/Base/RealToInt.h"
#include "Files/Base/Thread.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Script_Main.h"
#include "Files/Support/DS/DS_Queue.h"

namespace {

// The queue of script calls for the game thread (a ds_queue of runs: script
// index, argument count, the arguments), -1 while none exists. Nothing on
// this platform fills it.
int32_t g_ScriptCallQueue = -1;

Mutex& ScriptCall_Lock() {
  static Mutex s_lock("scriptcalls");
  return s_lock;
}

}  // namespace

void ScriptCalls_SetQueue(int32_t queue) {
  ScriptCall_Lock().Lock();
  g_ScriptCallQueue = queue;
  ScriptCall_Lock().Unlock();
}

void RunQueuedScriptCalls() {
  ScriptCall_Lock().Lock();
  while (g_ScriptCallQueue != -1 && DS_Queue_Size(g_ScriptCallQueue) > 0) {
    RValue index = {};
    DS_Queue_Dequeue(g_ScriptCallQueue, &index);
    if (RValue_Kind(&index) != VALUE_REAL || index.val < 0) {
      RValue_Free(&index);
      continue;
    }
    RValue count = {};
    DS_Queue_Dequeue(g_ScriptCallQueue, &count);
    const int32_t n = RValue_Kind(&count) == VALUE_REAL ? std::clamp(Real_QuantityToInt32(count.val), 0, 16) : 0;
    RValue_Free(&count);
    RValue args[16] = {};
    for (int32_t i = 0; i < n; i++) DS_Queue_Dequeue(g_ScriptCallQueue, &args[i]);
    RValue result = {};
    // NaN gives -1 and a real past the range its end: neither names a script,
    // so the run is taken whole and runs nothing.
    if (Script_Run(Real_IndexToInt32(index.val), nullptr, nullptr, n, args, &result) == 0 &&
        g_ErrorState.pLastError != nullptr) {
      Code_RuntimeError(g_ErrorState.pLastError, false);
    }
    RValue_Free(&result);
    for (int32_t i = 0; i < n; i++) RValue_Free(&args[i]);
  }
  ScriptCall_Lock().Unlock();
}
