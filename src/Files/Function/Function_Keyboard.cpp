/*
 * Answers game code's keyboard and mouse queries from the state held by the input layer. A
 * keyboard query picks one of the three arrays in g_IOState (down, pressed, released) and leaves
 * the special codes to Keyboard_CheckState. A mouse query goes through one of the Mouse_
 * functions, which hands the matching input-layer query to CheckButton. Clearing and key mapping
 * pass straight on to the input layer, and the builtins with no device behind them share
 * F_Nothing. The table at the end ties the script names to these routines.
 */
#include "Files/Function/Function_Keyboard.h"

#include <cmath>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/IO/Input/IO_Main.h"

bool g_MouseDoubleClickEnabled = true;

namespace {

using ButtonQuery = int32_t (*)(int32_t button, int32_t device);

// The shared rule behind the three Mouse_ functions, which differ only in the query they pass.
// With button 2 alone set, button 2 gives 1, -1 gives 1, 0 gives 0, and both 1 and 7 give 0.
void CheckButton(RValue& result, int32_t button, int32_t device, ButtonQuery query) {
  int32_t any = 0;
  // Runs for every request, even one for a single button, which is then queried again below. A
  // query passed in here must therefore be a plain read that does not use up the state it reports.
  for (int32_t b = 1; b <= kIOButtonCount; b++) {
    if (query(b, device) != 0) any = 1;
  }
  int32_t value = 0;
  if (button == 0) {
    value = any == 0 ? 1 : 0;
  } else if (button == -1) {
    value = any;
  } else if (button >= 1 && button <= kIOButtonCount) {
    // The range test keeps codes such as -2 or 7 from reaching the query; they keep the 0 set
    // above.
    value = query(button, device) != 0 ? 1 : 0;
  }
  Code_ReturnReal(result, value);
}

// --- Keyboard ------------------------------------------------------------------------------

void F_KeyboardCheck(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The three keyboard queries differ only in the state array. Key 0 or 1 is thus answered per
  // array: keyboard_check_pressed(1) tells whether some key is set in keyPressed, whatever keyDown
  // holds.
  Code_ReturnReal(Result, Keyboard_CheckState(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), g_IOState.keyDown));
}
void F_KeyboardCheckPressed(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Keyboard_CheckState(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), g_IOState.keyPressed));
}
void F_KeyboardCheckReleased(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, Keyboard_CheckState(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), g_IOState.keyReleased));
}

// No direct keyboard, num lock, key injection or waiting on this platform.
void F_Nothing(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0.0); }

void F_KeyboardSetMap(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  IO_SetKeyMap(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
}
void F_KeyboardGetMap(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, IO_GetKeyMap(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}
void F_KeyboardUnsetMap(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  IO_ResetKeyMap();
}
void F_KeyboardClear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  IO_KeyClear(Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

// --- Mouse ---------------------------------------------------------------------------------

void F_MouseCheckButton(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Script queries always ask about device 0; the Mouse_ functions take the device as a parameter
  // so that other callers can name another one.
  Mouse_CheckButton(Result, Code_GetArgQuantityRoundedOrZero(argc, arg, 0), 0);
}
void F_MouseCheckButtonPressed(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Mouse_CheckButtonPressed(Result, Code_GetArgQuantityRoundedOrZero(argc, arg, 0), 0);
}
void F_MouseCheckButtonReleased(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Mouse_CheckButtonReleased(Result, Code_GetArgQuantityRoundedOrZero(argc, arg, 0), 0);
}
void F_MouseWheelUp(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, IO_WheelUp(0)); }
void F_MouseWheelDown(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, IO_WheelDown(0)); }

// -1 after truncation clears all three buttons; anything else clears the
// rounded button (outside 1..3 nothing).
void F_MouseClear(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  const double value = Code_GetArgRealOrZero(argc, arg, 0);
  // Truncation makes the whole span from -1 down to just above -2 mean all buttons, so -1.5 clears
  // all three. Other values are rounded instead: 2.6 clears button 3.
  if (std::trunc(value) == -1.0) {
    for (int32_t b = 1; b <= kIOButtonCount; b++) IO_MouseButtonClear(b, 0);
  } else {
    IO_MouseButtonClear(Real_QuantityRoundToInt32(value), 0);
  }
}

void F_IOClear(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  IO_Clear();
}

void F_DeviceMouseDbclickEnable(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (argc == 1 && RValue_Kind(&arg[0]) == VALUE_REAL) g_MouseDoubleClickEnabled = arg[0].val > 0.5;
}

}  // namespace

// The states must hold kIOKeyCount entries, since codes 0 and 1 scan the whole array. With only
// entry 65 set, key 0 gives 0, key 1 gives 1, key 65 gives 1 and key 66 gives 0.
int32_t Keyboard_CheckState(int32_t key, const uint8_t* states) {
  if (key == 0 || key == 1) {
    bool any = false;
    // Entries 0 and 1 take part in the scan too, though their own state cannot be asked for, as
    // those codes are taken by the two special questions.
    for (int32_t k = 0; k < kIOKeyCount; k++) {
      if (states[k] != 0) any = true;
    }
    return (key == 0) ? (any ? 0 : 1) : (any ? 1 : 0);
  }
  // Guards the array access below: codes come from game code and may be negative or too large.
  if (key < 0 || key >= kIOKeyCount) return 0;
  return states[key] != 0 ? 1 : 0;
}

void Mouse_CheckButton(RValue& result, int32_t button, int32_t device) {
  CheckButton(result, button, device, IO_MouseButtonDown);
}
void Mouse_CheckButtonPressed(RValue& result, int32_t button, int32_t device) {
  CheckButton(result, button, device, IO_MouseButtonPressed);
}
void Mouse_CheckButtonReleased(RValue& result, int32_t button, int32_t device) {
  CheckButton(result, button, device, IO_MouseButtonReleased);
}

namespace {

// Each row gives the script name, the routine and the argument count. To give one of the F_Nothing
// names a real effect, swap the routine in its row; until then it returns 0 whatever it is passed.
constexpr BuiltinRecord kKeyboard[] = {
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"keyboard_check_direct", F_Nothing, 1},
    {"keyboard_get_numlock", F_Nothing, 0},
    {"keyboard_set_numlock", F_Nothing, 1},
    {"keyboard_key_press", F_Nothing, 1},
    {"keyboard_key_release", F_Nothing, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"keyboard_wait", F_Nothing, 0},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"mouse_clear", F_MouseClear, 1},
    {"mouse_wait", F_Nothing, 0},
    {"io_clear", F_IOClear, 0},
    {"io_handle", F_Nothing, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 0},
    // No joystick on this platform.
    {"joystick_exists", F_Nothing, 1},
    {"joystick_direction", F_Nothing, 1},
    {"joystick_name", F_Nothing, 1},
    {"joystick_axes", F_Nothing, 1},
    {"joystick_buttons", F_Nothing, 1},
    {"joystick_has_pov", F_Nothing, 1},
    {"joystick_xpos", F_Nothing, 1},
    {"joystick_ypos", F_Nothing, 1},
    {"joystick_zpos", F_Nothing, 1},
    {"joystick_rpos", F_Nothing, 1},
    {"joystick_upos", F_Nothing, 1},
    {"joystick_vpos", F_Nothing, 1},
    {"joystick_pov", F_Nothing, 1},
    {"joystick_check_button", F_Nothing, 2},
};

}  // namespace

void Function_Keyboard_Register() { Code_Function_AddTable(kKeyboard); }
