// Binary files of game code: the file_bin_* builtins on handles 1 to 31.
// Each open file is an in-memory BufferedFile; a writable one reaches the
// local folder when it is closed, rewritten or closed at shutdown.
#pragma once

#include "Files/Code/Code_Function.h"

struct RValue;
class CInstance;

// Adds the family's rows in the system's order; Function_File_Register (Function_File.h) calls it.
void Function_FileBinary_Register();

// Empties the table (registration).
void FileBin_InitTable();
// Shutdown: closes every open binary file, saving the writable ones (with
// save false, none: the files on disk stay as they were).
void FileBin_CloseAll(bool save);

void F_FileBinOpen(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileBinRewrite(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileBinClose(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileBinPosition(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileBinSize(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileBinSeek(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileBinReadByte(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileBinWriteByte(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
