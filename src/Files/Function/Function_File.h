// The file family of builtins: the file-system builtins here, and the
// registrar of the whole family, Function_File_Register, which also registers the
// text-file, binary-file, registry, parameter, INI, JSON and zip builtins of
// the neighbouring Function_File* files in the family's order.
//
// Every name from game code is resolved through LoadSave into one of the two
// roots; a name that leaves them maps to the empty path and is treated as a
// missing file.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

// Clears the text-file and binary-file tables, then registers the family.
void Function_File_Register();
// Shutdown: every open text file is closed, files open for writing saved;
// the legacy stream, the binary files and the open INI document are closed
// and written back too, so that no write of the game is lost. After game
// code was stopped mid-run (Code_Interrupted) what they hold is unfinished:
// all of them are dropped instead, and the files on disk stay as they were.
void FileText_CloseAll();

// The full path of a name where it is read: the local folder when it exists
// there, else the package when it exists there; "" when neither.
void File_ReadPath(const char* name, char* dest);

void F_FileExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileDelete(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileRename(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileCopy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DirectoryExists(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DirectoryCreate(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_DirectoryDestroy(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileFindFirst(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileFindNext(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileFindClose(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FileAttributes(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FilenameName(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FilenamePath(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FilenameDir(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FilenameDrive(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FilenameExt(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
void F_FilenameChangeExt(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
