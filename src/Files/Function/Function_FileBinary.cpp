/*
 * Gives game code byte-wise access to files through small integer handles. An open takes the
 * lowest free slot, resolves the name to a path and stores the path, the mode and the BufferedFile
 * there; the other builtins turn the handle back into that slot through FileBin_Get and work on
 * the file's own cursor. The slots and their open flags are two tables sharing one index. Every
 * builtin sets a default result first, so an early return still leaves a defined value.
 */
#include "Files/Function/Function_FileBinary.h"

#include <cmath>
#include <cstdint>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_FileText.h"
#include "Files/IO/IO_Files.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

namespace {

// The number comes straight from game code and is not range-checked. Only 0 and 1 are tested for,
// so a mode of 5 opens and behaves like 2.
enum : int32_t { kModeRead = 0, kModeWrite = 1, kModeReadWrite = 2 };

struct BinFileSlot {
  char* path;  // memory-manager copy, or null
  int32_t mode;
  BufferedFile* file;
};
BinFileSlot g_BinFiles[kFileHandleCount];
uint8_t g_BinFileOpen[kFileHandleCount];

const char* const kErrorNotOpened = "File is not opened.";

// The slot of an open handle argument, or null after the error.
BinFileSlot* FileBin_Get(const RValue* arg, const char* error) {
  // Handle 0 is refused although the table has such an entry, because F_FileBinOpen searches from
  // 1. The range test must stay ahead of the flag lookup, which it keeps within the table.
  const int32_t handle = Code_LooseArgIndexRounded(arg, 0);
  if (handle < 1 || handle >= kFileHandleCount || !g_BinFileOpen[handle]) {
    Code_RuntimeError(error, false);
    return nullptr;
  }
  return &g_BinFiles[handle];
}

void FileBin_CloseSlot(int32_t i, bool save = true) {
  if (save)
    BufferedFile::Close(g_BinFiles[i].file);
  else
    BufferedFile::Drop(g_BinFiles[i].file);
  // Clearing both pointers marks the slot as empty for FileBin_CloseAll and F_FileBinOpen and
  // keeps the path from being freed twice.
  g_BinFiles[i].file = nullptr;
  MemoryManager::Free(g_BinFiles[i].path);
  g_BinFiles[i].path = nullptr;
  g_BinFileOpen[i] = 0;
}

}  // namespace

// Overwrites the entries without closing or freeing what they hold, so it has to run before the
// first open.
void FileBin_InitTable() {
  for (int32_t i = 0; i < kFileHandleCount; i++) {
    g_BinFiles[i] = BinFileSlot{};
    g_BinFileOpen[i] = 0;
  }
}

void FileBin_CloseAll(bool save) {
  for (int32_t i = 0; i < kFileHandleCount; i++) {
    if (g_BinFiles[i].file != nullptr || g_BinFiles[i].path != nullptr) FileBin_CloseSlot(i, save);
  }
}

void F_FileBinOpen(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, -1);
  int32_t handle = -1;
  for (int32_t i = 1; i < kFileHandleCount; i++) {
    if (!g_BinFileOpen[i]) {
      handle = i;
      break;
    }
  }
  if (handle < 0) {
    Code_RuntimeError("Cannot open another file (maximum exceeded).", false);
    return;
  }
  if (g_BinFiles[handle].file != nullptr || g_BinFiles[handle].path != nullptr) FileBin_CloseSlot(handle);

  const char* name = Code_LooseArgText(arg, 0);
  char path[kLoadSavePathSize];
  // An existing file wins whatever the mode; only a name found in neither root falls back to its
  // local path, where a write can create it.
  File_ReadPath(name, path);
  if (path[0] == '\0') LoadSave_SavePath(name, path);
  // A name that maps into neither root opens nothing.
  if (path[0] == '\0') {
    DebugConsole->Output("Error opening binary file %s\n", name != nullptr ? name : "");
    return;
  }
  const int32_t mode = Code_LooseArgIndexRounded(arg, 1);
  const char* modeText = "rb";
  if (mode != kModeRead) {
    modeText = mode == kModeWrite ? "wb" : "rw";
    // A bundle path is re-rooted into the local folder when the file is saved.
    char savePath[kLoadSavePathSize];
    LoadSave_SavePath(path, savePath);
    File_CreatePathDirectory(savePath);
  }
  BufferedFile* file = BufferedFile::Open(path, modeText);
  if (file == nullptr) {
    DebugConsole->Output("Error opening binary file %s\n", name);
    return;
  }
  // The slot is filled only after the open succeeded, so the earlier returns leave it free and the
  // result at -1.
  g_BinFiles[handle].path = MemoryManager_StrDup(path, __FILE__, __LINE__);
  g_BinFiles[handle].mode = mode;
  g_BinFiles[handle].file = file;
  g_BinFileOpen[handle] = 1;
  Code_ReturnReal(Result, handle);
}

void F_FileBinRewrite(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BinFileSlot* slot = FileBin_Get(arg, "Trying to rewrite unopened file.");
  if (slot == nullptr) return;
  // The close comes first because it saves what was written so far; the same stored path is then
  // opened afresh. From here on reads are refused, and a handle first opened for reading accepts
  // writes.
  BufferedFile::Close(slot->file);
  slot->file = BufferedFile::Open(slot->path, "wb+");
  BufferedFile::Seek(slot->file, 0, 0);
  slot->mode = kModeWrite;
}

void F_FileBinClose(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BinFileSlot* slot = FileBin_Get(arg, "Trying to close unopened file.");
  if (slot != nullptr) FileBin_CloseSlot(int32_t(slot - g_BinFiles));
}

void F_FileBinPosition(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BinFileSlot* slot = FileBin_Get(arg, kErrorNotOpened);
  if (slot != nullptr) Code_ReturnReal(Result, double(BufferedFile::GetPosition(slot->file)));
}

void F_FileBinSize(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BinFileSlot* slot = FileBin_Get(arg, kErrorNotOpened);
  if (slot == nullptr) return;
  // The offset of the end is the size. With the cursor at 10 in a 300-byte file, the first seek
  // gives 300 and the second returns to 10.
  const int64_t position = BufferedFile::GetPosition(slot->file);
  const int64_t size = BufferedFile::Seek(slot->file, 0, 2);
  BufferedFile::Seek(slot->file, position, 0);
  Code_ReturnReal(Result, double(size));
}

void F_FileBinSeek(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BinFileSlot* slot = FileBin_Get(arg, kErrorNotOpened);
  if (slot == nullptr) return;
  // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  const double position = std::nearbyint(Code_LooseArgReal(arg, 1));
  // A position no file can reach is refused; the cursor stays.
  if (std::isnan(position) || position > double(kBufferedFileMaxSize)) return;
  // Negative positions land on 0. The conversion to int64_t must follow the test above, since
  // converting NaN or a huge value is undefined.
  BufferedFile::Seek(slot->file, position < 0 ? 0 : int64_t(position), 0);
}

void F_FileBinReadByte(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BinFileSlot* slot = FileBin_Get(arg, kErrorNotOpened);
  if (slot == nullptr) return;
  uint8_t byte = 0;
  // At the end of the file no byte arrives, which takes this error path too and leaves the result
  // at 0.
  if (slot->file == nullptr || slot->mode == kModeWrite || BufferedFile::Read(&byte, 1, 1, slot->file) != 1) {
    Code_RuntimeError("Error reading byte.", false);
    return;
  }
  Code_ReturnReal(Result, byte);
}

void F_FileBinWriteByte(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BinFileSlot* slot = FileBin_Get(arg, kErrorNotOpened);
  // Writing to a read-only handle is ignored without an error, whereas reading a write-only one
  // reports it.
  if (slot == nullptr || slot->mode == kModeRead || slot->file == nullptr) return;
  // Only the low eight bits are kept: 300 is written as 44 and -1 as 255.
  const uint8_t byte = uint8_t(Code_LooseArgIndexRounded(arg, 1) & 0xFF);
  BufferedFile::Write(&byte, 1, 1, slot->file);
}

// The number in each row is how many arguments the function reads. The functions ignore argc, so a
// change to one needs the other.
static const BuiltinRecord g_FileBinaryFunctions[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
};
void Function_FileBinary_Register() { Code_Function_AddTable(g_FileBinaryFunctions); }
