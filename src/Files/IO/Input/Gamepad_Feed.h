// The host's gamepads feeding the pad pool. A host thread reports a pad
// connecting or disconnecting and its buttons and axes changing; the reports
// wait in an input queue (Input_Queue.h) until the game step's input update,
// which first copies every pad's current values to its previous ones and then
// applies the reports in order. A pad therefore reads a button pressed in the
// step its report arrives and released in the step its release arrives.
#pragma once

#include <cstdint>

enum GamepadEventKind : int32_t {
  kGamepadConnect = 0,     // name: the pad's description (may be null)
  kGamepadDisconnect = 1,  // every value back to 0
  kGamepadButton = 2,      // index, value 0..1
  kGamepadAxis = 3,        // index, value -1..1
};

// Appends a report at the tail (any thread). The name is copied (at most 512
// characters are kept).
void Gamepad_QueueEvent(int32_t pad, int32_t kind, int32_t index, float value, const char* name);
// The step's pad update (render thread): previous values = current values for
// every pad of the pool, then the queued reports applied in order. Reports of
// pads outside the pool, of unknown kinds and of indices outside a pad's
// buttons or axes are dropped; values are clamped to their ranges.
void Gamepad_Update();
// Frees the queue and the pool of nodes (teardown).
void Gamepad_FreeEvents();
