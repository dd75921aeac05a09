// The ini_* builtins: one INI document open at a time, read and changed in
// memory and written back to the local folder when it is closed.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// Adds the family's rows in the system's order; Function_File_Register (Function_File.h) calls it.
void Function_Ini_Register();

// Writes the open document back when it changed, destroys it and returns
// its text (a memory-manager string the caller frees), or null when none was
// open. Also run at shutdown, so that no write is lost.
char* Ini_CloseDocument();
// Destroys the open document without writing it back (none open: nothing).
void Ini_DropDocument();

void F_IniOpenFromString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniOpen(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniClose(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniReadString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniReadReal(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniWriteString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniWriteReal(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniKeyExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniSectionExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniKeyDelete(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_IniSectionDelete(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
