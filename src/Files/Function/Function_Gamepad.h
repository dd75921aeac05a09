// The gamepad builtins (over the pad pool of the input layer) and the
// builtins of the desktop-tablet platform family.
#pragma once

// Registers the gamepad builtins, then creates the pad pool.
void InitGamepadFunctions();
// Registers every desktop-tablet builtin to one routine that reports
// "Windows8 functionality not supported".
void InitWin8Functions();
