// The phone's pointer builtins (device buttons and positions, tilt, keypad)
// and the virtual-key builtins, registered in their groups of
// Function_Kivo_Register.
#pragma once

// virtual_key_add, _delete, _show, _hide (with their Kivo_ aliases).
void Function_VirtualKeys_Register();
// device_mouse_x_to_gui and device_mouse_y_to_gui for no argument (the
// display-density and GUI-size group).
void Function_GUIPointer_Register();
// The device_mouse builtins, the to-GUI builtins again for one argument, the
// tilt and the keypad (the mouse, touch, tilt and keypad group).
void Function_Pointer_Register();
