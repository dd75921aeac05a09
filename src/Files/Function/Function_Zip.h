// zip_unzip: extracts an archive of the local folder or the package into a
// folder of the local folder.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// Adds the family's rows in the system's order; Function_File_Register (Function_File.h) calls it.
void Function_Zip_Register();

void F_ZipUnzip(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
