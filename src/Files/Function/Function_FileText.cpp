/*
 * Lets game code read and write text files in two independent ways. The handle builtins keep
 * BufferedFile objects in a table, where the state of a slot decides whether reads or writes are
 * accepted; an open picks a free slot, resolves the path and records the file through
 * FileText_Finish. The legacy builtins share a single stdio stream, so each open first closes the
 * previous one, and what they write goes through a LoadSave save. FileText_CloseAll ends both
 * kinds at shutdown, along with the binary files and the INI document.
 */
#include "Files/Function/Function_FileText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_FileBinary.h"
#include "Files/Function/Function_Ini.h"
#include "Files/IO/IO_Files.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

// A slot has one state, so a handle is either readable or writable. Even the append open, with its
// a+ mode, gives a handle that the reading builtins refuse.
enum : int32_t { kClosed = 0, kReading = 1, kWriting = 2 };

// Slots 1 to 31: the file_text_* handles.
struct TextFileSlot {
  // Owned by the slot from FileText_Finish until the close. For a file made from a string it is
  // only the label FileFromString, not a place on disk.
  char* path;  // memory-manager copy, or null
  BufferedFile* file;
};
// A handle indexes both tables directly, which leaves entry 0 unused.
TextFileSlot g_TextFiles[kFileHandleCount];
int32_t g_TextFileState[kFileHandleCount];

// Slot 0: the file_* family's one stream. A written file is a save
// (g_LegacySave), put in place when it is closed.
struct LegacyFile {
  char* path;
  FILE* stream;
  int32_t state;
  // Tells FileLegacy_Close how the stream must end: through g_LegacySave when set, otherwise with
  // fclose.
  bool saving;
};
LegacyFile g_LegacyFile;
LoadSave_Save g_LegacySave;

constexpr size_t kLegacyLineLimit = 1024;

const char* const kErrorNoHandle = "Cannot open another file (maximum exceeded).";
const char* const kErrorNotReading = "File is not opened for reading.";
const char* const kErrorNotWriting = "File not opened for writing.";
// Differs from kErrorNotReading by one word. The legacy reads report this text, while F_FileEof
// reports the other.
const char* const kErrorLegacyNotReading = "File not opened for reading.";

// The lowest free handle, its old path freed; -1 after the error when all
// are in use.
int32_t FileText_TakeHandle() {
  // The handle is not reserved here. Its state stays kClosed until FileText_Finish, so a caller
  // that gives up has nothing to undo and the next open gets the same number.
  for (int32_t i = 1; i < kFileHandleCount; i++) {
    if (g_TextFileState[i] == kClosed) {
      MemoryManager::Free(g_TextFiles[i].path);
      g_TextFiles[i].path = nullptr;
      return i;
    }
  }
  Code_RuntimeError(kErrorNoHandle, false);
  return -1;
}

// The open file of a handle argument in the given state, or null after the
// error. Handles outside 1..31 are never open.
BufferedFile* FileText_Get(const RValue* arg, int32_t state, const char* error) {
  const int32_t handle = Code_LooseArgIndexRounded(arg, 0);
  // The state has to match exactly: reading from a handle open for writing gives the same error as
  // reading from a closed one.
  if (handle < 1 || handle >= kFileHandleCount || g_TextFileState[handle] != state ||
      g_TextFiles[handle].file == nullptr) {
    Code_RuntimeError(error, false);
    return nullptr;
  }
  return g_TextFiles[handle].file;
}

// On a closed slot this only sets the state again, which is why F_FileTextClose and
// FileText_CloseAll call it without looking at the state first.
void FileText_CloseSlot(int32_t i, bool save = true) {
  if (g_TextFileState[i] == kReading || g_TextFileState[i] == kWriting) {
    MemoryManager::Free(g_TextFiles[i].path);
    g_TextFiles[i].path = nullptr;
    if (save)
      BufferedFile::Close(g_TextFiles[i].file);
    else
      BufferedFile::Drop(g_TextFiles[i].file);
    g_TextFiles[i].file = nullptr;
  }
  g_TextFileState[i] = kClosed;
}

// Stores the opened file in the slot: the result is the handle, or -1 after
// the failure message when nothing opened.
void FileText_Finish(RValue& result, int32_t handle, const char* path, BufferedFile* file, int32_t state) {
  // The result is not touched on failure, so callers must have set it to -1 beforehand.
  if (file == nullptr) {
    char shown[kLoadSavePathSize];
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", LoadSave_ShownPath(path, shown));
    return;
  }
  g_TextFiles[handle].path = MemoryManager_StrDup(path, __FILE__, __LINE__);
  g_TextFiles[handle].file = file;
  g_TextFileState[handle] = state;
  Code_ReturnReal(result, handle);
}

// The save flag matters only for a file being written; a stream open for reading is closed the
// same way in both cases. The reset at the end clears saving and state, so a second call finds
// nothing left to end.
void FileLegacy_Close(bool save = true) {
  if (g_LegacyFile.saving && !save) {
    LoadSave_DropSave(&g_LegacySave);
  } else if (g_LegacyFile.saving) {
    LoadSave_EndSave(&g_LegacySave, true);
  } else if (g_LegacyFile.state != kClosed && g_LegacyFile.stream != nullptr) {
    std::fclose(g_LegacyFile.stream);
  }
  MemoryManager::Free(g_LegacyFile.path);
  g_LegacyFile = LegacyFile{};
}

// Starts the save of a written legacy file; an appended one starts with the
// earlier content. Null when nothing opened.
FILE* FileLegacy_BeginSave(const char* path, bool append) {
  FILE* stream = LoadSave_BeginSave(&g_LegacySave, path);
  if (stream == nullptr) return nullptr;
  if (append) {
    int size = 0;
    // The earlier content can still be read from path at this point, because the new file replaces
    // it only when the save ends. The buffer is owned here and freed after the copy.
    uint8_t* earlier = LoadSave_ReadFile(path, &size);
    if (earlier != nullptr && size > 0) std::fwrite(earlier, 1, size_t(size), stream);
    MemoryManager::Free(earlier);
  }
  // Set only once a stream exists, since from then on FileLegacy_Close has a save to end or drop.
  g_LegacyFile.saving = true;
  return stream;
}

// Opens the legacy stream at a full path (nothing for ""); the state is set
// only when it opened. A written file goes through a save.
void FileLegacy_Open(const char* path, const char* mode, int32_t state) {
  if (path[0] == '\0') return;
  // For writing, only the first letter of mode counts: a keeps the earlier content, and w starts
  // empty. The full mode string is used for reading alone.
  FILE* stream = state == kWriting ? FileLegacy_BeginSave(path, mode[0] == 'a') : OS_OpenFile(path, mode);
  if (stream == nullptr) return;
  g_LegacyFile.path = MemoryManager_StrDup(path, __FILE__, __LINE__);
  g_LegacyFile.stream = stream;
  g_LegacyFile.state = state;
}

// The legacy stream is a text stream: a CR LF pair reads as one LF, and a
// line feed is written as CR LF, so its files match those of the handles.
int FileLegacy_GetChar(FILE* stream) {
  // One byte of look-ahead tells a CR LF pair from a lone CR. A byte that is not a line feed is
  // pushed back for the next call; stdio guarantees room for one.
  int c = std::fgetc(stream);
  if (c == '\r') {
    const int next = std::fgetc(stream);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, stream);
  }
  return c;
}

void FileLegacy_PutText(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    // A line feed that already follows a CR gets no second one: a LF b goes out as a CR LF b,
    // while a CR LF b stays as it is. Testing p == text first keeps p[-1] from reaching before the
    // start of the text.
    if (*p == '\n' && (p == text || p[-1] != '\r')) std::fputc('\r', g_LegacyFile.stream);
    std::fputc(*p, g_LegacyFile.stream);
  }
}

// The legacy opens return 0 whether or not they worked, so a failed open first shows as the error
// raised here by the next read or write.
bool FileLegacy_Check(int32_t state, const char* error) {
  if (g_LegacyFile.state == state && g_LegacyFile.stream != nullptr) return true;
  Code_RuntimeError(error, false);
  return false;
}

// Reads a line of the legacy stream, at most 1024 bytes; with keepBreak the
// line feed is kept and ends the line, else a CR or LF ends it unstored.
std::string FileLegacy_ReadLine(bool keepBreak) {
  std::string line;
  // A longer line is spread over several calls: 1500 bytes come back as 1024 and then 476. A line
  // of exactly 1024 bytes stops before its break is read, so the next call returns an empty
  // string, or just the line feed with keepBreak.
  while (line.size() < kLegacyLineLimit) {
    const int c = FileLegacy_GetChar(g_LegacyFile.stream);
    if (c == EOF) break;
    // FileLegacy_GetChar has already folded CR LF pairs, so a CR seen here stands alone. With
    // keepBreak it is stored like any other character.
    if (!keepBreak && (c == '\r' || c == '\n')) break;
    line += char(c);
    if (keepBreak && c == '\n') break;
  }
  return line;
}

// The local-folder path a text file is written at; false, with the failed-open
// line, for a name outside the local folder (it opens nothing).
bool FileText_SavePath(const char* name, char* path) {
  LoadSave_SavePath(name, path);
  if (path[0] != '\0') return true;
  // The name may be null when the argument is not text, and %s needs a real string.
  DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name != nullptr ? name : "");
  return false;
}

}  // namespace

// Forgets the slots without closing files or freeing paths, so it belongs before the first open.
void FileText_InitTable() {
  for (int32_t i = 0; i < kFileHandleCount; i++) {
    g_TextFiles[i] = TextFileSlot{};
    g_TextFileState[i] = kClosed;
  }
}

// The choice between saving and dropping is made once and passed on, so the handles, the legacy
// stream, the binary files and the INI document are treated alike.
void FileText_CloseAll() {
  // Code stopped in the middle of its run left its files half written: the
  // earlier files stay whole.
  const bool save = !Code_Interrupted();
  for (int32_t i = 1; i < kFileHandleCount; i++) {
    FileText_CloseSlot(i, save);
    MemoryManager::Free(g_TextFiles[i].path);
    g_TextFiles[i].path = nullptr;
  }
  FileLegacy_Close(save);
  FileBin_CloseAll(save);
  // The open INI document is written out; its text is not wanted here.
  if (save)
    MemoryManager::Free(Ini_CloseDocument());
  else
    Ini_DropDocument();
}

void F_FileTextOpenRead(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, -1);
  // A handle is looked for before the name is examined, so with all of them in use the call ends
  // in the handle error whatever the name is.
  const int32_t handle = FileText_TakeHandle();
  if (handle < 0) return;
  const char* name = Code_LooseArgText(arg, 0);
  if (name == nullptr) {
    DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
    return;
  }
  char path[kLoadSavePathSize];
  File_ReadPath(name, path);
  if (path[0] == '\0') {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    return;
  }
  FileText_Finish(Result, handle, path, BufferedFile::Open(path, "rt"), kReading);
}

void F_FileTextOpenWrite(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, -1);
  const int32_t handle = FileText_TakeHandle();
  if (handle < 0) return;
  const char* name = Code_LooseArgText(arg, 0);
  char path[kLoadSavePathSize];
  if (!FileText_SavePath(name, path)) return;
  // Lets a name with subfolders, such as logs/run.txt, be written even when the folder is new.
  File_CreatePathDirectory(path);
  char shown[kLoadSavePathSize];
  DebugConsole->Output("Output file is %s\n", LoadSave_ShownPath(path, shown));
  FileText_Finish(Result, handle, path, BufferedFile::Open(path, "w"), kWriting);
}

void F_FileTextOpenAppend(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, -1);
  const int32_t handle = FileText_TakeHandle();
  if (handle < 0) return;
  const char* name = Code_LooseArgText(arg, 0);
  char path[kLoadSavePathSize];
  if (!FileText_SavePath(name, path)) return;
  // A file shipped in the package is copied into the local folder first and
  // extended there.
  if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
    // Reached only while the local folder has no such file, so text appended in earlier runs is
    // not replaced by the packaged version. The loaded buffer belongs to this function.
    int size = 0;
    uint8_t* content = LoadSave_BundleLoadFile(name, &size);
    if (content != nullptr) LoadSave_SaveFile(path, content, size);
    MemoryManager::Free(content);
  }
  File_CreatePathDirectory(path);
  FileText_Finish(Result, handle, path, BufferedFile::Open(path, "a+"), kWriting);
}

// The argument is the content itself, not a name. The handle it yields is a reading one, so the
// ordinary line and number builtins can parse text held in memory.
void F_FileTextOpenFromString(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, -1);
  const int32_t handle = FileText_TakeHandle();
  if (handle < 0) return;
  const char* text = Code_LooseArgText(arg, 0);
  if (text == nullptr) {
    DebugConsole->Output("ERROR!!! :: wrong type for filename\n");
    return;
  }
  const size_t length = std::strlen(text);
  // Must come before the cast to int below. A text over the limit returns -1 without a message.
  if (int64_t(length) > kBufferedFileMaxSize) return;
  FileText_Finish(Result, handle, "FileFromString", BufferedFile::OpenFromBytes(text, int(length)), kReading);
}

void F_FileTextClose(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  const int32_t handle = Code_LooseArgIndexRounded(arg, 0);
  if (handle < 1 || handle >= kFileHandleCount) {
    Code_RuntimeError("Trying to close text file that has not been opened.", false);
    return;
  }
  // A handle in range that is not open passes without an error; only numbers outside the table are
  // reported above.
  FileText_CloseSlot(handle);
}

// Returns the rest of the line and stops in front of its break, so further calls return an empty
// string until file_text_readln moves on. With ab LF cd, read_string gives ab, readln gives the
// line feed, and read_string then gives cd.
void F_FileTextReadString(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnString(Result, "");
  BufferedFile* file = FileText_Get(arg, kReading, kErrorNotReading);
  if (file == nullptr) return;
  std::string text;
  while (!BufferedFile::Eof(file)) {
    const char c = char(BufferedFile::ReadChar(file));
    if (c == '\r' || c == '\n') {
      // The line break stays unread.
      BufferedFile::Seek(file, -1, 1);
      break;
    }
    text += c;
  }
  // The text is handed over as a C string, so a zero byte in the file ends the result there
  // although the cursor is already past the whole line.
  Code_ReturnString(Result, text.c_str());
}

// The line feed is part of the result. A last line without one ends with the file and comes back
// as it is.
void F_FileTextReadln(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnString(Result, "");
  BufferedFile* file = FileText_Get(arg, kReading, kErrorNotReading);
  if (file == nullptr) return;
  std::string text;
  while (!BufferedFile::Eof(file)) {
    const char c = char(BufferedFile::ReadChar(file));
    text += c;
    if (c == '\n') break;
  }
  Code_ReturnString(Result, text.c_str());
}

void F_FileTextReadReal(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BufferedFile* file = FileText_Get(arg, kReading, kErrorNotReading);
  if (file == nullptr) return;
  // Starting at 0 gives a defined result even if ReadReal stores nothing.
  double value = 0;
  BufferedFile::ReadReal(file, &value);
  Code_ReturnReal(Result, value);
}

void F_FileTextEof(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BufferedFile* file = FileText_Get(arg, kReading, kErrorNotReading);
  if (file != nullptr) Code_ReturnReal(Result, BufferedFile::Eof(file));
}

void F_FileTextEoln(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BufferedFile* file = FileText_Get(arg, kReading, kErrorNotReading);
  if (file != nullptr) Code_ReturnReal(Result, BufferedFile::Eoln(file));
}

void F_FileTextWriteString(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BufferedFile* file = FileText_Get(arg, kWriting, kErrorNotWriting);
  const char* text = Code_LooseArgText(arg, 1);
  // An argument that yields no text writes nothing and raises no error.
  if (file != nullptr && text != nullptr) BufferedFile::WriteText(file, text);
}

void F_FileTextWriteReal(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BufferedFile* file = FileText_Get(arg, kWriting, kErrorNotWriting);
  if (file == nullptr) return;
  char text[64];
  // The format keeps six significant digits, so 3.14159265 is written as 3.14159 and 1234567 as
  // 1.23457e+06. The trailing space separates the number from whatever is written next.
  std::snprintf(text, sizeof text, "%g ", Code_LooseArgReal(arg, 1));
  BufferedFile::WriteText(file, text);
}

void F_FileTextWriteln(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  BufferedFile* file = FileText_Get(arg, kWriting, kErrorNotWriting);
  if (file != nullptr) BufferedFile::WriteText(file, "\n");
}

// --- The legacy family: one stream, names resolved into the roots like every
// other name (reads from the local folder or the package, writes to the local
// folder only).

void F_FileOpenRead(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  // The previous file is closed before the new name is checked, so a failed open leaves no stream
  // open at all.
  FileLegacy_Close();
  const char* name = Code_LooseArgText(arg, 0);
  if (name == nullptr || !File_Exists(name)) return;
  char path[kLoadSavePathSize];
  File_ReadPath(name, path);
  // Opened in binary mode because FileLegacy_GetChar handles the line ends itself.
  FileLegacy_Open(path, "rb", kReading);
}

void F_FileOpenWrite(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  FileLegacy_Close();
  char path[kLoadSavePathSize];
  LoadSave_SavePath(Code_LooseArgText(arg, 0), path);
  if (path[0] != '\0') File_CreatePathDirectory(path);
  else LoadSave_ReportLongName(Code_LooseArgText(arg, 0));
  // With an empty path this does nothing, and the state stays kClosed.
  FileLegacy_Open(path, "w+b", kWriting);
}

void F_FileOpenAppend(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  // Closing first also puts a finished save in place, so appending to the file that was just being
  // written starts from its new content.
  FileLegacy_Close();
  char path[kLoadSavePathSize];
  LoadSave_SavePath(Code_LooseArgText(arg, 0), path);
  if (path[0] != '\0') File_CreatePathDirectory(path);
  else LoadSave_ReportLongName(Code_LooseArgText(arg, 0));
  // There is no step here that copies a packaged file into the local folder first, as
  // F_FileTextOpenAppend has.
  FileLegacy_Open(path, "a+b", kWriting);
}

void F_FileClose(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0);
  FileLegacy_Close();
}

void F_FileReadString(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnString(Result, "");
  if (!FileLegacy_Check(kReading, kErrorLegacyNotReading)) return;
  // The break is consumed but not returned, so repeated calls walk through the file line by line.
  // This differs from file_text_read_string, which leaves it unread.
  Code_ReturnString(Result, FileLegacy_ReadLine(false).c_str());
}

void F_FileReadln(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnString(Result, "");
  if (!FileLegacy_Check(kReading, kErrorLegacyNotReading)) return;
  // The break comes back as a single line feed even when the file holds CR LF.
  Code_ReturnString(Result, FileLegacy_ReadLine(true).c_str());
}

void F_FileReadReal(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0);
  if (!FileLegacy_Check(kReading, kErrorLegacyNotReading)) return;
  double value = 0;
  // The scan skips leading white space, line breaks included, and stops after the number: 12 34
  // gives 12 and then 34. Text that is not a number leaves the result at 0.
  if (std::fscanf(g_LegacyFile.stream, "%lf", &value) == 1) Code_ReturnReal(Result, value);
}

void F_FileEof(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0);
  if (!FileLegacy_Check(kReading, kErrorNotReading)) return;
  // The end is noticed only once a read has run into it. After file_readln took the last line with
  // its line feed, this still gives 0 until another read is tried.
  Code_ReturnReal(Result, std::feof(g_LegacyFile.stream) ? 1 : 0);
}

void F_FileWriteString(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  if (!FileLegacy_Check(kWriting, kErrorNotWriting)) return;
  const char* text = Code_LooseArgText(arg, 0);
  if (text != nullptr) FileLegacy_PutText(text);
}

void F_FileWriteReal(RValue& Result, CInstance*, CInstance*, int, RValue* arg) {
  Code_ReturnReal(Result, 0);
  if (!FileLegacy_Check(kWriting, kErrorNotWriting)) return;
  // Pads to ten columns with four decimals: 3.14159 becomes 3.1416 after four spaces. No separator
  // is added, so 12345.6789 fills all ten columns and touches what stands before it.
  std::fprintf(g_LegacyFile.stream, "%10.4f", Code_LooseArgReal(arg, 0));
}

void F_FileWriteln(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0);
  if (!FileLegacy_Check(kWriting, kErrorNotWriting)) return;
  // Goes through FileLegacy_PutText so that the break is stored as CR LF.
  FileLegacy_PutText("\n");
}

// The number in each row is how many arguments the function reads. The legacy rows need one fewer
// than their handle counterparts, or none, because there is only one stream to act on.
static const BuiltinRecord g_FileTextFunctions[] = {
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadln, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteln, 1},
    {"file_open_read", F_FileOpenRead, 1},
    {"file_open_write", F_FileOpenWrite, 1},
    {"file_open_append", F_FileOpenAppend, 1},
    {"file_close", F_FileClose, 0},
    {"file_read_string", F_FileReadString, 0},
    {"file_read_real", F_FileReadReal, 0},
    {"file_readln", F_FileReadln, 0},
    {"file_eof", F_FileEof, 0},
    {"file_write_string", F_FileWriteString, 1},
    {"file_write_real", F_FileWriteReal, 1},
    {"file_writeln", F_FileWriteln, 0},
};
void Function_FileText_Register() { Code_Function_AddTable(g_FileTextFunctions); }
