/*
 * Delivers asynchronous results to game code by running the event walk while g_AsyncLoad names the
 * result's map. A source with a kept map takes it, fills it and raises the event, in that order.
 * The depth count shared by the take and the raise shows whether an outer event is still using the
 * kept map.
 */
#include "Files/Dispatch/Dispatch_Async.h"

#include "Files/Base/EventKinds.h"
#include "Files/Dispatch/Dispatch_EventPass.h"
#include "Files/Object/Event.h"
#include "Files/Object/Instance_Class.h"

int32_t g_AsyncLoad = -1;

void Dispatch_AsyncEvent(int32_t subtype, int32_t map) {
  const int32_t outer = g_AsyncLoad;
  g_AsyncLoad = map;
  const uint64_t stamp = Instance_TakePassStamp();
  Dispatch_ForEachListed(eEventOther, subtype, stamp, [&](CInstance* inst) {
    PerformEvent(inst, inst, inst->m_objectIndex, eEventOther, subtype);
  });
  g_AsyncLoad = outer;
}

DS_MapHold Dispatch_KeptMapTake(AsyncKeptMap* kept) {
  int32_t map = kept->hold.index;
  // At depth 1 or more the new map is not stored in kept->hold, so the outer event's entries
  // survive.
  if (kept->depth > 0 || DS_Map_Held(kept->hold) == nullptr) {
    map = DS_Map_CreateFromPairs(0);
    if (kept->depth == 0) kept->hold = DS_Map_Hold(map);
  }
  const DS_MapHold hold = DS_Map_Hold(map);
  DS_Map_Get(map)->RemoveAll();
  return hold;
}

void Dispatch_KeptMapRaise(int32_t subtype, AsyncKeptMap* kept, const DS_MapHold& map) {
  kept->depth++;
  Dispatch_AsyncEvent(subtype, map.index);
  kept->depth--;
  // An inner event's map goes (it may share the index of an outer map that
  // game code destroyed, never the serial).
  if (map.serial != kept->hold.serial) DS_Map_DestroyHeld(map);
}

void Dispatch_KeptMapFree(AsyncKeptMap* kept) {
  DS_Map_DestroyHeld(kept->hold);
  kept->hold = DS_MapHold{};
}
