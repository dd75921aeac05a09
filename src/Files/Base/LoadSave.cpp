#include "Files/Base/LoadSave.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/LoadSaveM.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

// Owned memory-manager text; null while unset.
char* g_pWorkingDirectory = nullptr;

constexpr size_t kReadBufferSize = 32768;

using PathParts = std::vector<std::string>;

bool LoadSave_IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a path between separators of either kind; empty and "." parts
// are dropped, ".." parts are kept for the caller to resolve.
PathParts LoadSave_Split(const char* path) {
  PathParts parts;
  std::string part;
  for (const char* p = path;; ++p) {
    if (*p == '\0' || LoadSave_IsSeparator(*p)) {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
      if (*p == '\0') break;
    } else {
      part += *p;
    }
  }
  return parts;
}

bool LoadSave_StartsWith(const PathParts& path, const PathParts& root) {
  if (path.size() < root.size()) return false;
  for (size_t i = 0; i < root.size(); ++i) {
    if (path[i] != root[i]) return false;
  }
  return true;
}

// A root in parts, or nothing when it is unset.
struct Root {
  bool set = false;
  PathParts parts;
};

Root LoadSave_RootOf(const char* directory) {
  Root root;
  if (directory != nullptr) {
    root.set = true;
    root.parts = LoadSave_Split(directory);
  }
  return root;
}

// The working directory, resolved; while unset (or not absolute), the package
// root.
Root LoadSave_WorkingRoot() {
  const char* wd = g_pWorkingDirectory;
  if (wd == nullptr || !LoadSave_IsSeparator(wd[0])) return LoadSave_RootOf(WinPhone_GetBundleDirectory());
  Root root;
  root.set = true;
  for (const std::string& part : LoadSave_Split(wd)) {
    if (part != "..") {
      root.parts.push_back(part);
    } else if (!root.parts.empty()) {
      root.parts.pop_back();
    }
  }
  return root;
}

// The text of Path_MakeAbsolute, or false when a relative name has nothing to
// be joined to.
bool LoadSave_MakeAbsolute(const char* name, std::string& out) {
  if (LoadSave_IsSeparator(name[0])) {
    out = name;
    return true;
  }
  const char* base = g_pWorkingDirectory != nullptr ? g_pWorkingDirectory : WinPhone_GetBundleDirectory();
  if (base == nullptr) return false;
  out = std::string(base) + "\\" + name;
  return true;
}

// What a path builder does with a path that lies in one root: append the rest
// of it to another root, keep it as it is, or refuse it.
enum class RootAction { Rebase, Keep, Refuse };

struct RootRule {
  const Root* root;
  RootAction action;
  const Root* target;  // the root a Rebase appends the rest to
};

// The rule of the deepest root that holds the path (the first listed on a
// tie), or null when none does. The roots may nest (a local folder inside the
// package): the deepest root is where the path really lies, so a full path
// that a builder made for the local folder maps to itself again.
const RootRule* LoadSave_DeepestRule(const PathParts& path, const RootRule* rules, size_t count) {
  const RootRule* best = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const Root& root = *rules[i].root;
    if (root.set && LoadSave_StartsWith(path, root.parts) &&
        (best == nullptr || root.parts.size() > best->root->parts.size())) {
      best = &rules[i];
    }
  }
  return best;
}

// The absolute path of a name with "." and ".." resolved. It must begin in one
// of the two roots (the deeper one when they nest), and no ".." may climb above
// that root: anything else is refused (false).
bool LoadSave_Resolve(const char* name, PathParts& out) {
  std::string full;
  if (!LoadSave_MakeAbsolute(name, full)) return false;
  const PathParts parts = LoadSave_Split(full.c_str());

  const Root bundle = LoadSave_RootOf(WinPhone_GetBundleDirectory());
  const Root save = LoadSave_RootOf(WinPhone_GetSaveDirectory());
  const RootRule roots[] = {{&bundle, RootAction::Keep, nullptr}, {&save, RootAction::Keep, nullptr}};
  const RootRule* base = LoadSave_DeepestRule(parts, roots, std::size(roots));
  if (base == nullptr) return false;
  const size_t depth = base->root->parts.size();

  out.assign(parts.begin(), parts.begin() + ptrdiff_t(depth));
  for (size_t i = depth; i < parts.size(); ++i) {
    if (parts[i] != "..") {
      out.push_back(parts[i]);
    } else if (out.size() > depth) {
      out.pop_back();
    } else {
      return false;
    }
  }
  return true;
}

// root's parts followed by path's parts from index from on.
PathParts LoadSave_Rebase(const PathParts& root, const PathParts& path, size_t from) {
  PathParts out = root;
  out.insert(out.end(), path.begin() + ptrdiff_t(from), path.end());
  return out;
}

// Writes "\\a\\b..." into dest; the empty text when the parts are empty or
// the result does not fit.
void LoadSave_Write(const PathParts& parts, char* dest, size_t destSize) {
  std::string text;
  for (const std::string& part : parts) text += "\\" + part;
  if (text.empty() || text.size() >= destSize) {
    dest[0] = '\0';
    return;
  }
  std::memcpy(dest, text.c_str(), text.size() + 1);
}

// Numbers the temporary files of saves, so that no two saves share one.
std::atomic<unsigned> g_SaveCount{0};
// The most numbers a save tries for its temporary file: a name the game's
// own files already hold is passed over.
constexpr int kTemporaryNameTries = 1000;
// The saves whose temporary files exist now; the lock keeps a save from
// starting while the leftovers of earlier runs are cleared.
std::mutex g_SavesMutex;
int g_SavesOpen = 0;

// The journal of the saves under way in the local folder: a temporary file is
// named in it just before the save makes it, and struck when the save ends or
// the file could not be made. So a kill at any instant leaves no temporary
// file the journal does not name. What it names is the runner's own: a name
// that holds anything is passed over before it is named, and the file is made
// anew. A run killed mid-save leaves the journal behind, and the next start
// removes what it names, and nothing else. The journal is there
// only while a save is under way. It survives a kill at any instant: it is
// made whole with its header under another name and then renamed into place,
// and its lines are read up to the last whole one. The name is the runner's:
// a file there that is no journal (empty, cut short or damaged) names nothing
// and is replaced.
constexpr char kJournalName[] = ".saves_in_progress";
constexpr char kJournalMaking[] = ".saves_in_progress.new";
constexpr char kJournalHeader[] = "saves in progress\n";
FILE* g_pJournal = nullptr;

// The full path of a file at the top of the local folder, whatever the
// working directory; "" without a local folder.
void LoadSave_TopPath(const char* name, char* path) {
  const char* const save = WinPhone_GetSaveDirectory();
  const int n = save != nullptr ? std::snprintf(path, kLoadSavePathSize, "%s\\%s", save, name) : -1;
  if (n < 0 || size_t(n) >= kLoadSavePathSize) path[0] = '\0';
}

void LoadSave_JournalPath(char* path) { LoadSave_TopPath(kJournalName, path); }

// The name of a full path inside the local folder, relative to it; false for
// a path elsewhere.
bool LoadSave_LocalName(const char* fullPath, std::string* name) {
  const Root save = LoadSave_RootOf(WinPhone_GetSaveDirectory());
  const PathParts parts = LoadSave_Split(fullPath);
  if (!save.set || parts.size() <= save.parts.size() || !LoadSave_StartsWith(parts, save.parts)) return false;
  name->clear();
  for (size_t i = save.parts.size(); i < parts.size(); ++i) *name += (name->empty() ? "" : "\\") + parts[i];
  return true;
}

// true when the file at the full path is a journal of the runner's.
bool LoadSave_IsJournal(const char* fullPath) {
  char head[sizeof kJournalHeader] = {};
  FILE* file = OS_OpenFile(fullPath, "rb");
  if (file == nullptr) return false;
  const size_t n = std::fread(head, 1, sizeof kJournalHeader - 1, file);
  std::fclose(file);
  return n == sizeof kJournalHeader - 1 && std::memcmp(head, kJournalHeader, n) == 0;
}

// Opens the journal for a first save under way: a journal of another run
// still under way goes on after its last whole line; otherwise a new one,
// header written, takes the name. Null when none could be had.
FILE* LoadSave_OpenJournal() {
  char path[kLoadSavePathSize];
  LoadSave_JournalPath(path);
  if (path[0] == '\0') return nullptr;
  if (LoadSave_IsJournal(path)) {
    FILE* const journal = OS_OpenFile(path, "a+b");
    if (journal == nullptr) return nullptr;
    // A line cut short by a kill ends before the new lines begin.
    if (std::fseek(journal, -1, SEEK_END) == 0 && std::fgetc(journal) != '\n') {
      std::fseek(journal, 0, SEEK_END);
      std::fputc('\n', journal);
    }
    return journal;
  }
  char making[kLoadSavePathSize];
  LoadSave_TopPath(kJournalMaking, making);
  if (making[0] == '\0') return nullptr;
  FILE* const journal = OS_OpenFile(making, "wb");
  if (journal == nullptr) return nullptr;
  if (std::fputs(kJournalHeader, journal) < 0 || std::fflush(journal) != 0 || !OS_RenameFile(making, path)) {
    std::fclose(journal);
    OS_RemoveFile(making);
    return nullptr;
  }
  return journal;
}

// Adds a line to the journal ('+' a temporary file made, '-' one gone),
// opening the journal for the first save under way. Under g_SavesMutex.
void LoadSave_JournalLine(char sign, const std::string& name) {
  if (g_pJournal == nullptr && sign == '+') {
    g_pJournal = LoadSave_OpenJournal();
    // Without a journal the save goes on: what a killed run leaves then stays.
  }
  if (g_pJournal == nullptr) return;
  std::fprintf(g_pJournal, "%c%s\n", sign, name.c_str());
  std::fflush(g_pJournal);
}

// Closes the journal when no save is under way any more, and removes it
// while it is still the runner's. Under g_SavesMutex.
void LoadSave_JournalIdle() {
  if (g_SavesOpen != 0 || g_pJournal == nullptr) return;
  std::fclose(g_pJournal);
  g_pJournal = nullptr;
  char path[kLoadSavePathSize];
  LoadSave_JournalPath(path);
  if (path[0] != '\0' && LoadSave_IsJournal(path)) OS_RemoveFile(path);
}

// A save's temporary file starts (it is about to be made) or ends (renamed,
// removed, or never made).
void LoadSave_TemporaryMaking(const LoadSave_Save* save) {
  const std::lock_guard<std::mutex> lock(g_SavesMutex);
  g_SavesOpen++;
  std::string name;
  if (LoadSave_LocalName(save->temp, &name)) LoadSave_JournalLine('+', name);
}

void LoadSave_TemporaryGone(const LoadSave_Save* save) {
  const std::lock_guard<std::mutex> lock(g_SavesMutex);
  g_SavesOpen--;
  std::string name;
  if (LoadSave_LocalName(save->temp, &name)) LoadSave_JournalLine('-', name);
  LoadSave_JournalIdle();
}

// A temporary file's name: a target's name, ".~", a decimal number, ".tmp".
bool LoadSave_IsTemporaryName(const char* name) {
  const size_t length = std::strlen(name);
  if (length < 7 || std::strcmp(name + length - 4, ".tmp") != 0) return false;
  size_t at = length - 4;
  const size_t digitsEnd = at;
  while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1]))) --at;
  return at < digitsEnd && at >= 3 && name[at - 1] == '~' && name[at - 2] == '.';
}

void LoadSave_ReportSave(const LoadSave_Save* save, int error) {
  if (!save->report) return;
  char shown[kLoadSavePathSize];
  // A link met on the way is named as such: the file roots refuse it.
  ErrorConsole->Output("Unable to save file %s: %s\n", LoadSave_ShownPath(save->target, shown),
                       error == ELOOP ? "a symbolic link on its way is refused" : std::strerror(error != 0 ? error : EIO));
}

// Saves all bytes at a full path; 1 when the file is in place, else 0.
int LoadSave_WriteAll(const char* fullPath, const void* data, int size) {
  LoadSave_Save save;
  FILE* file = LoadSave_BeginSave(&save, fullPath);
  if (file == nullptr) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  size_t written = 0;
  while (written < size_t(size)) {
    const size_t n = std::fwrite(bytes + written, 1, size_t(size) - written, file);
    if (n == 0) break;
    written += n;
  }
  return LoadSave_EndSave(&save, written == size_t(size));
}

bool LoadSave_FileOpens(const char* fullPath) {
  FILE* file = OS_OpenFile(fullPath, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

char* LoadSave_CopyRange(const char* text, size_t length) {
  return MemoryManager_StrNDup(text, length, __FILE__, __LINE__);
}

// Maps a name by the rule of the deepest root that holds its full path. The
// result must still lie in one of the allowed roots (wherever the working
// directory points), else it is "".
void LoadSave_Map(const char* name, const RootRule* rules, size_t count, const Root* const* allowed,
                  size_t allowedCount, char* dest, size_t destSize) {
  dest[0] = '\0';
  PathParts full;
  if (name == nullptr || !LoadSave_Resolve(name, full)) return;
  const RootRule* rule = LoadSave_DeepestRule(full, rules, count);
  if (rule == nullptr || rule->action == RootAction::Refuse) return;
  // A relative name is relative to the working directory, whatever root
  // nested in it (a local folder inside the package) its path falls into:
  // "local/a.txt" in the local folder is local/local/a.txt.
  if (!LoadSave_IsSeparator(name[0])) {
    const Root working = LoadSave_WorkingRoot();
    const RootRule* byWorking = LoadSave_DeepestRule(working.parts, rules, count);
    if (byWorking != nullptr && byWorking != rule && byWorking->action != RootAction::Refuse &&
        LoadSave_StartsWith(full, byWorking->root->parts))
      rule = byWorking;
  }
  const PathParts result = rule->action == RootAction::Rebase
                               ? LoadSave_Rebase(rule->target->parts, full, rule->root->parts.size())
                               : full;
  for (size_t i = 0; i < allowedCount; ++i) {
    if (allowed[i]->set && LoadSave_StartsWith(result, allowed[i]->parts)) {
      LoadSave_Write(result, dest, destSize);
      return;
    }
  }
}

}  // namespace

const char* LoadSave_ShownPath(const char* path, char* dest, size_t destSize) {
  if (destSize == 0) return dest;
  size_t i = 0;
  for (; path != nullptr && path[i] != '\0' && i + 1 < destSize; i++) dest[i] = path[i] == '\\' ? '/' : path[i];
  dest[i] = '\0';
  return dest;
}

void LoadSave_SetWorkingDirectory(const char* directory) {
  MemoryManager::Free(g_pWorkingDirectory);
  g_pWorkingDirectory = nullptr;
  if (directory != nullptr && directory[0] != '\0') {
    g_pWorkingDirectory = MemoryManager_StrDup(directory, __FILE__, __LINE__);
  }
}

const char* LoadSave_GetWorkingDirectory() { return g_pWorkingDirectory; }

void Path_MakeAbsolute(const char* name, char* dest, size_t destSize) {
  dest[0] = '\0';
  std::string full;
  if (name == nullptr || !LoadSave_MakeAbsolute(name, full) || full.size() >= destSize) return;
  std::memcpy(dest, full.c_str(), full.size() + 1);
}

// A path in the package is rebased on the working directory, one in the
// working directory kept, one in the local folder refused.
void LoadSave_BundlePath(const char* name, char* dest, size_t destSize) {
  const Root bundle = LoadSave_RootOf(WinPhone_GetBundleDirectory());
  const Root save = LoadSave_RootOf(WinPhone_GetSaveDirectory());
  const Root working = LoadSave_WorkingRoot();
  const RootRule rules[] = {{&bundle, RootAction::Rebase, &working},
                            {&working, RootAction::Keep, nullptr},
                            {&save, RootAction::Refuse, nullptr}};
  const Root* const allowed[] = {&bundle, &save};
  LoadSave_Map(name, rules, std::size(rules), allowed, std::size(allowed), dest, destSize);
}

// A path in the working directory is rebased on the local folder, one in the
// local folder kept.
void LoadSave_SavePath(const char* name, char* dest, size_t destSize) {
  const Root save = LoadSave_RootOf(WinPhone_GetSaveDirectory());
  const Root working = LoadSave_WorkingRoot();
  const RootRule rules[] = {{&working, RootAction::Rebase, &save}, {&save, RootAction::Keep, nullptr}};
  const Root* const allowed[] = {&save};
  LoadSave_Map(name, rules, std::size(rules), allowed, std::size(allowed), dest, destSize);
}

uint8_t* LoadSave_ReadFile(const char* fullPath, int* size) {
  if (size != nullptr) *size = 0;
  FILE* file = OS_OpenFile(fullPath, "rb");
  if (file == nullptr) return nullptr;
  std::setvbuf(file, nullptr, _IOFBF, kReadBufferSize);

  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  // A length the runner's sizes cannot hold is refused like an unreadable file.
  if (length < 0 || length > long(INT_MAX) || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return nullptr;
  }
  const size_t want = size_t(length);
  uint8_t* block = static_cast<uint8_t*>(
      MemoryManager::Alloc(want == 0 ? 1u : uint32_t(want), __FILE__, __LINE__, MemoryFill::Zero));
  if (block == nullptr) {
    std::fclose(file);
    return nullptr;
  }
  size_t got = 0;
  while (got < want) {
    const size_t n = std::fread(block + got, 1, want - got, file);
    if (n < want - got) DebugConsole->Output("read underflow detected");
    if (n == 0) break;
    got += n;
  }
  std::fclose(file);
  if (size != nullptr) *size = int(length);
  return block;
}

uint8_t* LoadSave_MapFile(const char* fullPath, int* size) {
  *size = 0;
  FILE* file = OS_OpenFile(fullPath, "rb");
  if (file == nullptr) return nullptr;
  size_t length = 0;
  uint8_t* image = OS_MapFile(file, &length);
  std::fclose(file);
  if (image != nullptr && length > size_t(INT_MAX)) {
    OS_UnmapFile(image, length);
    return nullptr;
  }
  *size = int(length);
  return image;
}

int LoadSave_BundleFileExists(const char* name) {
  char path[kLoadSavePathSize];
  LoadSave_BundlePath(name, path);
  return LoadSave_FileOpens(path) ? 1 : 0;
}

int LoadSave_SaveFileExists(const char* name) {
  char path[kLoadSavePathSize];
  LoadSave_SavePath(name, path);
  return LoadSave_FileOpens(path) ? 1 : 0;
}

uint8_t* LoadSave_BundleLoadFile(const char* name, int* size) {
  char path[kLoadSavePathSize];
  LoadSave_BundlePath(name, path);
  return LoadSave_ReadFile(path, size);
}

uint8_t* LoadSave_SaveLoadFile(const char* name, int* size) {
  char path[kLoadSavePathSize];
  LoadSave_SavePath(name, path);
  return LoadSave_ReadFile(path, size);
}

void LoadSave_ReportLongName(const char* name) {
  if (name == nullptr) return;
  // The same mapping without the path builders' limit: a name it maps is in
  // the local folder, and only its length stood in the way.
  std::string wide(std::strlen(name) + 2 * kLoadSavePathSize, '\0');
  LoadSave_SavePath(name, wide.data(), wide.size());
  if (wide[0] != '\0') DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
}

int LoadSave_SaveFile(const char* name, const void* data, int size) {
  if (size < 0 || (size > 0 && data == nullptr)) return 0;
  char path[kLoadSavePathSize];
  LoadSave_SavePath(name, path);
  if (path[0] == '\0') {
    LoadSave_ReportLongName(name);
    return 0;
  }
  File_CreatePathDirectory(path);
  return LoadSave_WriteAll(path, data, size);
}

int _WriteFile(const char* fullPath, const void* data, int size) {
  if (size < 0 || (size > 0 && data == nullptr)) return 0;
  return LoadSave_WriteAll(fullPath, data, size);
}

FILE* LoadSave_BeginSaveMakingFolders(LoadSave_Save* save, const char* fullPath) {
  if (fullPath != nullptr && fullPath[0] != '\0') File_CreatePathDirectory(fullPath);
  return LoadSave_BeginSave(save, fullPath);
}

FILE* LoadSave_BeginSave(LoadSave_Save* save, const char* fullPath, bool report) {
  *save = LoadSave_Save{};
  save->report = report;
  if (fullPath == nullptr || fullPath[0] == '\0') return nullptr;
  const size_t length = std::strlen(fullPath);
  if (length >= sizeof save->target) {
    LoadSave_ReportSave(save, ENAMETOOLONG);
    return nullptr;
  }
  std::memcpy(save->target, fullPath, length + 1);
  // The target must be writable as it stands; a device is written in place,
  // as nothing may be renamed over it, and a link is never replaced.
  if (OS_IsLink(fullPath)) {
    LoadSave_ReportSave(save, ELOOP);
    return nullptr;
  }
  FILE* existing = OS_OpenFile(fullPath, "r+b");
  if (existing == nullptr && errno != ENOENT) {
    LoadSave_ReportSave(save, errno);
    return nullptr;
  }
  if (existing != nullptr) {
    save->inPlace = OS_IsRegularFile(existing) == 0;
    std::fclose(existing);
  }
  if (save->inPlace) {
    save->stream = OS_OpenFile(fullPath, "wb");
  } else {
    // The temporary file is made anew: a file of that name is the game's own
    // and is passed over, never written or removed. A name that holds
    // anything already (a file, a link, a folder) is passed over before the
    // journal names it; one taken between that look and the making is struck
    // again. Any other failure ends the save.
    for (int tries = 0; save->stream == nullptr && tries < kTemporaryNameTries; ++tries) {
      std::snprintf(save->temp, sizeof save->temp, "%s.~%u.tmp", fullPath, g_SaveCount.fetch_add(1));
      if (OS_NameTaken(save->temp)) {
        errno = EEXIST;
        continue;
      }
      LoadSave_TemporaryMaking(save);
      save->stream = OS_OpenFile(save->temp, "wbx");
      if (save->stream != nullptr) break;
      const int error = errno;
      LoadSave_TemporaryGone(save);
      errno = error;
      if (error != EEXIST && error != ELOOP && error != EISDIR && error != EINVAL) break;
    }
  }
  if (save->stream == nullptr) LoadSave_ReportSave(save, errno);
  return save->stream;
}

int LoadSave_SaveAllowed(const char* name) {
  LoadSave_Save save;
  LoadSave_SavePath(name, save.target);
  if (save.target[0] == '\0' || OS_IsLink(save.target) == 0) return 1;
  LoadSave_ReportSave(&save, ELOOP);
  return 0;
}

int LoadSave_EndSave(LoadSave_Save* save, bool written) {
  if (save->stream == nullptr) return 0;
  // The first failure names the reason.
  bool ok = written && std::ferror(save->stream) == 0;
  int error = ok ? 0 : errno;
  if (!OS_SyncFile(save->stream) && ok) {
    ok = false;
    error = errno;
  }
  if (std::fclose(save->stream) != 0 && ok) {
    ok = false;
    error = errno;
  }
  save->stream = nullptr;
  if (ok && !save->inPlace && !OS_RenameFile(save->temp, save->target)) {
    ok = false;
    error = errno;
  }
  if (!ok && !save->inPlace) OS_RemoveFile(save->temp);
  if (!save->inPlace) LoadSave_TemporaryGone(save);
  if (!ok) LoadSave_ReportSave(save, error);
  return ok ? 1 : 0;
}

void LoadSave_DropSave(LoadSave_Save* save) {
  if (save->stream == nullptr) return;
  std::fclose(save->stream);
  save->stream = nullptr;
  if (save->inPlace) return;
  OS_RemoveFile(save->temp);
  LoadSave_TemporaryGone(save);
}

void LoadSave_ClearLeftovers() {
  // Only while no save of this process has a temporary file.
  const std::lock_guard<std::mutex> lock(g_SavesMutex);
  if (g_SavesOpen != 0 || g_pJournal != nullptr) return;
  // A journal that a kill left before it took its name.
  char making[kLoadSavePathSize];
  LoadSave_TopPath(kJournalMaking, making);
  if (making[0] != '\0') OS_RemoveFile(making);
  char path[kLoadSavePathSize];
  LoadSave_JournalPath(path);
  if (path[0] == '\0') return;
  // A file of the journal's name that is no journal names nothing.
  if (!LoadSave_IsJournal(path)) {
    OS_RemoveFile(path);
    return;
  }
  int size = 0;
  uint8_t* const data = LoadSave_ReadFile(path, &size);
  if (data == nullptr) return;
  // The temporary files made and not struck, each line whole.
  std::vector<std::string> left;
  const char* const text = reinterpret_cast<const char*>(data);
  for (int at = int(sizeof kJournalHeader - 1); at < size;) {
    const void* const end = std::memchr(text + at, '\n', size_t(size - at));
    if (end == nullptr) break;
    const int next = int(static_cast<const char*>(end) - text);
    const std::string name(text + at + 1, size_t(next - at - 1));
    if (text[at] == '+') {
      left.push_back(name);
    } else if (text[at] == '-') {
      for (size_t i = 0; i < left.size(); ++i) {
        if (left[i] == name) {
          left.erase(left.begin() + ptrdiff_t(i));
          break;
        }
      }
    }
    at = next + 1;
  }
  MemoryManager::Free(data);
  for (const std::string& name : left) {
    const size_t cut = name.find_last_of("\\/");
    if (name.find('\0') != std::string::npos ||
        !LoadSave_IsTemporaryName(name.c_str() + (cut == std::string::npos ? 0 : cut + 1))) {
      continue;
    }
    // Inside the local folder as named: the file layer refuses a ".." part
    // and a link on the way.
    char leftover[kLoadSavePathSize];
    const char* const save = WinPhone_GetSaveDirectory();
    const int n = std::snprintf(leftover, sizeof leftover, "%s\\%s", save != nullptr ? save : "", name.c_str());
    if (save != nullptr && n > 0 && size_t(n) < sizeof leftover) OS_RemoveFile(leftover);
  }
  OS_RemoveFile(path);
}

int File_Exists(const char* name) {
  return (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name)) ? 1 : 0;
}

int Directory_Exists(const char* path) { return OS_DirectoryExists(path); }

int Directory_Create(char* path) {
  if (path == nullptr || path[0] == '\0') return 0;
  size_t length = std::strlen(path);
  if (length >= 2 && LoadSave_IsSeparator(path[length - 1])) path[--length] = '\0';
  // The file-system root always exists (in place of a bare drive).
  if (length == 1 && LoadSave_IsSeparator(path[0])) return 1;
  if (OS_DirectoryExists(path)) return 1;

  // The parent ends at the last separator of either kind, so that a path
  // mixing them still creates every level.
  size_t cut = length;
  while (cut > 0 && !LoadSave_IsSeparator(path[cut - 1])) --cut;
  if (cut <= 1) return 0;  // no separator, or only the leading one
  char* parent = LoadSave_CopyRange(path, cut - 1);
  const int parentMade = Directory_Create(parent);
  MemoryManager::Free(parent);
  if (!parentMade) return 0;
  return OS_CreateDirectory(path);
}

void File_CreatePathDirectory(const char* path) {
  if (path == nullptr) return;
  const size_t length = std::strlen(path);
  if (length >= kLoadSavePathSize) return;
  const char* cut = std::strrchr(path, '\\');
  if (cut == nullptr) cut = std::strrchr(path, '/');
  if (cut == nullptr) return;
  char directory[kLoadSavePathSize];
  std::memcpy(directory, path, size_t(cut - path));
  directory[cut - path] = '\0';
  Directory_Create(directory);
}

char* File_GetDrive(const char* path) {
  if (path != nullptr && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    return LoadSave_CopyRange(path, 2);
  }
  return LoadSave_CopyRange("", 0);
}

char* File_GetExtension(const char* path) {
  const char* dot = path != nullptr ? std::strrchr(path, '.') : nullptr;
  return dot != nullptr ? LoadSave_CopyRange(dot, std::strlen(dot)) : LoadSave_CopyRange("", 0);
}

char* File_GetName(const char* path) {
  if (path == nullptr) return LoadSave_CopyRange("", 0);
  const char* cut = std::strrchr(path, '\\');
  if (cut == nullptr) cut = std::strrchr(path, '/');
  const char* name = cut != nullptr ? cut + 1 : path;
  return LoadSave_CopyRange(name, std::strlen(name));
}

char* File_GetPath(const char* path) {
  if (path == nullptr) return LoadSave_CopyRange("", 0);
  const char* cut = std::strrchr(path, '\\');
  if (cut == nullptr) cut = std::strrchr(path, '/');
  if (cut == nullptr || cut == path) return LoadSave_CopyRange("", 0);
  return LoadSave_CopyRange(path, size_t(cut - path));
}

void File_RemoveTrailingBackslash(char* text) {
  if (text == nullptr) return;
  const size_t length = std::strlen(text);
  if (length >= 2 && text[length - 1] == '\\') text[length - 1] = '\0';
}

char* File_EmptyDirectory() { return LoadSave_CopyRange("", 0); }

char* File_GetTempDirectory() { return nullptr; }
