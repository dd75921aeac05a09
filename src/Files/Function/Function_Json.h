// json_encode and json_decode: JSON text of a ds_map and back (DS_Json).
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// Adds the family's rows in the system's order; Function_File_Register (Function_File.h) calls it.
void Function_Json_Register();

void F_JsonEncode(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_JsonDecode(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
