/*
 * Implements the builtins for files, folders, searches and file names, and registers them together
 * with the related families. Names from a script are mapped to paths in two places, the local
 * folder and the game's package. Reading looks in the local folder first and then in the package,
 * while deleting, renaming, creating and copying write to the local folder only. A search keeps
 * its state in one global list, which file_find_first fills and the next and close calls use.
 */
#include "Files/Function/Function_File.h"
#include "Files/Base/RealToInt.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_FileBinary.h"
#include "Files/Function/Function_FileText.h"
#include "Files/Function/Function_Ini.h"
#include "Files/Function/Function_Json.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Registry.h"
#include "Files/Function/Function_Zip.h"
#include "Files/IO/FileFind.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/DS/Support_Data_Structures.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

// Size of the stack buffer file_copy uses when the source is an open file.
constexpr size_t kCopyChunk = 4096;

// The directory part of a name for filename_path and filename_dir: the part
// before the last separator, else that of the full path where the file
// exists; "" when it exists nowhere.
char* File_DirectoryPart(const char* name) {
  // The returned block belongs to the caller; an empty one is freed here before it is replaced.
  char* part = File_GetPath(name);
  if (part[0] != '\0') return part;
  MemoryManager::Free(part);
  char full[kLoadSavePathSize];
  File_ReadPath(name, full);
  return File_GetPath(full);
}

}  // namespace

// Maps a name to the path it is read from, the local file hiding a packaged one. dest needs
// kLoadSavePathSize bytes and is left empty when the file is in neither place.
void File_ReadPath(const char* name, char* dest) {
  dest[0] = '\0';
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_SavePath(name, dest);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_BundlePath(name, dest);
  }
}

void F_FileExists(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  const char* name = Code_LooseArgText(arg, 0);
  Code_ReturnReal(Result, name != nullptr ? File_Exists(name) : 0);
}

void F_FileDelete(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const char* name = Code_LooseArgText(arg, 0);
  // Only the local folder is checked, so a file that exists just in the package gives 0 and stays.
  if (name == nullptr || !LoadSave_SaveFileExists(name)) return;
  char path[kLoadSavePathSize];
  LoadSave_SavePath(name, path);
  Code_ReturnReal(Result, OS_RemoveFile(path));
}

void F_FileRename(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const char* from = Code_LooseArgText(arg, 0);
  const char* to = Code_LooseArgText(arg, 1);
  // The source has to be a local file; a packaged one cannot be renamed.
  if (from == nullptr || to == nullptr || !LoadSave_SaveFileExists(from)) return;
  char fromPath[kLoadSavePathSize];
  char toPath[kLoadSavePathSize];
  LoadSave_SavePath(from, fromPath);
  LoadSave_SavePath(to, toPath);
  // An empty path means the new name has no place in the local folder; the result is then still 0.
  if (toPath[0] == '\0') return;
  Code_ReturnReal(Result, OS_RenameFile(fromPath, toPath));
}

void F_FileCopy(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  // The answer for every failure below; a successful copy gives 0.
  Code_ReturnReal(Result, -1);
  const char* source = Code_LooseArgText(arg, 0);
  const char* destination = Code_LooseArgText(arg, 1);
  // A missing name goes on as an empty one, so the failure is reported on the console like that of
  // any other name.
  if (source == nullptr) source = "";
  if (destination == nullptr) destination = "";
  char sourcePath[kLoadSavePathSize];
  char destinationPath[kLoadSavePathSize];
  File_ReadPath(source, sourcePath);
  LoadSave_SavePath(destination, destinationPath);
  // A file copied onto itself stays as it is (opening the destination would
  // empty the source first).
  if (sourcePath[0] != '\0' && std::strcmp(sourcePath, destinationPath) == 0) {
    Code_ReturnReal(Result, 0);
    return;
  }
  // The folder has to be there before the save opens its file in it.
  if (destinationPath[0] != '\0') File_CreatePathDirectory(destinationPath);

  FILE* in = OS_OpenFile(sourcePath, "rb");
  uint8_t* whole = nullptr;
  int wholeSize = 0;
  if (in == nullptr) {
    // The package can hold a source that does not open as a plain file, so it is then loaded whole
    // by name. From here on either in or whole is set, not both.
    whole = LoadSave_BundleLoadFile(source, &wholeSize);
    if (whole == nullptr) {
      DebugConsole->Output("Unable to open source file %s\n", source);
      return;
    }
  }
  // The copy is saved whole or not at all: a short copy leaves the earlier
  // destination as it was and gives -1.
  // A destination that does not open is named below; a failure after that
  // is reported by the save.
  LoadSave_Save save;
  // A destination behind a link is refused with its reason first.
  FILE* out = destinationPath[0] != '\0' && LoadSave_SaveAllowed(destinationPath) != 0
                  ? LoadSave_BeginSave(&save, destinationPath, false)
                  : nullptr;
  save.report = true;
  if (out == nullptr) {
    DebugConsole->Output("Unable to open destination file %s\n", destination);
    if (in != nullptr) std::fclose(in);
    MemoryManager::Free(whole);
    return;
  }
  bool copied = true;
  if (whole != nullptr) {
    // A short write clears the flag, which is what makes the save below drop the copy.
    copied = std::fwrite(whole, 1, size_t(wholeSize), out) == size_t(wholeSize);
    MemoryManager::Free(whole);
  } else {
    uint8_t chunk[kCopyChunk];
    size_t n;
    while (copied && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0) copied = std::fwrite(chunk, 1, n, out) == n;
    // fread gives 0 at the end of the file and on an error alike; without this check a source read
    // halfway would be saved as complete.
    if (std::ferror(in) != 0) copied = false;
    std::fclose(in);
  }
  // Called after a failed copy too, since it is what ends the save. Only 1 counts as success.
  if (LoadSave_EndSave(&save, copied) == 1) Code_ReturnReal(Result, 0);
}

void F_DirectoryExists(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const char* name = Code_LooseArgText(arg, 0);
  if (name == nullptr) return;
  char path[kLoadSavePathSize];
  LoadSave_SavePath(name, path);
  // The local folder decides first; the package is asked only when the folder is not found there,
  // with the same buffer reused.
  if (Directory_Exists(path)) {
    Code_ReturnReal(Result, 1);
    return;
  }
  LoadSave_BundlePath(name, path);
  Code_ReturnReal(Result, Directory_Exists(path));
}

void F_DirectoryCreate(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const char* name = Code_LooseArgText(arg, 0);
  if (name == nullptr) return;
  char path[kLoadSavePathSize];
  LoadSave_SavePath(name, path);
  // The result stays 0 whether or not the folder was created; directory_exists tells the script.
  if (path[0] != '\0') Directory_Create(path);
}

// The name is mapped, and nothing is removed.
void F_DirectoryDestroy(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const char* name = Code_LooseArgText(arg, 0);
  char path[kLoadSavePathSize];
  LoadSave_SavePath(name, path);
}

void F_FileFindFirst(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  FileFindList* list = &g_FileFindList;
  // There is one list for the whole game, so starting a search ends the one before it, even when
  // the new one finds nothing.
  FileFind_Clear(list);
  const char* pattern = Code_LooseArgText(arg, 0);
  if (pattern == nullptr) pattern = "";
  char savePattern[kLoadSavePathSize];
  char bundlePattern[kLoadSavePathSize];
  LoadSave_SavePath(pattern, savePattern);
  LoadSave_BundlePath(pattern, bundlePattern);
  // A pattern naming a root itself would list that root among the names of
  // the folder above it.
  char root[kLoadSavePathSize];
  LoadSave_SavePath("", root);
  if (std::strcmp(savePattern, root) == 0) savePattern[0] = '\0';
  LoadSave_BundlePath("", root);
  if (std::strcmp(bundlePattern, root) == 0) bundlePattern[0] = '\0';
  // Both places are searched into the same list, so the script walks local and packaged matches in
  // one run.
  FileFind_ListMatches(list, savePattern, bundlePattern, Code_LooseArgReal(arg, 1));
  if (list->count > 0) {
    // Set only when there is a match; file_find_next answers with an empty string while it is not
    // set.
    list->active = 1;
    Code_ReturnString(Result, list->names[0]);
  } else {
    Code_ReturnString(Result, "");
  }
}

void F_FileFindNext(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  FileFindList* list = &g_FileFindList;
  if (!list->active) {
    Code_ReturnString(Result, "");
    return;
  }
  // A script may go on calling after the last name; the bound keeps the index from overflowing.
  if (list->index < INT32_MAX) list->index++;
  // The first name was already returned by file_find_first, so the index moves before the read:
  // with two names, the first call gives names[1] and the second the empty string.
  Code_ReturnString(Result, list->index < list->count ? list->names[list->index] : "");
}

void F_FileFindClose(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0);
  FileFind_Clear(&g_FileFindList);
}

void F_FileAttributes(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const char* name = Code_LooseArgText(arg, 0);
  if (name == nullptr) return;
  char path[kLoadSavePathSize];
  File_ReadPath(name, path);
  // The path is empty when the file is in neither place. The second argument is asked for by the
  // table but not read.
  Code_ReturnReal(Result, FileFind_GetAttributes(path));
}

void F_FilenameName(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnStringBlock(Result, File_GetName(Code_LooseArgText(arg, 0)));
}

void F_FilenamePath(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  const char* name = Code_LooseArgText(arg, 0);
  char* part = File_DirectoryPart(name != nullptr ? name : "");
  // Copied so that the block can be freed and the text can grow: "saves\a.txt" has the part
  // "saves" and gives "saves\". An empty part gets no separator.
  std::string path = part;
  MemoryManager::Free(part);
  if (!path.empty()) path += '\\';
  Code_ReturnString(Result, path.c_str());
}

void F_FilenameDir(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  const char* name = Code_LooseArgText(arg, 0);
  char* part = File_DirectoryPart(name != nullptr ? name : "");
  const size_t length = std::strlen(part);
  // Drops one trailing separator, but a part that is only a separator is kept, as it names the
  // root.
  if (length >= 2 && (part[length - 1] == '\\' || part[length - 1] == '/')) part[length - 1] = '\0';
  Code_ReturnStringBlock(Result, part);
}

void F_FilenameDrive(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnStringBlock(Result, File_GetDrive(Code_LooseArgText(arg, 0)));
}

void F_FilenameExt(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnStringBlock(Result, File_GetExtension(Code_LooseArgText(arg, 0)));
}

void F_FilenameChangeExt(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  const char* name = Code_LooseArgText(arg, 0);
  const char* ext = Code_LooseArgText(arg, 1);
  if (name == nullptr || ext == nullptr || name[0] == '\0' || ext[0] == '\0') {
    Code_ReturnString(Result, "");
    return;
  }
  // The last dot counts: "a.tar.gz" with ".zip" gives "a.tar.zip". When the name has a dot, the
  // extension is added as given, so it brings its own; when it has none, one is put in: "save"
  // with "txt" gives "save.txt".
  const char* dot = std::strrchr(name, '.');
  std::string text = dot != nullptr ? std::string(name, size_t(dot - name)) + ext : std::string(name) + "." + ext;
  Code_ReturnString(Result, text.c_str());
}

void Function_File_Register() {
  // Both tables are set up before the builtins that use them are registered.
  FileBin_InitTable();
  FileText_InitTable();
  static const BuiltinRecord kFiles[] = {
      {"file_exists", F_FileExists, 1},
      {"file_delete", F_FileDelete, 1},
      {"file_rename", F_FileRename, 2},
      {"file_copy", F_FileCopy, 2},
      {"directory_exists", F_DirectoryExists, 1},
      {"directory_create", F_DirectoryCreate, 1},
      {"directory_destroy", F_DirectoryDestroy, 1},
      {"file_find_first", F_FileFindFirst, 2},
      {"file_find_next", F_FileFindNext, 0},
      {"file_find_close", F_FileFindClose, 0},
      {"file_attributes", F_FileAttributes, 2},
      {"filename_name", F_FilenameName, 1},
      {"filename_path", F_FilenamePath, 1},
      {"filename_dir", F_FilenameDir, 1},
      {"filename_drive", F_FilenameDrive, 1},
      {"filename_ext", F_FilenameExt, 1},
      {"filename_change_ext", F_FilenameChangeExt, 2},
  };
  // The order of these calls and of the rows in kFiles is the order of registration, so a new
  // family or row has to go in at its proper place.
  Function_FileBinary_Register();
  Function_FileText_Register();
  Code_Function_AddTable(kFiles);
  Function_Registry_Register();
  Function_Ini_Register();
  // http_post_string, http_get, http_get_file and http_request (the HTTP
  // builtins) register here.
  Function_Json_Register();
  Function_Zip_Register();
}
