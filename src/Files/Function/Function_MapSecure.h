// ds_map_secure_save and ds_map_secure_load: maps kept in signed files of the
// local folder (DS_MapSecure), keyed to the host's device text.
#pragma once

struct RValue;
class CInstance;

void F_DsMapSecureSave(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DsMapSecureLoad(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
