// Arrays count their holders, so arrays that hold themselves (a[0] = a) or
// each other are never let go by counting alone; the runner's end frees them.
#pragma once

#include <cstdint>

// Frees the arrays that only arrays hold. An array that something else holds
// stays, with all it holds. Returns the number freed.
int32_t RValue_FreeArrayCycles();
