// json_encode and json_decode: JSON text of a ds_map and back (DS_Json).
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// The family's rows in the system's order; InitFileFunctions (Function_File.h) registers them.
extern const BuiltinRecord g_JsonFunctions[];
extern const size_t g_JsonFunctionCount;

void F_JsonEncode(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_JsonDecode(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
