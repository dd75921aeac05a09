// Until the file builtins are built there are none to register and no text
// file is ever open.
#include "Files/Function/Function_File.h"

void InitFileFunctions() {}
void FileText_CloseAll() {}
