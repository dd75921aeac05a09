/*
 * Carries pad reports from the queue into the pool. Gamepad_QueueEvent only stores a report, and
 * the pads change when Gamepad_Update takes the queue, so queries see steady values during a step.
 * The order inside that update makes the edges: previous values are copied before any report is
 * applied.
 */
#include "Files/IO/Input/Gamepad_Feed.h"

#include <cmath>
#include <cstring>

#include "Files/IO/Input/Gamepad_Class.h"
#include "Files/IO/Input/Input_Queue.h"

namespace {

constexpr size_t kDescriptionLength = sizeof(CGamepad::m_description) - 1;

struct GamepadEvent {
  int32_t pad;
  int32_t kind;
  int32_t index;
  float value;
  char name[kDescriptionLength + 1];
};

InputQueue<GamepadEvent> g_PadEvents;

float Clamp(float v, float low, float high) {
  // A NaN fails both comparisons below and would pass through unclamped.
  if (std::isnan(v)) return 0.0f;
  return v < low ? low : (v > high ? high : v);
}

// Leaves the previous values alone, so a button held when its pad disconnects still reads as
// released in that step.
void Gamepad_ClearValues(CGamepad* pad) {
  if (pad->m_buttonCount > 0 && pad->m_pButtons != nullptr) {
    std::memset(pad->m_pButtons, 0, sizeof(float) * size_t(pad->m_buttonCount));
  }
  if (pad->m_axisCount > 0 && pad->m_pAxes != nullptr) {
    std::memset(pad->m_pAxes, 0, sizeof(float) * size_t(pad->m_axisCount));
  }
}

void Gamepad_Apply(const GamepadEvent& e) {
  CGamepad* pad = Gamepad_Get(e.pad);
  if (pad == nullptr) return;
  switch (e.kind) {
    case kGamepadConnect:
      pad->m_connected = true;
      // Both arrays have the same size, and Gamepad_QueueEvent has terminated the name, so the
      // whole array can be copied.
      std::memcpy(pad->m_description, e.name, sizeof(e.name));
      break;
    case kGamepadDisconnect:
      pad->m_connected = false;
      pad->m_description[0] = '\0';
      Gamepad_ClearValues(pad);
      break;
    case kGamepadButton:
      if (e.index >= 0 && e.index < pad->m_buttonCount && pad->m_pButtons != nullptr) {
        pad->m_pButtons[e.index] = Clamp(e.value, 0.0f, 1.0f);
      }
      break;
    case kGamepadAxis:
      if (e.index >= 0 && e.index < pad->m_axisCount && pad->m_pAxes != nullptr) {
        pad->m_pAxes[e.index] = Clamp(e.value, -1.0f, 1.0f);
      }
      break;
    default:
      break;
  }
}

void Gamepad_CopyToPrevious(CGamepad* pad) {
  if (pad->m_buttonCount > 0 && pad->m_pButtons != nullptr && pad->m_pPreviousButtons != nullptr) {
    std::memcpy(pad->m_pPreviousButtons, pad->m_pButtons, sizeof(float) * size_t(pad->m_buttonCount));
  }
  if (pad->m_axisCount > 0 && pad->m_pAxes != nullptr && pad->m_pPreviousAxes != nullptr) {
    std::memcpy(pad->m_pPreviousAxes, pad->m_pAxes, sizeof(float) * size_t(pad->m_axisCount));
  }
}

}  // namespace

void Gamepad_QueueEvent(int32_t pad, int32_t kind, int32_t index, float value, const char* name) {
  g_PadEvents.Push([&](GamepadEvent& e) {
    e.pad = pad;
    e.kind = kind;
    e.index = index;
    e.value = value;
    e.name[0] = '\0';
    if (name != nullptr) {
      std::strncpy(e.name, name, kDescriptionLength);
      // strncpy writes no terminator when the name fills the length it is given.
      e.name[kDescriptionLength] = '\0';
    }
  });
}

void Gamepad_Update() {
  for (int32_t i = 0; i < g_Gamepads.count; i++) {
    // Runs for disconnected pads too; otherwise the release caused by a disconnect would repeat in
    // later steps.
    if (g_Gamepads.ppItems[i] != nullptr) Gamepad_CopyToPrevious(g_Gamepads.ppItems[i]);
  }
  g_PadEvents.TakeAll(Gamepad_Apply);
}

void Gamepad_FreeEvents() { g_PadEvents.Free(); }
