// The phone's pointer builtins (device buttons and positions, tilt, keypad)
// and the virtual-key builtins, registered in their groups of
// InitKivoFunctions.
#pragma once

// virtual_key_add, _delete, _show, _hide (with their Kivo_ aliases).
void Kivo_RegisterVirtualKeys();
// device_mouse_x_to_gui and device_mouse_y_to_gui for no argument (the
// display-density and GUI-size group).
void Kivo_RegisterGUIPointer();
// The device_mouse builtins, the to-GUI builtins again for one argument, the
// tilt and the keypad (the mouse, touch, tilt and keypad group).
void Kivo_RegisterPointer();
