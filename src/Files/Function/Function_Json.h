// json_encode and json_decode: JSON text of a ds_map and back (DS_Json).
#pragma once

struct RValue;
class CInstance;

void F_JsonEncode(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_JsonDecode(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
