// The file builtins: text files, binary files, INI files and the file system.
#pragma once

void InitFileFunctions();
// Closes every open file of the text-file table (shutdown).
void FileText_CloseAll();
