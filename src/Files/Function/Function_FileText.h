// Text files of game code: the file_text_* builtins on handles 1 to 31, each
// an in-memory BufferedFile written to the local folder when it is closed,
// and the older file_* builtins on one stream at a time. Both families share
// one table of 32 slots; slot 0 is the older family's.
#pragma once

#include "Files/Code/Code_Function.h"

#include <cstdint>

struct RValue;
class CInstance;

// Adds the family's rows in the system's order; Function_File_Register (Function_File.h) calls it.
void Function_FileText_Register();

// Handles of text and binary files run from 1 to this, inclusive.
constexpr int32_t kFileHandleCount = 32;

// Empties the table (registration). FileText_CloseAll (Function_File.h)
// closes the table at shutdown.
void FileText_InitTable();

void F_FileTextOpenFromString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextOpenRead(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextOpenWrite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextOpenAppend(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextClose(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextReadString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextReadReal(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextReadln(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextEof(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextEoln(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextWriteString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextWriteReal(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileTextWriteln(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

void F_FileOpenRead(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileOpenWrite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileOpenAppend(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileClose(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileReadString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileReadReal(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileReadln(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileEof(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileWriteString(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileWriteReal(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileWriteln(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
