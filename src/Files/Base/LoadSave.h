// Files and folders: the path builders and whole-file operations through which
// all file access of the runner goes.
//
// The game sees two roots: the package root (the installed folder, read only:
// the game data file and every file shipped with it) and the local folder
// (everything the game writes). Names are UTF-8 texts; game code may separate
// their parts with "\\" or "/". Paths built here use "\\" throughout, and an
// absolute path begins with a separator; the separators become "/" only where
// a file is opened (port/os). A name that would leave both roots, through ".."
// parts that climb above the root it starts in or as an absolute path outside
// them, maps to the empty path: opening it fails, so reads give null and writes
// give 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Size of the areas the path builders write into, terminator included.
constexpr size_t kLoadSavePathSize = 2048;

// --- The working directory -------------------------------------------------
// Relative names are joined to it. The component's first connection sets it to
// the package root; while it is unset, the package root takes its place.
// Set keeps a copy (null or "" unsets it); Get gives the stored text or null.
void LoadSave_SetWorkingDirectory(const char* directory);
const char* LoadSave_GetWorkingDirectory();

// --- Path building (dest holds at least destSize bytes; a result that does not
// fit gives the empty text) --------------------------------------------------
// An absolute name is copied; any other is written as the working directory,
// one "\\" and the name. Nothing is resolved or checked here.
void Path_MakeAbsolute(const char* name, char* dest, size_t destSize = kLoadSavePathSize);
// The two roots may nest (a local folder inside the package): a full path
// belongs to the deepest root that holds it, so either builder maps its own
// result to itself again.
//
// The name's full path in the package: "" for null, for a full path in the
// local folder, or for a name that lies in neither root.
void LoadSave_BundlePath(const char* name, char* dest, size_t destSize = kLoadSavePathSize);
// The name's full path in the local folder: a relative name and a name inside
// the package map to the same name in the local folder; a full path inside the
// local folder stays as it is; anything else gives "".
void LoadSave_SavePath(const char* name, char* dest, size_t destSize = kLoadSavePathSize);
// A path as messages show it on this system: every "\\" written as "/"
// (cut to fit dest). Returns dest.
const char* LoadSave_ShownPath(const char* path, char* dest, size_t destSize = kLoadSavePathSize);

// --- Whole files ------------------------------------------------------------
// Reads the whole file at a full path into a new zero-filled memory-manager
// block (1 byte for an empty file) that the caller frees with
// MemoryManager::Free; *size (when not null) receives the file's length.
// Null when the file cannot be opened or is not a regular file.
uint8_t* LoadSave_ReadFile(const char* fullPath, int* size);
// The whole file at a full path mapped into memory (private: writes stay in
// memory), freed with OS_UnmapFile of the size; null when the file cannot be
// opened or mapped (empty, not a regular file, or larger than the runner's
// sizes hold).
uint8_t* LoadSave_MapFile(const char* fullPath, int* size);
// 1 when the name opens for reading in the package / in the local folder.
int LoadSave_BundleFileExists(const char* name);
int LoadSave_SaveFileExists(const char* name);
// LoadSave_ReadFile of the name's package path / local-folder path.
uint8_t* LoadSave_BundleLoadFile(const char* name, int* size);
uint8_t* LoadSave_SaveLoadFile(const char* name, int* size);
// Writes size bytes as the whole file of that name in the local folder, its
// folders created first, as a save (below). 1 only when the file is in place;
// else 0 (a name outside the local folder writes nothing and says nothing; a
// name whose path is too long for the path builders is reported as below).
int LoadSave_SaveFile(const char* name, const void* data, int size);
// Says "ERROR!!! :: Failed to open file: NAME" on the debug console when the
// name lies in the local folder but its path is too long for the path
// builders (kLoadSavePathSize), as the text-file writer says it; else nothing.
void LoadSave_ReportLongName(const char* name);
// The same save on a full path (no mapping); 1 or 0.
int _WriteFile(const char* fullPath, const void* data, int size);

// --- Saves -------------------------------------------------------------------
// Every file the runner writes whole is written as a save: its bytes go to a
// temporary file made anew beside the target (the target's name followed by
// ".~N.tmp", N passing over names the game's files hold),
// and only when every write, the flush to the disk and the close succeeded is
// that file renamed over the target. On any failure the temporary file is
// removed, the earlier file stays whole, and the failure is reported once on
// the console: "Unable to save file <path>: <reason>". A target that exists
// but cannot be written fails at once; a device is written in place. A target
// that is a symbolic link or lies behind one is refused (the reason says so).
struct LoadSave_Save {
  FILE* stream = nullptr;  // where the caller writes between begin and end
  bool inPlace = false;
  bool report = true;
  char target[kLoadSavePathSize] = {};
  char temp[kLoadSavePathSize + 32] = {};
};
// Starts a save of a full path: the stream to write to, or null (after the
// report) when nothing could be opened. With report false the caller reports
// a failure itself.
FILE* LoadSave_BeginSave(LoadSave_Save* save, const char* fullPath, bool report = true);
// The same after making the folders on the path's way that are missing, for
// the files the command line names in the local folder (an input recording,
// a profile), which may name a folder of their own.
FILE* LoadSave_BeginSaveMakingFolders(LoadSave_Save* save, const char* fullPath);
// 1 when the name's file in the local folder can be saved later: 0, with the
// save's report, when it is a symbolic link or lies behind one (a file opened
// for writing fails at its open, not at its close).
int LoadSave_SaveAllowed(const char* name);
// Ends a started save; written false when the caller saw a write (or the
// read of what it copies) fail. 1 when the file is in place, else 0.
int LoadSave_EndSave(LoadSave_Save* save, bool written);
// Gives up a started save: its stream is closed and the temporary file
// removed, so the earlier file stays as it was (a device written in place
// keeps what reached it). Nothing is reported.
void LoadSave_DropSave(LoadSave_Save* save);
// Removes the temporary files that saves of earlier runs left in the local
// folder (a process killed mid-save), at start-up: only those the journal of
// saves under way names (a save lists its temporary file there just before it
// makes it anew, and strikes it when it ends or the file was not made), never
// through a link, never while a save of this process is open. Files of the
// game's own of that name form stay.
void LoadSave_ClearLeftovers();
// 1 when the name exists in the local folder or, failing that, in the package.
int File_Exists(const char* name);

// --- Directories (full paths) -----------------------------------------------
// 1 when the path names an existing directory.
int Directory_Exists(const char* path);
// Creates the directory and its missing parents; 1 when it exists afterwards
// through this call or before it. One trailing separator is cut from the
// caller's text in place. Null or "" gives 0, the file-system root counts as
// existing, a path with no separator gives 0.
int Directory_Create(char* path);
// Creates the folder that holds a file's full path (cut at its last "\\", else
// its last "/"), parents first; a path without a separator does nothing.
void File_CreatePathDirectory(const char* path);

// --- Name splitting (each result is a new memory-manager text that the caller
// frees with MemoryManager::Free) ---------------------------------------------
// A leading letter and colon ("C:"), else "".
char* File_GetDrive(const char* path);
// From the last '.' of the whole path on, dot included; "" without a dot.
char* File_GetExtension(const char* path);
// After the last '\\'; without one, after the last '/'; else the whole path.
char* File_GetName(const char* path);
// Before the last '\\' (without one, the last '/'); "" when there is none, when
// it is the first character, or for null.
char* File_GetPath(const char* path);
// Cuts one final '\\' in place when the text has at least 2 characters.
void File_RemoveTrailingBackslash(char* text);
// A new empty text: the directory the program-launching builtins report.
char* File_EmptyDirectory();
// There is no temporary directory on this platform: null.
char* File_GetTempDirectory();
