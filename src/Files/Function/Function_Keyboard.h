// The keyboard and mouse builtins: queries and clearing of the key and button
// state the input layer builds each step, the key map, and the joystick and
// direct-keyboard builtins, which have no device behind them here.
#pragma once

#include <cstdint>

struct RValue;

// Registers the keyboard, mouse and joystick builtins (after the interaction
// builtins, in the system's order).
void Function_Keyboard_Register();

// Button 0: 1 when none of buttons 1 to 3 is set; 1 to 3: that button's state;
// -1: 1 when any of them is set; other values: 0. The result is a real.
void Mouse_CheckButton(RValue& result, int32_t button, int32_t device);
void Mouse_CheckButtonPressed(RValue& result, int32_t button, int32_t device);
void Mouse_CheckButtonReleased(RValue& result, int32_t button, int32_t device);

// Key 0: 1 when no key 0..255 is set in the states; key 1: 1 when any is;
// 2..255: the key's own state; any other code: 0.
int32_t Keyboard_CheckState(int32_t key, const uint8_t* states);

// The double-click flag of device_mouse_dbclick_enable (1 at start); nothing
// on this platform reads it.
extern bool g_MouseDoubleClickEnabled;
