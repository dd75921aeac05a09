// Gamepads: the pool of pads behind the gamepad builtins. Each pad holds its
// button and axis values for the current and the previous step, a button
// threshold, an axis dead zone and vibration strengths. The pool holds four
// pads, not connected and reading 0 until the host feeds them (Gamepad_Feed).
#pragma once

#include <cstdint>

// Selector bits of the button and axis queries.
constexpr int32_t kGamepadAxisAsButton = 0x1000;  // low bits: an axis read as a button
constexpr int32_t kGamepadAxisNegative = 0x2000;  // with 0x1000: the axis's negative direction
constexpr int32_t kGamepadAxisIgnored = 0x4000;   // with 0x1000: no meaning
constexpr int32_t kGamepadAxisInvert = 0x8000;    // axis queries: the value negated

class CGamepad {
 public:
  CGamepad(int32_t buttonCount, int32_t axisCount);
  ~CGamepad();
  CGamepad(const CGamepad&) = delete;
  CGamepad& operator=(const CGamepad&) = delete;

  // Frees the four value arrays.
  void Free();
  // The counts while connected, else 0.
  int32_t GetButtonCount() const;
  int32_t GetAxisCount() const;
  // Each strength clamped to 0..1.
  void SetVibration(float left, float right);
  float GetAxisValue(int32_t selector) const;
  float GetButtonValue(int32_t selector) const;
  bool ButtonDown(int32_t selector) const;
  bool ButtonPressed(int32_t selector) const;
  bool ButtonReleased(int32_t selector) const;
  // An axis read as a button from one of the two axis arrays.
  float AxisAsButton(int32_t selector, const float* values) const;

  bool m_connected;
  int32_t m_buttonCount;
  int32_t m_axisCount;
  float* m_pPreviousButtons;  // memory-manager blocks, zero-filled
  float* m_pButtons;
  float* m_pAxes;
  float* m_pPreviousAxes;
  float m_buttonThreshold;    // a button is down at or above it
  float m_axisDeadZone;
  float m_vibrationLeft;
  float m_vibrationRight;
  char m_description[513];

 private:
  // The current or previous value of a button, or of an axis read as one.
  float ButtonState(int32_t selector, bool previous) const;
};

// The pool: its count and an array of pads (entries may be null).
struct GamepadPool {
  int32_t count = 0;
  CGamepad** ppItems = nullptr;
};
extern GamepadPool g_Gamepads;

// Creates the pool of four pads with 16 buttons and 4 axes each.
void Gamepad_Init();
// Frees every pad and sets the count to 0.
void Gamepad_End();
// Resizes the pad array; new entries are null; the same count does nothing.
void Gamepad_SetCount(int32_t count);
// The game's constant as a selector: gp_face1..gp_padr become buttons 0..15,
// gp_axislh..gp_axisrv axes 0..3; any other value is passed on unchanged.
int32_t Gamepad_MapButton(int32_t constant);
// The pad at an index of the pool, or null.
CGamepad* Gamepad_Get(int32_t index);
