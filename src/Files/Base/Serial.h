// Serials: one counter for every object that work finishing in a later frame
// may target (binary buffers, sprites, backgrounds). A slot or id is reused
// once freed; the serial is not, so work that kept the serial of its target
// tells the target from whatever took its place, and drops its result then.
#pragma once

#include <cstdint>

// A new serial, never 0 (any thread).
int64_t Serial_Next();
