/*
 * Unpacks an archive for game code: it checks the two arguments, resolves each to a full path and
 * returns what Command_Unzip answers. Reading and writing use different path rules, so the archive
 * and the destination are resolved separately.
 */
#include "Files/Function/Function_Zip.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_File.h"
#include "Files/Base/LoadSave.h"
#include "Files/Command/Command_Unzip.h"

void F_ZipUnzip(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0);
  if (argc != 2) {
    Code_RuntimeError("Wrong number of arguments to function or script.", false);
    return;
  }
  // Only real numbers are refused; other kinds go on to Code_LooseArgText.
  if (RValue_Kind(&arg[0]) == VALUE_REAL || RValue_Kind(&arg[1]) == VALUE_REAL) {
    Code_RuntimeError("Wrong type of arguments to zip_unzip()", false);
    return;
  }
  const char* archive = Code_LooseArgText(arg, 0);
  const char* directory = Code_LooseArgText(arg, 1);
  char archivePath[kLoadSavePathSize];
  File_ReadPath(archive, archivePath);
  // When no readable path was found, the path in the local folder is used.
  if (archivePath[0] == '\0') LoadSave_SavePath(archive, archivePath);
  char target[kLoadSavePathSize];
  LoadSave_SavePath(directory, target);
  // A destination outside the local folder receives nothing.
  if (target[0] == '\0') return;
  Code_ReturnReal(Result, Command_Unzip(archivePath, target, nullptr, 0, 0));
}

static const BuiltinRecord g_ZipFunctions[] = {
    {"zip_unzip", F_ZipUnzip, 2},
};
void Function_Zip_Register() { Code_Function_AddTable(g_ZipFunctions); }
