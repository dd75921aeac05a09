// zip_unzip: extracts an archive of the local folder or the package into a
// folder of the local folder.
#pragma once

struct RValue;
class CInstance;

void F_ZipUnzip(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
