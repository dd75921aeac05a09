/*
 * Carries pointer events from the host's thread to the render thread through two buffers that
 * trade places. Under the input mutex, queuing fills the current buffer and the swap hands it
 * over; the render thread then reads it without locking until the next swap. The touch slot table
 * is not guarded by the mutex, so another thread only sets a request flag, and the next swap frees
 * the slots.
 */
#include "Files/IO/Input/Input_Pointer.h"

#include <atomic>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Host/Scallenwick_State.h"

int32_t g_TouchSlotIds[kTouchSlotCount] = {-1, -1, -1, -1, -1};

namespace {

PointerEvent g_PointerBuffers[2][kPointerBufferSize];
// Under the input mutex.
PointerEvent* g_pCurrentBuffer = g_PointerBuffers[0];
int32_t g_CurrentCount = 0;
bool g_SlotResetRequested = false;
// Render thread only.
const PointerEvent* g_pHandedOver = g_PointerBuffers[1];
int32_t g_HandedOverCount = 0;

Mutex& Input_Mutex() {
  // Made once, thread-safely, on the first call of any input operation.
  static Mutex s_mutex(nullptr);
  return s_mutex;
}

}  // namespace

void Direct3DBackground_LockInput() { Input_Mutex().Lock(); }
void Direct3DBackground_UnlockInput() { Input_Mutex().Unlock(); }

void Direct3DBackground_TransformPointFor(float x, float y, int32_t w, int32_t h, int32_t flags, float* outX,
                                          float* outY) {
  // The shorter side of the target spans 480 page units. With w = 800, h = 1280 and flag 4, k is
  // 1.667 and (240, 400) becomes (400, 666.7); with none of the four flags set the point passes
  // through unscaled.
  const float k = float(w < h ? w : h) / 480.0f;
  const float wLast = float(w - 1);
  const float hLast = float(h - 1);
  if ((flags & 4) != 0) {
    *outX = k * x;
    *outY = k * y;
  } else if ((flags & 8) != 0) {
    *outX = wLast - k * x;
    *outY = hLast - k * y;
  } else if ((flags & 2) != 0) {
    *outX = k * y;
    *outY = wLast - k * x;
  } else if ((flags & 1) != 0) {
    *outX = hLast - k * y;
    *outY = k * x;
  } else {
    *outX = x;
    *outY = y;
  }
}

void Direct3DBackground_QueuePointerEvent(int32_t kind, float x, float y, int32_t pointerId) {
  Direct3DBackground_LockInput();
  // Presses and moves fill indices 0 to 506 at most, while a release may go on up to 511.
  const int32_t limit = kind == kPointerReleased ? kPointerBufferSize : kPointerPressMoveLimit;
  if (g_CurrentCount < limit) {
    PointerEvent& event = g_pCurrentBuffer[g_CurrentCount++];
    float dx = 0.0f;
    float dy = 0.0f;
    Direct3DBackground_TransformPointFor(x, y, g_Scallenwick.renderTargetWidthPublished.load(), g_Scallenwick.renderTargetHeightPublished.load(),
                                         g_Scallenwick.displayOrientationFlags.load(), &dx, &dy);
    event.x = int32_t(dx);
    event.y = int32_t(dy);
    event.kind = kind;
    event.pointerId = pointerId;
  } else {
    static const char* const kDropped[3] = {"DROPPED - pointer pressed %d\n", "DROPPED - pointer moved %d\n",
                                            "DROPPED - pointer released %d\n"};
    // A kind outside 0 to 2 takes the pressed text, which keeps the index inside the table.
    DebugConsole->Output(kDropped[kind >= 0 && kind <= 2 ? kind : 0], pointerId);
  }
  Direct3DBackground_UnlockInput();
}

void Direct3DBackground_SwapInput() {
  Direct3DBackground_LockInput();
  g_pHandedOver = g_pCurrentBuffer;
  g_HandedOverCount = g_CurrentCount;
  g_pCurrentBuffer = g_pCurrentBuffer == g_PointerBuffers[0] ? g_PointerBuffers[1] : g_PointerBuffers[0];
  g_CurrentCount = 0;
  const bool reset = g_SlotResetRequested;
  g_SlotResetRequested = false;
  Direct3DBackground_UnlockInput();
  if (reset) Direct3DBackground_ClearTouchSlots();
}

const PointerEvent* Direct3DBackground_HandedOverEvents(int32_t* count) {
  if (count != nullptr) *count = g_HandedOverCount;
  return g_pHandedOver;
}

int32_t Direct3DBackground_FindTouchSlot(int32_t pointerId) {
  // The whole table is searched before a free slot is offered, because the id may sit behind a
  // gap: {-1, 7, -1, -1, -1} gives slot 1 for id 7 but slot 0 for id 9. The slot is not claimed
  // here.
  int32_t firstFree = -1;
  for (int32_t i = 0; i < kTouchSlotCount; i++) {
    if (g_TouchSlotIds[i] == -1) {
      if (firstFree < 0) firstFree = i;
    } else if (g_TouchSlotIds[i] == pointerId) {
      return i;
    }
  }
  return firstFree;
}

void Direct3DBackground_ClearTouchSlots() {
  for (int32_t& id : g_TouchSlotIds) id = -1;
}

void Direct3DBackground_RequestTouchSlotReset() {
  Direct3DBackground_LockInput();
  g_SlotResetRequested = true;
  Direct3DBackground_UnlockInput();
}

void Direct3DBackground_ResetInput() {
  Direct3DBackground_LockInput();
  // Zero counts are enough to empty the buffers; old entries stay in place until they are
  // overwritten.
  g_pCurrentBuffer = g_PointerBuffers[0];
  g_CurrentCount = 0;
  g_SlotResetRequested = false;
  g_pHandedOver = g_PointerBuffers[1];
  g_HandedOverCount = 0;
  Direct3DBackground_UnlockInput();
  Direct3DBackground_ClearTouchSlots();
}
