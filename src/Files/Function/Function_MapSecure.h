// ds_map_secure_save and ds_map_secure_load: maps kept in signed files of the
// local folder (DS_MapSecure), keyed to the host's device text.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// The family's rows in the system's order; InitDataStructureFunctions (Function_Data_Structures.h) registers them.
extern const BuiltinRecord g_MapSecureFunctions[];
extern const size_t g_MapSecureFunctionCount;

void F_DsMapSecureSave(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapSecureLoad(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
