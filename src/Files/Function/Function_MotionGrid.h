// The motion-planning grid builtins (mp_grid_*): grids of free and forbidden
// cells, marked by cell, rectangle or instance, searched for paths, drawn and
// copied into ds_grids. Function_Game_Register (Function_Room.h) registers them.
#pragma once

#include "Files/Code/Code_Function.h"

// The family's rows in the system's order.
// Adds the family's builtins to the builtin table.
void Function_MotionGrid_Register();
