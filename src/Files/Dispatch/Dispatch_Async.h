// The one raiser of asynchronous events: every asynchronous result reaches
// game code here, whether the asynchronous stage of the game step delivers it
// or the network poll raises it at once. The event is the "other" event of
// the result's subtype (Base/EventKinds.h), performed on every instance that
// has it by the event walk (Dispatch_EventPass.h); async_load holds the
// result's map while it runs and is given back as it was afterwards, so an
// event raised inside another leaves the outer one its map.
#pragma once

#include <cstdint>

#include "Files/Support/DS/DS_Map.h"

// async_load: the ds_map of the result being delivered, -1 at all other times.
// Only Dispatch_AsyncEvent sets it; the sources hand it their map.
extern int32_t g_AsyncLoad;

// Performs the asynchronous event of a subtype on every instance that has it,
// with async_load set to map (-1: none) during it. The caller owns the map.
void Dispatch_AsyncEvent(int32_t subtype, int32_t map);

// A map kept for the events of one source (the network's): made on the first
// event and reused, cleared, while game code leaves it alone; its hold tells
// it from a map that took its index after game code destroyed it.
struct AsyncKeptMap {
  DS_MapHold hold;
  int32_t depth = 0;  // events of the source under way, one inside another
};

// The map an event of the source fills: the kept one (made anew when game
// code destroyed it), or, inside another event of the source, a map of its
// own. Returned cleared and held.
DS_MapHold Dispatch_KeptMapTake(AsyncKeptMap* kept);
// Performs the event with the taken map as async_load, then destroys the map
// when it was an inner event's own.
void Dispatch_KeptMapRaise(int32_t subtype, AsyncKeptMap* kept, const DS_MapHold& map);
// Destroys the kept map (the source's shutdown).
void Dispatch_KeptMapFree(AsyncKeptMap* kept);

// Raises an event of a source with a kept map: fill(map) writes the result.
template <typename Fill>
void Dispatch_AsyncEventKept(int32_t subtype, AsyncKeptMap* kept, Fill fill) {
  const DS_MapHold map = Dispatch_KeptMapTake(kept);
  fill(map.index);
  Dispatch_KeptMapRaise(subtype, kept, map);
}
