/*
 * Queues whole-file buffer saves and loads and carries them out later as one request. A save
 * copies its bytes at the call, a load only records a hold on its target, and both join a pending
 * list in s_Async. Outside a group the list becomes a request at once under "default"; inside one
 * it collects until Buffer_Async_GroupEnd, which uses the group's name as the folder. The request
 * owns its entries: Async_Poll works through them in one pass and Async_Complete then builds the
 * result map.
 */
#include "Files/Buffer/Buffer_Async.h"

#include <cstring>

#include "Files/Base/EventKinds.h"
#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_VM.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"

namespace {

// One pending file of a request. A load holds its buffer by id and serial: a
// buffer deleted before the request runs is found missing, and one that took
// its id meanwhile is left alone (the file then fails).
struct AsyncEntry {
  AsyncEntry* pNext;
  BufferHold buffer;  // loads only
  char* pFileName;   // memory-manager copy
  uint8_t* pData;    // saves only: the bytes copied at the call
  int32_t size;      // saves: bytes in pData; loads: bytes to take (-1 all)
  int32_t offset;    // loads: where in the buffer
  bool bad;          // the call named no buffer or a range outside it
};

// Owns its entry list and its own copy of the folder name, so nothing in it depends on s_Async
// once it is made.
class ASYNC_SAVE_LOAD_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
 public:
  ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncEntry* entries, const char* folder, bool save, bool group);
  ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

  AsyncEntry* m_pEntries;
  char* m_pFolder;
  bool m_Save;
  // Starts at 1 and is only lowered: one failed file makes the whole request fail, and later
  // successes do not restore it.
  int32_t m_SaveStatus = 1;
  int32_t m_Error = 0;
  bool m_Group;
};

// A non-null pGroupName is what marks a group as open, even when the name is empty text. The texts
// and option values are not cleared by Buffer_Async_GroupEnd; they stay until set again or reset.
struct AsyncGroupState {
  char* pGroupName = nullptr;
  AsyncEntry* pSaves = nullptr;
  AsyncEntry* pLoads = nullptr;
  char* pSubtitle = nullptr;
  char* pSlotTitle = nullptr;
  bool showDialog = false;
  int32_t savePadIndex = 0;
  int32_t saveSlotSize = 0;
};
AsyncGroupState s_Async;

void Async_FreeEntries(AsyncEntry* entry) {
  while (entry != nullptr) {
    AsyncEntry* const next = entry->pNext;
    MemoryManager::Free(entry->pFileName);
    MemoryManager::Free(entry->pData);
    MemoryManager::Free(entry);
    entry = next;
  }
}

// The folder and the file as one name.
char* Async_JoinName(const char* folder, const char* file) {
  const size_t a = std::strlen(folder), b = std::strlen(file);
  // The two extra bytes are the slash and the terminator: "default" and "a.sav" need 7 + 5 + 2 =
  // 14.
  char* name = static_cast<char*>(MemoryManager::Alloc(uint32_t(a + b + 2), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(name, folder, a);
  name[a] = '/';
  std::memcpy(name + a + 1, file, b + 1);
  return name;
}

bool Async_SaveEntry(const char* folder, const AsyncEntry* entry) {
  if (entry->bad) return false;
  char* name = Async_JoinName(folder, entry->pFileName);
  const int ok = LoadSave_SaveFile(name, entry->pData, entry->size);
  MemoryManager::Free(name);
  return ok == 1;
}

bool Async_LoadEntry(const char* folder, const AsyncEntry* entry) {
  IBuffer* const buffer = Buffer_Held(entry->buffer);
  if (entry->bad || buffer == nullptr) return false;
  char* name = Async_JoinName(folder, entry->pFileName);
  int length = 0;
  // The bundle is asked only when the save area has no file of this name, so a saved file takes
  // precedence over a bundled one.
  uint8_t* block = LoadSave_SaveFileExists(name) ? LoadSave_SaveLoadFile(name, &length)
                                                 : LoadSave_BundleLoadFile(name, &length);
  MemoryManager::Free(name);
  if (block == nullptr) return false;
  // A fixed buffer keeps its size: what does not fit is left out, and the
  // file then fails, as a save of a range outside the buffer does.
  const int64_t wanted = entry->size < 0 || entry->size > length ? length : entry->size;
  bool whole = true;
  // With a file of 100 bytes, size -1 wants 100, size 40 wants 40 and size 500 is cut to 100. An
  // empty file or a size of 0 skips the write and counts as success.
  if (wanted > 0) {
    const int32_t end = buffer->WriteResult(block, length, entry->size, entry->offset);
    // With offset 10 and 40 bytes wanted, an end of 50 is a full write, while an end of 30 means
    // only 20 fitted. The end in a wrap buffer may have gone round, so there it need only not be
    // negative.
    whole = end >= 0 && (buffer->m_Type == eBuffer_Wrap || int64_t(end) - entry->offset == wanted);
  }
  MemoryManager::Free(block);
  return whole;
}

// All the work in one call, at the first asynchronous stage after the request.
void Async_Poll(HTTP_REQ_CONTEXT* record) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
  for (AsyncEntry* entry = request->m_pEntries; entry != nullptr; entry = entry->pNext) {
    const bool ok = request->m_Save ? Async_SaveEntry(request->m_pFolder, entry)
                                    : Async_LoadEntry(request->m_pFolder, entry);
    // A failure does not stop the loop; the remaining files are still saved or loaded.
    if (!ok) request->m_SaveStatus = 0;
  }
  request->m_State = kHTTPComplete;
}

int32_t Async_Complete(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex) {
  auto* request = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(record);
  // Each entry is a key, a number and a text; the text is null because all three values are
  // numbers.
  const char* const none = nullptr;
  *mapIndex = DS_Map_CreateFromPairs(3, "id", double(request->m_ID), none, "status", double(request->m_SaveStatus),
                                     none, "error", double(request->m_Error), none);
  return kAsyncEventSaveLoad;
}

// The folder is copied because Buffer_Async_GroupEnd frees the group name as soon as the request
// is made.
ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncEntry* entries, const char* folder, bool save,
                                                         bool group)
    : HTTP_REQ_CONTEXT(nullptr, 0, Async_Complete, nullptr, nullptr),
      m_pEntries(entries),
      m_pFolder(MemoryManager_StrDup(folder, __FILE__, __LINE__)),
      m_Save(save),
      m_Group(group) {
  m_pPoll = Async_Poll;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() {
  Async_FreeEntries(m_pEntries);
  MemoryManager::Free(m_pFolder);
}

// A request of the pending entries of one list, which it takes over.
int32_t Async_MakeRequest(const char* folder, bool save, bool group) {
  AsyncEntry** list = save ? &s_Async.pSaves : &s_Async.pLoads;
  auto* request = new ASYNC_SAVE_LOAD_REQ_CONTEXT(*list, folder, save, group);
  *list = nullptr;
  // The list handed to the request was detached above, so this frees only the other one.
  Async_FreeEntries(save ? s_Async.pLoads : s_Async.pSaves);
  s_Async.pSaves = s_Async.pLoads = nullptr;
  return request->m_ID;
}

// The zero fill matters: it leaves an entry with null data, size 0 and a clear bad flag until the
// caller sets them. Entries go on the front of the list, so the request handles the newest first.
AsyncEntry* Async_NewEntry(AsyncEntry** list, const char* fileName) {
  auto* entry = static_cast<AsyncEntry*>(MemoryManager::Alloc(sizeof(AsyncEntry), __FILE__, __LINE__, MemoryFill::Zero));
  entry->pFileName = MemoryManager_StrDup(fileName != nullptr ? fileName : "", __FILE__, __LINE__);
  entry->pNext = *list;
  *list = entry;
  return entry;
}

void Async_SetText(char** slot, const RValue* value) {
  MemoryManager::Free(*slot);
  *slot = MemoryManager_StrDup(RValue_Kind(value) == VALUE_STRING ? value->pString : nullptr, __FILE__, __LINE__);
}

}  // namespace

int32_t Buffer_Async_Save(int32_t bufferId, const char* fileName, int32_t offset, int32_t size) {
  if (s_Async.pLoads != nullptr) {
    VM_ReportFatalError("mixing async save and loads in the same group");
    return -1;
  }
  // The entry is queued before the range is checked, so a bad range is reported through the
  // request's status, not by this call.
  AsyncEntry* entry = Async_NewEntry(&s_Async.pSaves, fileName);
  const IBuffer* const buffer = Buffer_Get(bufferId);
  // The sum is taken in 64 bits so that two large values cannot overflow and pass. In a 100-byte
  // buffer, offset 90 with size 10 fits and size 11 does not.
  if (buffer == nullptr || offset < 0 || size < 0 || int64_t(offset) + size > buffer->m_Size) {
    entry->bad = true;
  } else if (size > 0) {
    // The bytes are taken now, so later writes to the buffer, or its deletion, do not change what
    // is saved.
    entry->pData = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(entry->pData, buffer->m_pData + offset, size_t(size));
    entry->size = size;
  }
  // Inside a group -1 is the normal result; the id comes from Buffer_Async_GroupEnd.
  if (s_Async.pGroupName != nullptr) return -1;
  return Async_MakeRequest("default", true, false);
}

int32_t Buffer_Async_Load(int32_t bufferId, const char* fileName, int32_t offset, int32_t size) {
  if (s_Async.pSaves != nullptr) {
    VM_ReportFatalError("mixing async save and loads in the same group");
    return -1;
  }
  AsyncEntry* entry = Async_NewEntry(&s_Async.pLoads, fileName);
  entry->buffer = Buffer_Hold(bufferId);
  entry->offset = offset;
  entry->size = size;
  // Only the start of the range is checked here, since the file's length is not known until it is
  // loaded.
  entry->bad = Buffer_Get(bufferId) == nullptr || offset < 0 || size < -1;
  if (s_Async.pGroupName != nullptr) return -1;
  return Async_MakeRequest("default", false, false);
}

void Buffer_Async_GroupBegin(const char* name) {
  if (s_Async.pGroupName != nullptr) {
    VM_ReportFatalError("only one buffer group at a time");
    return;
  }
  // A null name is stored as empty text, because a null pointer here would mean that no group is
  // open.
  s_Async.pGroupName = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
}

int32_t Buffer_Async_GroupEnd() {
  if (s_Async.pGroupName == nullptr) {
    VM_ReportFatalError("no matching buffer_group_begin");
    return -1;
  }
  int32_t id = -1;
  if (s_Async.pLoads != nullptr)
    id = Async_MakeRequest(s_Async.pGroupName, false, true);
  else if (s_Async.pSaves != nullptr)
    id = Async_MakeRequest(s_Async.pGroupName, true, true);
  // The group is closed even when it had no entries, so the next Buffer_Async_GroupBegin can
  // succeed.
  MemoryManager::Free(s_Async.pGroupName);
  s_Async.pGroupName = nullptr;
  if (id < 0) VM_ReportFatalError("no content in group to save");
  return id;
}

int32_t Buffer_Async_GroupOption(const char* option, const RValue* value) {
  const char* const name = option != nullptr ? option : "";
  if (std::strcmp(name, "subtitle") == 0) {
    Async_SetText(&s_Async.pSubtitle, value);
    return 1;
  }
  if (std::strcmp(name, "slottitle") == 0) {
    Async_SetText(&s_Async.pSlotTitle, value);
    return 1;
  }
  if (std::strcmp(name, "showdialog") == 0) {
    s_Async.showDialog = RValue_AsReal(value) > 0.0;
    return 1;
  }
  if (std::strcmp(name, "savepadindex") == 0) {
    s_Async.savePadIndex = Real_QuantityToInt32(RValue_AsReal(value));
    return 0;
  }
  if (std::strcmp(name, "saveslotsize") == 0) {
    s_Async.saveSlotSize = Real_QuantityToInt32(RValue_AsReal(value));
    return 0;
  }
  // "temprloc" names a file for the file-name dialogs, which this platform has not.
  if (std::strcmp(name, "temprloc") == 0) return 0;
  DebugConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", name);
  return 0;
}

void Buffer_Async_Reset() {
  Async_FreeEntries(s_Async.pSaves);
  Async_FreeEntries(s_Async.pLoads);
  MemoryManager::Free(s_Async.pGroupName);
  MemoryManager::Free(s_Async.pSubtitle);
  MemoryManager::Free(s_Async.pSlotTitle);
  // A fresh state drops the pointers just freed, so a second reset frees nothing twice. Requests
  // already made own their entries and are not affected.
  s_Async = AsyncGroupState();
}
