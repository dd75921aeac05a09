// The instance builtins: creating, copying, destroying and changing
// instances, asking which exist, counting them, picking the n-th, nearest or
// furthest, and taking them out of play and back in. Function_Game_Register
// (Function_Room.h) registers them.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// Adds the family's rows in the system's order; Function_Game_Register (Function_Room.h) calls it.
void Function_Instance_Register();

void F_InstanceCreate(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceCopy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceDestroy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceChange(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceSprite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceNumber(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceFind(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceNearest(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceFurthest(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceActivateAll(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceActivateObject(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceActivateRegion(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceDeactivateAll(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceDeactivateObject(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_InstanceDeactivateRegion(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
