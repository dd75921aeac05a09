// The builtins of the older sound interface (sound_*), and the CD and MCI
// builtins, which this platform does not support. Function_Sound_Register
// registers them ahead of the audio builtins.
#pragma once

#include "Files/Code/Code_Function.h"

void Function_SoundLegacy_Register();

// The do-nothing routine that gives 0, shared with other builtin groups.
void F_SoundNoOp(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// The routine that gives 1 (cd_present), likewise shared.
void F_SoundOne(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
