// The builtins of the game-distribution overlay.
#pragma once

void Function_Steam_Register();
