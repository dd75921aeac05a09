// Room transitions: the kind of transition to show between rooms, its length
// in steps, and further kinds that game code binds to its own scripts. Only
// the definitions are kept; no transition is drawn.
#pragma once

#include <cstdint>

// Kinds 1 to this many are built in.
constexpr int32_t kTransitionBuiltinKinds = 21;

// The step count: 80 at start, never below 1.
void GR_Transition_Set_Steps(int32_t steps);
int32_t GR_Transition_Get_Steps();
// Binds a kind (1 to 999999; others are ignored) to a callable id and a copy
// of its name (null frees the stored name).
void GR_Transition_Define(int32_t kind, const char* name, int32_t callable);
// 1 when the name names a script or function and the kind was bound to it;
// 0 (nothing stored) otherwise.
int32_t GR_Transition_Define_By_Name(int32_t kind, const char* name);
// 1 for the built-in kinds; otherwise a trace line and 0.
int32_t TransFunctionExists(int32_t kind);
// The size of the definition table and the callable of a kind (-1: none).
int32_t GR_Transition_Table_Size();
int32_t GR_Transition_Callable(int32_t kind);
// Frees the definitions and sets the step count back to 80.
void GR_Transition_Free();
