// The platform glue of the file layer: where the two file roots are and how
// texts from the platform become UTF-8.
#pragma once

// The package root and the local folder in the runner's path form ("\\"
// separators, beginning with one), from the folders the host gave port/os;
// null while the host has set none. Each is logged on the console the first
// time it is fetched ("Installed directory = %s\n", "Storage directory = %s\n").
// The text stays valid until the host sets another folder.
const char* WinPhone_GetBundleDirectory();
const char* WinPhone_GetSaveDirectory();
// There is no program path on this platform: null.
const char* WinPhone_GetProgramPath();
// A UTF-16 text as a new UTF-8 text allocated with the C runtime's malloc
// (release it with MemoryManager::Free, which passes foreign pointers to free).
// A lone surrogate becomes U+FFFD. Null gives null.
char* WinPhone_WideToUTF8(const char16_t* text);
