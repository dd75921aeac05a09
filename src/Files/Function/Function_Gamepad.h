// The gamepad builtins.
#pragma once

// Registers the gamepad builtins and creates the pool of pads.
void Function_Gamepad_Register();
