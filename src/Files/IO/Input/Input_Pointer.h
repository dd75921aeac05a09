// The pointer-event queue between the host's input thread and the game: each
// event is mapped from the host's page coordinates to display coordinates at
// once and appended to one of two fixed buffers under the input mutex; at the
// start of every Draw the filled buffer is handed to the input layer while new
// events go into the other one. Also the pointer-id slot table that gives each
// finger one of five touch devices while it touches.
#pragma once

#include <cstdint>

struct PointerEvent {
  int32_t x;          // display x, truncated toward zero
  int32_t y;          // display y
  int32_t kind;       // 0 pressed, 1 moved, 2 released
  int32_t pointerId;  // the host's pointer id
};

constexpr int32_t kPointerPressed = 0;
constexpr int32_t kPointerMoved = 1;
constexpr int32_t kPointerReleased = 2;
constexpr int32_t kPointerBufferSize = 512;
// Pressed and moved events stop five short of the end, so that every touch
// slot can still be released in a full frame.
constexpr int32_t kPointerPressMoveLimit = 507;
constexpr int32_t kTouchSlotCount = 5;

// The pointer id held by each touch slot; -1 marks a free slot. Written on the
// render thread only (by the input layer, and by the swap when the host asked
// for the slots to be freed).
extern int32_t g_TouchSlotIds[kTouchSlotCount];

// The input mutex: guards the pointer queue and the key and gamepad queues
// (Input_Queue.h). It exists from the first use of any input operation (made
// thread-safely on first use, and touched by the component's constructor
// before the host can send events).
void Direct3DBackground_LockInput();
void Direct3DBackground_UnlockInput();

// The display point of a host page point for a render target of w x h and the
// display orientation flags (bits 4, 8, 2, 1 tested in that order).
void Direct3DBackground_TransformPointFor(float x, float y, int32_t w, int32_t h, int32_t flags, float* outX,
                                          float* outY);
// Queues one event (kind 0, 1 or 2) at a host page point, transformed through
// the published render-target size and display orientation flags. A full
// buffer drops the event with "DROPPED - pointer ..." on the debug console.
void Direct3DBackground_QueuePointerEvent(int32_t kind, float x, float y, int32_t pointerId);
// Hands the filled buffer to the input layer and starts the other one; the
// render thread calls it first in every Draw. Slots the host asked to free are
// freed here.
void Direct3DBackground_SwapInput();
// The events handed over by the last swap, read by the input layer on the
// render thread without the lock.
const PointerEvent* Direct3DBackground_HandedOverEvents(int32_t* count);
// The slot a pointer id holds, else the first free slot, else -1.
int32_t Direct3DBackground_FindTouchSlot(int32_t pointerId);
// Frees all five slots now (construction, on the render thread's side).
void Direct3DBackground_ClearTouchSlots();
// Asks for all five slots to be freed at the next swap (any thread).
void Direct3DBackground_RequestTouchSlotReset();
// Back to the start state: both buffers empty, first buffer current, no
// events handed over, all slots free.
void Direct3DBackground_ResetInput();
