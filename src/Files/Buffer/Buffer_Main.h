// The buffer table: every binary buffer by its id (its index in the table).
// A free slot is the first empty one; the table grows to 32 slots the first
// time and doubles afterwards. Ids are reused once freed. Game thread only.
#pragma once

#include <cstdint>

#include "Files/Buffer/Buffer_Class.h"

// A new buffer of the type (fixed, grow, wrap and vertex: Buffer_Standard;
// fast: Buffer_Fast) and its id. An unknown type is a fatal error of game
// code; a size past kBufferMaxSize gives -1 and no buffer.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A fixed buffer of alignment 1 over the memory (owns: freed with it).
int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns);
// An empty grow buffer (size 0, no storage) and its id.
int32_t Buffer_CreateEmpty();
// The buffer of an id, or null.
IBuffer* Buffer_Get(int32_t id);
// Destroys the buffer and clears its slot (an empty slot: nothing).
void Buffer_Delete(int32_t id);

// A buffer held across frames by work that finishes later: its id and the
// serial of the buffer that had the id. Game code may delete the buffer and
// make another that takes the id; the serial tells the two apart.
struct BufferHold {
  int32_t id = -1;
  int64_t serial = 0;
};
// The hold of the buffer with the id (serial 0 when there is none).
BufferHold Buffer_Hold(int32_t id);
// The held buffer while the id still names it, else null.
IBuffer* Buffer_Held(const BufferHold& hold);
// Deletes the buffer with the id while it is the one with the serial: the
// runner's own buffers, lent to game code for one event, and game code's
// delete of a buffer held by a posted event. One still in use (m_UseCount, a
// buffer sound made from it) or held by a posted event is only marked
// released; its last holder deletes it (or hands it to an event that does).
// Until then its id is not taken again.
void Buffer_DeleteHeld(int32_t id, int64_t serial);
// The end of a posted event that named the buffer: with heldUse the event
// held it from the runner (m_EventHolds, a lent buffer a playback event
// names), which ends here, deleting the buffer when nothing else holds it and
// the runner let go of it; without, the buffer was the event's own and is let
// go (Buffer_DeleteHeld).
void Buffer_EventDone(int32_t id, int64_t serial, bool heldUse);
// The one rule of a let-go buffer's delete, which every holder calls once it
// stopped holding: the held buffer is deleted when the runner let go of it
// (m_Released) and nothing holds it any more (no use, no event hold).
void Buffer_DeleteLetGo(const BufferHold& hold);
// Every buffer and the table (the game's teardown and tests).
void Buffer_DeleteAll();
