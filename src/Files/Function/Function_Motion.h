// The motion and placement builtins: the calling instance's motion vector,
// free-spot tests, contact, bouncing, wrapping, snapping, random placement,
// paths and the motion-planning steps and paths. Function_Game_Register
// (Function_Room.h) registers them.
#pragma once

#include "Files/Code/Code_Function.h"

// The family's rows in the system's order.
// Adds the family's builtins to the builtin table.
void Function_Motion_Register();

// Up to tries random spots, snapped, until one is free; the box stays in the
// room (move_random: 100 tries).
void Motion_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap, int32_t tries);

// Shared with the drag-and-drop actions (action_if_aligned, action_snap,
// action_path_end).
void F_PlaceSnapped(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_MoveSnap(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_PathEnd(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
