// Room transition definitions: the step count of a room transition and the
// transition kinds that game code binds to its own scripts or functions. The
// graphics engine draws no transition; built-in kinds are 1 to 21.
#pragma once

#include <cstdint>

constexpr int32_t kTransitionBuiltinKinds = 21;
constexpr int32_t kTransitionMaxKind = 999999;

// The step count, 80 at start and never below 1.
int32_t GR_Transition_Get_Steps();
// Stores n when above 0, else 1.
void GR_Transition_Set_Steps(int32_t n);
// Stores the callable (and a copy of the name) for kinds 1 to 999999; other
// kinds are ignored.
void GR_Transition_Define(int32_t kind, const char* name, int32_t callable);
// 1 when the name names a callable and the definition was stored, else 0.
int GR_Transition_Define_By_Name(int32_t kind, const char* name);
// The callable id bound to kind, -1 when none.
int32_t GR_Transition_Get_Callable(int32_t kind);
// The size of the definition table (0 until the first definition).
int32_t GR_Transition_Table_Size();
// 1 for the built-in kinds; otherwise the trace line "TransFunctionExists()"
// and 0.
int TransFunctionExists(int32_t kind);
// Frees the definitions; the step count goes back to 80 (teardown).
void GR_Transition_Free();
