// The drag-and-drop action builtins: the relative flag and the value
// comparison that the actions share, and the registrar of every action_ name.
#pragma once

struct RValue;

// Sets the relative flag to false, empties the action particle slots and
// registers every action builtin (the three families below, in this order).
void Function_Action_Register();

// The relative flag: while it is set, an action's position argument is taken
// from the caller's position and its value argument is added to the current
// value of what the action sets.
bool Action_IsRelative();
void Action_SetRelative(bool relative);

// The comparison of the if-actions: code 1 smaller than, 2 greater than,
// 3 at most, 4 at least, any other code equal. Two numbers (of any number
// kind) compare as reals, two strings byte by byte (a string without text as
// ""); any other pair reports "Cannot compare arguments." (not fatal) and
// gives false.
bool Action_CompareValues(const RValue& value1, const RValue& value2, int code);

// Each family's registration table.
void Function_ActionControl_Register();    // movement, instances, alarms, rooms, tests
void Function_ActionDraw_Register();    // score, lives, health, drawing, resources, sound
void Function_ActionParticle_Register();  // particles and effects
