// The gamepad builtins over the pad pool of the input layer.
#include "Files/Function/Function_Gamepad.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/Input/Gamepad_Class.h"

namespace {

// Sets the default result and checks the count; fewer arguments than needed
// are reported and the builtin returns.
bool Gamepad_Args(RValue& result, int argc, int needed) {
  // The 0 is stored before the count is tested, so every early return in the callers below, for a
  // short call or a pad outside the pool, already has its answer.
  Code_ReturnReal(result, 0.0);
  // Extra arguments are accepted; only too few are an error. The conversions used by ArgPad and
  // ArgSelector are not given argc, so this test has to come before either of them.
  if (argc >= needed) return true;
  Code_RuntimeError("Wrong number of arguments to function or script.", false);
  return false;
}

// The pad named by argument 0, or null (silently) outside the pool.
CGamepad* ArgPad(const RValue* arg) { return Gamepad_Get(Code_GetArgQuantityRounded(arg, 0)); }

// The button or axis selector of argument 1.
int32_t ArgSelector(const RValue* arg) { return Gamepad_MapButton(Code_GetArgQuantityRounded(arg, 1)); }

// The host feeds real pads here.
void F_GamepadIsSupported(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 1.0); }

// Reports the count kept with the pool and does not look at whether a pad is connected;
// gamepad_is_connected answers that for one pad.
void F_GamepadGetDeviceCount(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, g_Gamepads.count);
}

// A pad that is in the pool but not connected and an index outside the pool both answer 0.
void F_GamepadIsConnected(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 1)) return;
  if (const CGamepad* pad = ArgPad(arg)) Code_ReturnReal(Result, pad->m_connected ? 1.0 : 0.0);
}

// The result is set once: a string set over another would leave the first.
void F_GamepadGetDescription(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The count is tested by hand because Gamepad_Args would store a 0 first. Both branches run on
  // to the single store at the end, so a short call and an index outside the pool each give the
  // empty string.
  const CGamepad* pad = nullptr;
  if (argc < 1) {
    Code_RuntimeError("Wrong number of arguments to function or script.", false);
  } else {
    pad = ArgPad(arg);
  }
  Code_ReturnString(Result, pad != nullptr ? pad->m_description : "");
}

// Needs only the pad, and gives the value that gamepad_set_button_threshold stored, widened from
// single precision. A script that set 0.1 therefore reads back about 0.1000000015.
void F_GamepadGetButtonThreshold(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 1)) return;
  if (const CGamepad* pad = ArgPad(arg)) Code_ReturnReal(Result, pad->m_buttonThreshold);
}

// Thresholds and dead zones are single precision: the value is narrowed first,
// then its range tested.
void F_GamepadSetButtonThreshold(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 2)) return;
  CGamepad* pad = ArgPad(arg);
  if (pad == nullptr) return;
  // Narrowing first lets a value a hair over the limit pass: 1.00000001 becomes exactly 1.0f and
  // is accepted, while 1.1 is refused. Both ends, 0 and 1, are allowed.
  const float value = float(Code_GetArgReal(arg, 1));
  if (value < 0.0f || value > 1.0f) {
    Code_RuntimeError("Button threshold is outside the accepted range", false);
    return;
  }
  // Reached only with a pad and an accepted value, so a refused call keeps the former threshold.
  // The result is 0 either way.
  pad->m_buttonThreshold = value;
}

void F_GamepadGetAxisDeadzone(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 1)) return;
  if (const CGamepad* pad = ArgPad(arg)) Code_ReturnReal(Result, pad->m_axisDeadZone);
}

// Follows the same steps as the button threshold: count, pad, narrowing, range, store. The pad is
// looked up before the value is read, so an index outside the pool ends the call without a range
// error.
void F_GamepadSetAxisDeadzone(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 2)) return;
  CGamepad* pad = ArgPad(arg);
  if (pad == nullptr) return;
  const float value = float(Code_GetArgReal(arg, 1));
  if (value < 0.0f || value > 1.0f) {
    Code_RuntimeError("Axis dead zone is outside the accepted range", false);
    return;
  }
  pad->m_axisDeadZone = value;
}

// The count comes from the pad itself, and 0 can also mean that the index is outside the pool.
void F_GamepadButtonCount(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 1)) return;
  if (const CGamepad* pad = ArgPad(arg)) Code_ReturnReal(Result, pad->GetButtonCount());
}

void F_GamepadAxisCount(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 1)) return;
  if (const CGamepad* pad = ArgPad(arg)) Code_ReturnReal(Result, pad->GetAxisCount());
}

using ButtonQuery = bool (CGamepad::*)(int32_t) const;

// The three button checks differ only in the member function they pass, so the count test, pad
// lookup and selector mapping are kept in one place. The pointer type is const, which lets the pad
// be held as const here.
void Gamepad_Button(RValue& result, int argc, const RValue* arg, ButtonQuery query) {
  if (!Gamepad_Args(result, argc, 2)) return;
  // The selector is converted and mapped only when the pad exists, and the yes or no answer is
  // stored as 1 or 0.
  if (const CGamepad* pad = ArgPad(arg)) Code_ReturnReal(result, (pad->*query)(ArgSelector(arg)) ? 1.0 : 0.0);
}

void F_GamepadButtonCheck(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Gamepad_Button(Result, argc, arg, &CGamepad::ButtonDown);
}
void F_GamepadButtonCheckPressed(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Gamepad_Button(Result, argc, arg, &CGamepad::ButtonPressed);
}
void F_GamepadButtonCheckReleased(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Gamepad_Button(Result, argc, arg, &CGamepad::ButtonReleased);
}

// Uses the same selector mapping as the button checks but returns the pad's number unchanged
// instead of turning it into 1 or 0.
void F_GamepadButtonValue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 2)) return;
  if (const CGamepad* pad = ArgPad(arg)) Code_ReturnReal(Result, pad->GetButtonValue(ArgSelector(arg)));
}

// Axis selectors pass through the same Gamepad_MapButton call as buttons, so a change to that
// mapping affects both.
void F_GamepadAxisValue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 2)) return;
  if (const CGamepad* pad = ArgPad(arg)) Code_ReturnReal(Result, pad->GetAxisValue(ArgSelector(arg)));
}

// Arguments 1 and 2 are narrowed to single precision and handed over in that order. The result
// stays 0 whether or not the pad exists.
void F_GamepadSetVibration(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 3)) return;
  if (CGamepad* pad = ArgPad(arg)) pad->SetVibration(float(Code_GetArgReal(arg, 1)), float(Code_GetArgReal(arg, 2)));
}

// No pad has a light here: the colour is only reported.
void F_GamepadSetColour(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  if (!Gamepad_Args(Result, argc, 2)) return;
  if (ArgPad(arg) == nullptr) return;
  // Keeps the low 24 bits of the colour and sets bit 24 above them: 255 becomes 0x10000FF, which
  // is printed as 0x10000ff.
  const uint32_t colour = (uint32_t(Code_GetArgBitsRounded(arg, 1)) & 0xFFFFFFu) | 0x1000000u;
  DebugConsole->Output("setting pad color to 0x%x\n", colour);
}

// The count in each row matches the number the function passes to Gamepad_Args. The two spellings
// of the colour builtin share one function, so they cannot drift apart.
constexpr BuiltinRecord kGamepad[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
    {"gamepad_button_count", F_GamepadButtonCount, 1},
    {"gamepad_button_check", F_GamepadButtonCheck, 2},
    {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2},
    {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2},
    {"gamepad_button_value", F_GamepadButtonValue, 2},
    {"gamepad_axis_count", F_GamepadAxisCount, 1},
    {"gamepad_axis_value", F_GamepadAxisValue, 2},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    {"gamepad_set_color", F_GamepadSetColour, 2},
    {"gamepad_set_colour", F_GamepadSetColour, 2},
};

}  // namespace

void Function_Gamepad_Register() {
  // Adding the rows only makes the names known. The pool must exist before a script calls them,
  // since the pad lookup and the device count both read it, so these two calls belong together.
  Code_Function_AddTable(kGamepad);
  Gamepad_Init();
}
