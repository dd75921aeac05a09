/*
 * Keeps the backgrounds in two parallel arrays, pointers and names, that share one count and are
 * addressed by index. Adding appends a slot, while deleting only empties one, so the other indices
 * do not move. Files are decoded during the call; web addresses start a download that carries the
 * slot index, the flags and the slot's fill serial. When the download ends, the callback compares
 * that serial with the slot's present one and decodes only if they match. Replacing or assigning
 * therefore takes a new serial before the slot is filled.
 */
#include "Files/Background/Background_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/EventKinds.h"
#include "Files/Background/Background_Class.h"
#include "Files/Base/Console.h"
#include "Files/Base/Serial.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

BackgroundResources g_Backgrounds;

namespace {

// Limits both the loaded table and later appends. It keeps the count inside int32_t and the offset
// arithmetic in Background_Load inside 32 bits.
constexpr uint32_t kMaxBackgrounds = 0x1000000;
// Five 32-bit words: name, three flags and page entry offset.
constexpr uint32_t kRecordBytes = 20;

// Resizes both arrays to count slots; new slots are empty.
void Background_Resize(int32_t count) {
  // Both calls need the old count, so the field is updated only after the two arrays have been
  // resized.
  MemoryManager::ResizeArray(&g_Backgrounds.ppItems, g_Backgrounds.count, count, __FILE__, __LINE__);
  MemoryManager::ResizeArray(&g_Backgrounds.ppNames, g_Backgrounds.count, count, __FILE__, __LINE__);
  g_Backgrounds.count = count;
}

// Frees the contents of the slots before the arrays that point to them, then resets the struct, so
// a second call finds a count of 0 and null arrays.
void Background_ClearTable() {
  for (int32_t i = 0; i < g_Backgrounds.count; ++i) {
    MemoryManager::Free(g_Backgrounds.ppNames[i]);
    delete g_Backgrounds.ppItems[i];
  }
  MemoryManager::Free(g_Backgrounds.ppItems);
  MemoryManager::Free(g_Backgrounds.ppNames);
  g_Backgrounds = {};
}

bool IsAddress(const char* name) { return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0; }

// Checks the same two places that CBackground::LoadFromFile reads, which itself returns 1 even for
// a missing file.
bool FileFound(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name); }

// The slot's background gets a new serial: downloads started before stop
// naming it.
void Background_MarkRefilled(CBackground* background) { background->m_fillSerial = Serial_Next(); }

// The slot must already hold a background, because its serial is read here. A caller that refills
// the slot has to mark it first, or the download would carry the old serial and be dropped on
// arrival.
void StartDownload(const char* url, int32_t index, bool removeBackground, bool smooth, bool preload) {
  auto* data = static_cast<BackgroundRequestData*>(
      MemoryManager::Alloc(sizeof(BackgroundRequestData), __FILE__, __LINE__, MemoryFill::Zero));
  data->index = index;
  // Packs the options into bits that the callback unpacks: removing the background and preloading
  // without smoothing gives 1 + 4 = 5.
  data->flags = (removeBackground ? 1 : 0) | (smooth ? 2 : 0) | (preload ? 4 : 0);
  data->fillSerial = g_Backgrounds.ppItems[index]->m_fillSerial;
  // The request takes the block along as its user data, and Background_FreeRequestData releases
  // it.
  HTTP_Get(url, Background_HttpLoadCallback, Background_FreeRequestData, data);
}

int32_t Background_AddFromFile(const char* name, bool removeBackground, bool smooth, bool preload, bool keepAlpha) {
  // Tested before appending, so a missing file does not leave an empty slot behind. A file that
  // exists but cannot be decoded still gets an index.
  if (!FileFound(name)) return -1;
  const int32_t index = Background_AddEmpty();
  if (index < 0) return -1;
  g_Backgrounds.ppItems[index]->LoadFromFile(name, removeBackground, smooth, preload, keepAlpha);
  return index;
}

int Background_ReplaceFromFile(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload,
                               bool keepAlpha) {
  if (index < 0 || index >= g_Backgrounds.count || !FileFound(name)) return 0;
  if (g_Backgrounds.ppItems[index] == nullptr) g_Backgrounds.ppItems[index] = new CBackground();
  // Marked before loading, so a download still running for this slot cannot later overwrite the
  // file's image.
  Background_MarkRefilled(g_Backgrounds.ppItems[index]);
  return g_Backgrounds.ppItems[index]->LoadFromFile(name, removeBackground, smooth, preload, keepAlpha);
}

}  // namespace

void Background_Init() { Background_ClearTable(); }

// Checks the count before clearing, so an unusable count leaves the old table as it was. A bad
// record found later ends the load with the earlier slots already filled.
int Background_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count) || count > kMaxBackgrounds) {
    GameFile_Corrupt("the BGND table runs past its chunk");
    return 0;
  }
  Background_ClearTable();
  if (count == 0) return 1;
  Background_Resize(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    // The offsets follow the count word, so the one for index 2 is at body + 12.
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
    // The slot stays empty but keeps its place, so later backgrounds retain the indices the game
    // file gave them.
    if (offset == 0) continue;
    const uint8_t* record = GameFile_ChunkRecord(base, body, length, offset, kRecordBytes);
    if (record == nullptr) {
      GameFile_Corrupt("a BGND record lies outside its chunk");
      return 0;
    }
    bool bad = false;
    const char* name = GameFile_Text(GameFile_U32(record), &bad);
    if (bad) {
      GameFile_Corrupt("a BGND name lies outside the file");
      return 0;
    }
    const uint32_t item = GameFile_U32(record + 16);
    // Refused here because LoadFromChunk would take an unresolved entry for a background without
    // an image.
    if (item != 0 && TPageEntry_FromOffset(item) == nullptr) {
      GameFile_Corrupt("a BGND image lies outside the file");
      return 0;
    }
    CBackground* background = new CBackground();
    background->LoadFromChunk(record);
    delete g_Backgrounds.ppItems[i];
    g_Backgrounds.ppItems[i] = background;
    MemoryManager::Free(g_Backgrounds.ppNames[i]);
    // The table frees its names through the memory manager, so it needs its own copy instead of a
    // pointer to the game file's text. A null name is stored as an empty one.
    g_Backgrounds.ppNames[i] = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
  }
  return 1;
}

// Gives textures to backgrounds that have a bitmap. Those drawn from a page entry pass through
// unchanged.
void Background_InitTextures() {
  for (int32_t i = 0; i < g_Backgrounds.count; ++i)
    if (g_Backgrounds.ppItems[i] != nullptr) g_Backgrounds.ppItems[i]->InitTexture();
}

int Background_Exists(int32_t index) {
  return (index >= 0 && index < g_Backgrounds.count && g_Backgrounds.ppItems[index] != nullptr) ? 1 : 0;
}

// The two outputs are written only when the result is 1.
int Background_GetSize(int32_t index, int32_t* width, int32_t* height) {
  const CBackground* b = Background_Data(index);
  if (b == nullptr) return 0;
  *width = b->m_width;
  *height = b->m_height;
  return 1;
}

CBackground* Background_Data(int32_t index) { return Background_Exists(index) ? g_Backgrounds.ppItems[index] : nullptr; }

// The pointer is good until the slot is deleted or the table cleared. Appending moves only the
// array of pointers, not the texts.
const char* Background_GetName(int32_t index) {
  if (!Background_Exists(index) || g_Backgrounds.ppNames[index] == nullptr) return "<undefined>";
  return g_Backgrounds.ppNames[index];
}

// A case-sensitive search from index 0, so the lowest index wins when names repeat. Empty slots
// are skipped.
int32_t Background_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_Backgrounds.count; ++i) {
    if (g_Backgrounds.ppItems[i] != nullptr && g_Backgrounds.ppNames[i] != nullptr && std::strcmp(g_Backgrounds.ppNames[i], name) == 0)
      return i;
  }
  return -1;
}

// Always appends and does not reuse deleted slots. With a count of 5 the new index is 5, its name
// "__newbackground5" and the count becomes 6.
int32_t Background_AddEmpty() {
  if (g_Backgrounds.count >= static_cast<int32_t>(kMaxBackgrounds)) return -1;
  const int32_t index = g_Backgrounds.count;
  Background_Resize(index + 1);
  char name[40];
  std::snprintf(name, sizeof name, "__newbackground%d", index);
  g_Backgrounds.ppNames[index] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  g_Backgrounds.ppItems[index] = new CBackground();
  return index;
}

int32_t Background_Create() { return Background_AddEmpty(); }

// For an address the index comes back while the background is still empty; its size stays 0 until
// the callback decodes the image. For files and addresses alike, alpha is kept exactly when the
// background is not removed.
int32_t Background_Add(const char* name, bool removeBackground, bool smooth, bool preload) {
  if (name == nullptr) return -1;
  if (IsAddress(name)) {
    const int32_t index = Background_AddEmpty();
    if (index >= 0) StartDownload(name, index, removeBackground, smooth, preload);
    return index;
  }
  return Background_AddFromFile(name, removeBackground, smooth, preload, !removeBackground);
}

int Background_Replace(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload) {
  if (name == nullptr || index < 0 || index >= g_Backgrounds.count) return 0;
  if (IsAddress(name)) {
    // A deleted slot may be replaced, but StartDownload needs an object there to read the serial
    // from.
    if (g_Backgrounds.ppItems[index] == nullptr) g_Backgrounds.ppItems[index] = new CBackground();
    // The latest request owns the slot: an earlier download is dropped.
    Background_MarkRefilled(g_Backgrounds.ppItems[index]);
    StartDownload(name, index, removeBackground, smooth, preload);
    return 0;
  }
  return Background_ReplaceFromFile(index, name, removeBackground, smooth, preload, !removeBackground);
}

// Passes both remove background and keep alpha as true, which Background_Add never combines.
// Addresses are not recognised here and are looked up as file names.
int32_t Background_AddAlpha(const char* name, bool preload) {
  if (name == nullptr) return -1;
  return Background_AddFromFile(name, true, false, preload, true);
}

int Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
  if (name == nullptr) return 0;
  return Background_ReplaceFromFile(index, name, true, false, preload, true);
}

// The destination may be an empty slot but must lie inside the table. Its name is left as it is.
int Background_Assign(int32_t destination, int32_t source) {
  if (!Background_Exists(source) || destination < 0 || destination >= g_Backgrounds.count) return 0;
  if (g_Backgrounds.ppItems[destination] == nullptr) g_Backgrounds.ppItems[destination] = new CBackground();
  Background_MarkRefilled(g_Backgrounds.ppItems[destination]);
  g_Backgrounds.ppItems[destination]->Assign(*g_Backgrounds.ppItems[source]);
  return 1;
}

int32_t Background_Duplicate(int32_t index) {
  if (!Background_Exists(index)) return -1;
  const int32_t copy = Background_AddEmpty();
  if (copy < 0) return -1;
  // Both pointers are read from the table after the append, because growing the array may have
  // moved it.
  g_Backgrounds.ppItems[copy]->Assign(*g_Backgrounds.ppItems[index]);
  // Gives the copy pixels of its own, which SetAlphaFromBackground needs. If the page cannot be
  // read, the copy goes on sharing the entry and its index is still returned.
  g_Backgrounds.ppItems[copy]->MakeBitmapFromTexturePage();
  return copy;
}

// The count does not shrink. Setting both pointers to null is what marks the slot empty for
// Background_Exists and for downloads that finish later.
int Background_Delete(int32_t index) {
  if (!Background_Exists(index)) return 0;
  delete g_Backgrounds.ppItems[index];
  g_Backgrounds.ppItems[index] = nullptr;
  MemoryManager::Free(g_Backgrounds.ppNames[index]);
  g_Backgrounds.ppNames[index] = nullptr;
  return 1;
}

int32_t Background_HttpLoadCallback(HTTP_REQ_CONTEXT* request, void* data, int32_t* mapIndex) {
  const auto* info = static_cast<const BackgroundRequestData*>(data);
  const char* url = request->m_pURL != nullptr ? request->m_pURL : "";
  // Only the background the download was started for takes the data: a slot
  // deleted or refilled meanwhile drops it, and the event says it failed.
  CBackground* const held = Background_Data(info->index);
  // An index alone is not enough, as the slot may have been deleted and filled again. If the
  // download started with serial 7 and the slot now has 9, the data is dropped.
  CBackground* const background = held != nullptr && held->m_fillSerial == info->fillSerial ? held : nullptr;
  // Called even when the slot no longer matches, so the event map is still made.
  const bool arrived = HTTP_ImageLoadedMap(request, info->index, background != nullptr, mapIndex);
  // The background is used below without a null test, so this relies on the map call returning
  // false when it was told there is no background.
  if (request->m_Status == 200 && arrived) {
    const bool removeBackground = (info->flags & 1) != 0, smooth = (info->flags & 2) != 0, preload = (info->flags & 4) != 0;
    const uint8_t* bytes = request->m_pData;
    const uint32_t size = static_cast<uint32_t>(request->m_DataSize);
    if (!background->DecodeData(bytes, size, removeBackground, smooth, preload, !removeBackground))
      DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url);
  }
  return kAsyncEventImageLoaded;
}

// Clearing the request's pointer prevents a second call from freeing the same block again.
void Background_FreeRequestData(HTTP_REQ_CONTEXT* request) {
  if (request == nullptr) return;
  MemoryManager::Free(request->m_pUserData);
  request->m_pUserData = nullptr;
}

// Clearing the table frees the names; deleting a background frees its texture.
void Background_Free() { Background_ClearTable(); }
