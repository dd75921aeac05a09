// ds_map_secure_save and ds_map_secure_load: maps kept in signed files of the
// local folder (DS_MapSecure), keyed to the host's device text.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// Adds the family's rows in the system's order; Function_DataStructures_Register (Function_Data_Structures.h) calls it.
void Function_MapSecure_Register();

void F_DsMapSecureSave(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapSecureLoad(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
