// The phone's pointer builtins: buttons and positions of the ten pointer
// devices (touches feed devices 0 to 4), the tilt of the phone, the keypad
// flag, and the on-screen virtual keys.
#include "Files/Function/Function_Touch.h"

#include <cmath>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Keyboard.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Window.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Host/Scallenwick_State.h"

namespace {

// Raised by platforms with a hardware keypad; never here.
bool g_KeypadOpen = false;


// Valid devices run from 0 to kIODeviceCount - 1. Of the builtins here only the to-GUI pair tests
// this; the others hand the number on as it came.
bool ValidDevice(int32_t device) { return device >= 0 && device < kIODeviceCount; }

// --- Buttons and positions ---------------------------------------------------------------------

void F_DeviceMouseCheckButton(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Game code passes the device first and the button second, while the Mouse_ functions take the
  // button first. The indices 1 and 0 are therefore swapped on purpose, here and in the pressed
  // and released forms below.
  Mouse_CheckButton(Result, Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                    Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}
void F_DeviceMouseCheckButtonPressed(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Mouse_CheckButtonPressed(Result, Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                           Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}
void F_DeviceMouseCheckButtonReleased(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Mouse_CheckButtonReleased(Result, Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                            Code_GetArgQuantityRoundedOrZero(argc, arg, 0));
}

// Room coordinates through the view under the device.
void F_DeviceMouseX(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The device number is rounded here but truncated in the raw and to-GUI builtins, so 1.5 means
  // device 2 for device_mouse_x and device 1 for device_mouse_raw_x.
  Code_ReturnReal(Result, GR_Window_Views_Mouse_Get_X(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}
void F_DeviceMouseY(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, GR_Window_Views_Mouse_Get_Y(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}

// Display pixels.
void F_DeviceMouseRawX(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Both start at 0, so the result is defined even if the call below stores nothing for this
  // device.
  int32_t x = 0, y = 0;
  IO_Mouse_Window_Position(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0), &x, &y);
  Code_ReturnReal(Result, x);
}
void F_DeviceMouseRawY(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  int32_t x = 0, y = 0;
  IO_Mouse_Window_Position(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0), &x, &y);
  Code_ReturnReal(Result, y);
}

// The raw position onto the GUI layer, through the transform the GUI events
// draw with (from the picture's corner, at the GUI layer's scale), in single
// precision and floored.
void ToGUI(RValue& result, int argc, const RValue* arg, bool vertical, const char* warning) {
  // The result is set to 0 before anything is tested, so each early return below, and a position
  // that is not finite, answers 0 and not a stale value.
  Code_ReturnReal(result, 0.0);
  // The pair is also registered for no argument in kGUIPointer. A call through that entry has argc
  // 0, so it ends here with the warning and a result of 0.
  if (argc != 1 || !Code_ArgIsReal(arg, 0)) {
    Code_ShowError(warning, false);
    return;
  }
  const int32_t device = Code_GetArgQuantityTruncatedOrZero(argc, arg, 0);
  // An unknown device answers 0 with no message. The number was truncated first, so -0.5 becomes 0
  // and passes, while -1 does not.
  if (!ValidDevice(device)) return;
  int32_t x = 0, y = 0;
  IO_Mouse_Window_Position(device, &x, &y);
  float gx = 0.0f, gy = 0.0f;
  Room_WindowToGUI(float(x), float(y), &gx, &gy);
  // A GUI scale of 0 from game code leaves no finite position.
  const float g = vertical ? gy : gx;
  // Floor and not a cast, so positions left of or above the GUI origin round away from it: -0.25
  // gives -1 where a cast would give 0. The test comes first because infinity and NaN would pass
  // through floor unchanged.
  if (std::isfinite(g)) Code_ReturnReal(result, std::floor(g));
}

void F_DeviceMouseXToGUI(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ToGUI(Result, argc, arg, false, "Too few arguments to device_mouse_x_to_gui()");
}
void F_DeviceMouseYToGUI(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  ToGUI(Result, argc, arg, true, "Too few arguments to device_mouse_y_to_gui()");
}

// --- Tilt and keypad ---------------------------------------------------------------------------

void Tilt(RValue& result, int argc, float value) {
  // Stored first so that a call with the wrong argument count still returns 0 after the error.
  Code_ReturnReal(result, 0.0);
  if (argc != 0) {
    Code_RuntimeError("Illegal argument count", false);
    return;
  }
  Code_ReturnReal(result, value);
}

// The three tilt builtins differ only in the field they read from the shared g_Scallenwick state.
// The value is read at the moment of the call, with no smoothing or scaling on the way.
void F_DeviceGetTiltX(RValue& Result, CInstance*, CInstance*, int argc, RValue*) { Tilt(Result, argc, g_Scallenwick.tiltX); }
void F_DeviceGetTiltY(RValue& Result, CInstance*, CInstance*, int argc, RValue*) { Tilt(Result, argc, g_Scallenwick.tiltY); }
void F_DeviceGetTiltZ(RValue& Result, CInstance*, CInstance*, int argc, RValue*) { Tilt(Result, argc, g_Scallenwick.tiltZ); }

void F_DeviceIsKeypadOpen(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, g_KeypadOpen ? 1.0 : 0.0);
}

// --- Virtual keys ------------------------------------------------------------------------------

// A new key is hit-tested at once and drawn only once shown.
void F_VirtualKeyAdd(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // 0 is the failure answer for game code. It cannot be mistaken for a key, because handles start
  // at 1.
  Code_ReturnReal(Result, 0.0);
  if (argc != 5) {
    Code_RuntimeError("Illegal argument count", false);
    return;
  }
  // All five arguments are checked before a slot is looked up, so a bad call leaves the key table
  // untouched.
  for (int i = 0; i < 5; i++) {
    if (!Code_ArgIsReal(arg, i)) {
      Code_RuntimeError("Illegal argument type", false);
      return;
    }
  }
  VirtualKey* vk = IO_VirtualKey_FindFree();
  // With no free slot the builtin returns 0 and reports nothing, so game code has to test the
  // handle.
  if (vk == nullptr) return;
  IO_VirtualKey_SetRectangle(
      vk, Code_GetArgQuantityTruncatedOrZero(argc, arg, 0), Code_GetArgQuantityTruncatedOrZero(argc, arg, 1),
      Code_GetArgQuantityTruncatedOrZero(argc, arg, 2), Code_GetArgQuantityTruncatedOrZero(argc, arg, 3));
  vk->key = Code_GetArgQuantityTruncatedOrZero(argc, arg, 4);
  vk->u = 0;
  vk->v = 0;
  vk->button = 0;
  // Assigned, not or-ed in, so a visible bit left from an earlier use of the slot is dropped and
  // the new key starts hidden until virtual_key_show.
  vk->flags = kVirtualKeyInUse;
  // The handle is the table index plus one: slot 0 becomes handle 1. VirtualKeyIndex takes the one
  // off again, and the two must change together.
  Code_ReturnReal(Result, vk->index + 1);
}

// The table index of a handle argument, or -1 after the report.
int32_t VirtualKeyIndex(RValue& result, int argc, const RValue* arg) {
  // This also sets the result of the delete, show and hide builtins. None of them writes it again,
  // so they answer 0 on success as well as on failure.
  Code_ReturnReal(result, 0.0);
  if (argc != 1) {
    Code_RuntimeError("Illegal argument count", false);
    return -1;
  }
  if (!Code_ArgIsReal(arg, 0)) {
    Code_RuntimeError("Illegal argument", false);
    return -1;
  }
  // Widened before the subtraction, because the lowest 32-bit value minus one would overflow an
  // int32_t. Handle 0, the failure answer of virtual_key_add, becomes -1 here and is rejected
  // below.
  const int64_t index = int64_t(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0)) - 1;
  // The null test covers a call made while the key table is not allocated; without it the show and
  // hide builtins would index a null pointer. A slot that is not in use still passes, since only
  // the range is checked.
  if (index < 0 || index >= kVirtualKeyCount || g_VirtualKeys.pKeys == nullptr) {
    Code_RuntimeError("Illegal virtual key handle", false);
    return -1;
  }
  return int32_t(index);
}

void F_VirtualKeyDelete(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t index = VirtualKeyIndex(Result, argc, arg);
  if (index >= 0) IO_VirtualKey_Delete(index);
}

// Sets the visible bit and leaves the others alone. The cast is there because the or is computed
// as int while the flags are 16 bits wide.
void F_VirtualKeyShow(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t index = VirtualKeyIndex(Result, argc, arg);
  if (index >= 0) g_VirtualKeys.pKeys[index].flags = int16_t(g_VirtualKeys.pKeys[index].flags | kVirtualKeyVisible);
}

// Clears only the visible bit. The in-use bit stays, so the slot remains taken and the same handle
// can be shown again; virtual_key_delete is the call that gives the key up.
void F_VirtualKeyHide(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const int32_t index = VirtualKeyIndex(Result, argc, arg);
  if (index >= 0) g_VirtualKeys.pKeys[index].flags = int16_t(g_VirtualKeys.pKeys[index].flags & ~kVirtualKeyVisible);
}

// Each builtin has two names that share one handler and one argument count, so a change to a
// handler reaches both names.
constexpr BuiltinRecord kVirtualKeys[] = {
    {"virtual_key_add", F_VirtualKeyAdd, 5},       {"Kivo_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1}, {"Kivo_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},     {"Kivo_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},     {"Kivo_HideVirtualKey", F_VirtualKeyHide, 1},
};

constexpr BuiltinRecord kGUIPointer[] = {
    {"device_mouse_x_to_gui", F_DeviceMouseXToGUI, 0},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGUI, 0},
};

// The to-GUI builtins come again here for one argument (their first entry,
// for none, is in the GUI-size group).
constexpr BuiltinRecord kPointer[] = {
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"Kivo_MouseCheckButton", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"Kivo_MouseCheckButtonPressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"Kivo_MouseCheckButtonReleased", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"Kivo_MouseX", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"Kivo_MouseY", F_DeviceMouseY, 1},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"Kivo_MouseXRaw", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"Kivo_MouseYRaw", F_DeviceMouseRawY, 1},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGUI, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGUI, 1},
    {"device_get_tilt_x", F_DeviceGetTiltX, 0},
    {"Kivo_GetTiltX", F_DeviceGetTiltX, 0},
    {"device_get_tilt_y", F_DeviceGetTiltY, 0},
    {"Kivo_GetTiltY", F_DeviceGetTiltY, 0},
    {"device_get_tilt_z", F_DeviceGetTiltZ, 0},
    {"Kivo_GetTiltZ", F_DeviceGetTiltZ, 0},
    {"device_is_keypad_open", F_DeviceIsKeypadOpen, 0},
    {"Kivo_IsKeypadOpen", F_DeviceIsKeypadOpen, 0},
};

}  // namespace

void Function_VirtualKeys_Register() { Code_Function_AddTable(kVirtualKeys); }

void Function_GUIPointer_Register() { Code_Function_AddTable(kGUIPointer); }

void Function_Pointer_Register() { Code_Function_AddTable(kPointer); }
