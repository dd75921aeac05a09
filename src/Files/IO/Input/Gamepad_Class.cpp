/*
 * Owns the pool of pads and answers button and axis queries from their value arrays. A query takes
 * a selector, a plain index or an index with the bits of the header, and reads the current values;
 * the pressed and released queries also read the previous ones. Nothing here advances the arrays,
 * so the edges are right only if the current values are copied to the previous ones once a step,
 * before new ones arrive. Gamepad_Init must run before Gamepad_Get can return a pad.
 */
#include "Files/IO/Input/Gamepad_Class.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Memory/MemoryManager.h"

GamepadPool g_Gamepads;

namespace {

float* Gamepad_NewValues(int32_t count) {
  // A pad without buttons or axes has a null array, which is why the queries test the pointers.
  if (count <= 0) return nullptr;
  return static_cast<float*>(MemoryManager::Alloc(uint32_t(count) * sizeof(float), __FILE__, __LINE__, MemoryFill::Zero));
}

float Gamepad_Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

CGamepad::CGamepad(int32_t buttonCount, int32_t axisCount)
    : m_connected(false),
      m_buttonCount(buttonCount),
      m_axisCount(axisCount),
      m_pPreviousButtons(Gamepad_NewValues(buttonCount)),
      m_pButtons(Gamepad_NewValues(buttonCount)),
      m_pAxes(Gamepad_NewValues(axisCount)),
      m_pPreviousAxes(Gamepad_NewValues(axisCount)),
      m_buttonThreshold(0.5f),
      m_axisDeadZone(0.0f),
      m_vibrationLeft(0.0f),
      m_vibrationRight(0.0f) {
  m_description[0] = '\0';
  DebugConsole->Output("GAMEPAD: %d axis values (last) at 0x%x\n", axisCount,
                       unsigned(reinterpret_cast<uintptr_t>(m_pPreviousAxes)));
}

CGamepad::~CGamepad() { Free(); }

void CGamepad::Free() {
  MemoryManager::Free(m_pPreviousButtons);
  MemoryManager::Free(m_pButtons);
  MemoryManager::Free(m_pAxes);
  MemoryManager::Free(m_pPreviousAxes);
  // Cleared pointers let the destructor run after an explicit Free without releasing the blocks
  // twice, and make later queries read 0.
  m_pPreviousButtons = m_pButtons = m_pAxes = m_pPreviousAxes = nullptr;
}

// Only the reported counts depend on the connection; the value queries test against the stored
// ones.
int32_t CGamepad::GetButtonCount() const { return m_connected ? m_buttonCount : 0; }
int32_t CGamepad::GetAxisCount() const { return m_connected ? m_axisCount : 0; }

void CGamepad::SetVibration(float left, float right) {
  m_vibrationLeft = Gamepad_Clamp01(left);
  m_vibrationRight = Gamepad_Clamp01(right);
}

float CGamepad::GetAxisValue(int32_t s) const {
  if (s < 0) return 0.0f;
  // In an axis query this bit works the other way round from a button query: 0x1003 returns the
  // value of button 3, with no dead zone applied.
  if ((s & kGamepadAxisAsButton) != 0) {
    const int32_t button = s & ~kGamepadAxisAsButton;
    return button < m_buttonCount && m_pButtons != nullptr ? m_pButtons[button] : 0.0f;
  }
  float sign = 1.0f;
  if ((s & kGamepadAxisInvert) != 0) {
    sign = -1.0f;
    s &= ~kGamepadAxisInvert;
  }
  if (s >= m_axisCount || m_pAxes == nullptr) return 0.0f;
  const float v = m_pAxes[s];
  const float dz = m_axisDeadZone;
  if (dz <= 0.0f) return sign * v;
  if (std::fabs(v) < dz) return 0.0f;
  const float direction = v < 0.0f ? -1.0f : 1.0f;
  // The range outside the dead zone is stretched back to start at 0, so the value does not jump at
  // the edge. With a dead zone of 0.2, -0.6 becomes -(0.6 - 0.2) / 0.8 = -0.5.
  return sign * direction * (std::fabs(v) - dz) / (1.0f - dz);
}

float CGamepad::AxisAsButton(int32_t s, const float* values) const {
  // 0x3001 asks for axis 1 in its negative direction: -0.7 with a dead zone of 0.2 reads as 0.7,
  // and +0.7 as 0. The value is not rescaled as in GetAxisValue.
  s &= ~(kGamepadAxisAsButton | kGamepadAxisIgnored);
  const bool negative = (s & kGamepadAxisNegative) != 0;
  s &= ~kGamepadAxisNegative;
  if (s < 0 || s >= m_axisCount || values == nullptr) return 0.0f;
  const float v = values[s];
  if (negative) return v < -m_axisDeadZone ? std::fabs(v) : 0.0f;
  return v > m_axisDeadZone ? v : 0.0f;
}

float CGamepad::GetButtonValue(int32_t s) const {
  if (s < 0) return 0.0f;
  if ((s & kGamepadAxisAsButton) != 0) return AxisAsButton(s, m_pAxes);
  return s < m_buttonCount && m_pButtons != nullptr ? m_pButtons[s] : 0.0f;
}

// No range check is made on a plain button index; the callers run Gamepad_ValidButton first.
float CGamepad::ButtonState(int32_t s, bool previous) const {
  if ((s & kGamepadAxisAsButton) != 0) return AxisAsButton(s, previous ? m_pPreviousAxes : m_pAxes);
  const float* values = previous ? m_pPreviousButtons : m_pButtons;
  return values != nullptr ? values[s] : 0.0f;
}

namespace {

// A selector the button queries can read: negative ones never are, and a
// button index must lie below the count.
bool Gamepad_ValidButton(const CGamepad& pad, int32_t s) {
  // Negative selectors go first, since their bits could include the axis flag. Axis selectors pass
  // without a bounds check because AxisAsButton makes its own.
  if (s < 0) return false;
  return (s & kGamepadAxisAsButton) != 0 || s < pad.m_buttonCount;
}

}  // namespace

bool CGamepad::ButtonDown(int32_t s) const {
  if (!Gamepad_ValidButton(*this, s)) return false;
  return ButtonState(s, false) >= m_buttonThreshold;
}

bool CGamepad::ButtonPressed(int32_t s) const {
  if (!Gamepad_ValidButton(*this, s)) return false;
  // With a threshold of 0.5, a step from 0.4 to 0.6 is a press, while 0.6 to 0.8 is merely down.
  return ButtonState(s, false) >= m_buttonThreshold && ButtonState(s, true) < m_buttonThreshold;
}

bool CGamepad::ButtonReleased(int32_t s) const {
  if (!Gamepad_ValidButton(*this, s)) return false;
  return ButtonState(s, false) < m_buttonThreshold && ButtonState(s, true) >= m_buttonThreshold;
}

void Gamepad_SetCount(int32_t count) {
  if (count < 0) count = 0;
  if (count == g_Gamepads.count) return;
  CGamepad** pads = nullptr;
  if (count > 0) {
    pads = static_cast<CGamepad**>(MemoryManager::Alloc(uint32_t(count) * sizeof(CGamepad*), __FILE__, __LINE__, MemoryFill::Zero));
  }
  const int32_t keep = count < g_Gamepads.count ? count : g_Gamepads.count;
  // The pads themselves move to the new array, so pointers to kept pads stay valid. With a count
  // of 0 the new array is null and this loop does not run.
  for (int32_t i = 0; i < keep; i++) pads[i] = g_Gamepads.ppItems[i];
  // Pads beyond the new count are freed.
  for (int32_t i = keep; i < g_Gamepads.count; i++) delete g_Gamepads.ppItems[i];
  MemoryManager::Free(g_Gamepads.ppItems);
  g_Gamepads.ppItems = pads;
  g_Gamepads.count = count;
}

void Gamepad_Init() {
  // Releases an earlier pool, so a second call starts afresh instead of keeping old pads.
  Gamepad_End();
  Gamepad_SetCount(4);
  // Gamepad_SetCount leaves new entries null; the pads have to be created here.
  for (int32_t i = 0; i < g_Gamepads.count; i++) g_Gamepads.ppItems[i] = new CGamepad(16, 4);
}

void Gamepad_End() {
  for (int32_t i = 0; i < g_Gamepads.count; i++) delete g_Gamepads.ppItems[i];
  MemoryManager::Free(g_Gamepads.ppItems);
  g_Gamepads = {};
}

// The game's pad constants: gp_face1 (32769) to gp_padr (32784) name buttons 0
// to 15 and gp_axislh (32785) to gp_axisrv (32788) axes 0 to 3, the layout in
// which the host feeds its pads. Other values are selectors already.
int32_t Gamepad_MapButton(int32_t constant) {
  constexpr int32_t kFirstButton = 32769, kFirstAxis = 32785, kAxisEnd = 32789;
  // 32770 gives button 1 and 32786 gives axis 1, both as plain 1, so the caller must pass the
  // result to the matching kind of query.
  if (constant >= kFirstButton && constant < kFirstAxis) return constant - kFirstButton;
  if (constant >= kFirstAxis && constant < kAxisEnd) return constant - kFirstAxis;
  return constant;
}

CGamepad* Gamepad_Get(int32_t index) {
  if (index < 0 || index >= g_Gamepads.count) return nullptr;
  // An index within the count can still give null, after the pool was enlarged without creating
  // pads.
  return g_Gamepads.ppItems[index];
}
