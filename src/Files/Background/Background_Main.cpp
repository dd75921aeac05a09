#include "Files/Background/Background_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Background/Background_Class.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

CBackground** g_ppBackgrounds = nullptr;
char** g_ppBackgroundNames = nullptr;
int32_t g_NumberOfBackgrounds = 0;

namespace {

constexpr uint32_t kMaxBackgrounds = 0x1000000;
constexpr uint32_t kRecordBytes = 20;
constexpr int32_t kAsyncImageLoaded = 60;

// Resizes both arrays to count slots; new slots are empty.
void Background_Resize(int32_t count) {
  MemoryManager::ResizeArray(&g_ppBackgrounds, g_NumberOfBackgrounds, count, __FILE__, __LINE__);
  MemoryManager::ResizeArray(&g_ppBackgroundNames, g_NumberOfBackgrounds, count, __FILE__, __LINE__);
  g_NumberOfBackgrounds = count;
}

void Background_ClearTable() {
  for (int32_t i = 0; i < g_NumberOfBackgrounds; ++i) {
    MemoryManager::Free(g_ppBackgroundNames[i]);
    delete g_ppBackgrounds[i];
  }
  MemoryManager::Free(g_ppBackgrounds);
  MemoryManager::Free(g_ppBackgroundNames);
  g_ppBackgrounds = nullptr;
  g_ppBackgroundNames = nullptr;
  g_NumberOfBackgrounds = 0;
}

bool IsAddress(const char* name) { return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0; }

bool FileFound(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name); }

void StartDownload(const char* url, int32_t index, bool removeBackground, bool smooth, bool preload) {
  auto* data = static_cast<BackgroundRequestData*>(
      MemoryManager::Alloc(sizeof(BackgroundRequestData), __FILE__, __LINE__, true));
  data->index = index;
  data->flags = (removeBackground ? 1 : 0) | (smooth ? 2 : 0) | (preload ? 4 : 0);
  HTTP_Get(url, Background_HttpLoadCallback, Background_FreeRequestData, data);
}

int32_t Background_AddFromFile(const char* name, bool removeBackground, bool smooth, bool preload, bool keepAlpha) {
  if (!FileFound(name)) return -1;
  const int32_t index = Background_AddEmpty();
  if (index < 0) return -1;
  g_ppBackgrounds[index]->LoadFromFile(name, removeBackground, smooth, preload, keepAlpha);
  return index;
}

int Background_ReplaceFromFile(int32_t index, const char* name, bool removeBackground, bool smooth, bool preload,
                               bool keepAlpha) {
  if (index < 0 || index >= g_NumberOfBackgrounds || !FileFound(name)) return 0;
  if (g_ppBackgrounds[index] == nullptr) g_ppBackgrounds[index] = new CBackground();
  return g_ppBackgrounds[index]->LoadFromFile(name, removeBackground, smooth, preload, keepAlpha);
}

}  // namespace

void Background_Init() { Background_ClearTable(); }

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
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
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
    if (item != 0 && TPageEntry_FromOffset(item) == nullptr) {
      GameFile_Corrupt("a BGND image lies outside the file");
      return 0;
    }
    CBackground* background = new CBackground();
    background->LoadFromChunk(record);
    delete g_ppBackgrounds[i];
    g_ppBackgrounds[i] = background;
    MemoryManager::Free(g_ppBackgroundNames[i]);
    g_ppBackgroundNames[i] = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
  }
  return 1;
}

void Background_InitTextures() {
  for (int32_t i = 0; i < g_NumberOfBackgrounds; ++i)
    if (g_ppBackgrounds[i] != nullptr) g_ppBackgrounds[i]->InitTexture();
}

int Background_Exists(int32_t index) {
  return (index >= 0 && index < g_NumberOfBackgrounds && g_ppBackgrounds[index] != nullptr) ? 1 : 0;
}

int Background_GetSize(int32_t index, int32_t* width, int32_t* height) {
  const CBackground* b = Background_Data(index);
  if (b == nullptr) return 0;
  *width = b->m_width;
  *height = b->m_height;
  return 1;
}

CBackground* Background_Data(int32_t index) { return Background_Exists(index) ? g_ppBackgrounds[index] : nullptr; }

const char* Background_GetName(int32_t index) {
  if (!Background_Exists(index) || g_ppBackgroundNames[index] == nullptr) return "<undefined>";
  return g_ppBackgroundNames[index];
}

int32_t Background_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_NumberOfBackgrounds; ++i) {
    if (g_ppBackgrounds[i] != nullptr && g_ppBackgroundNames[i] != nullptr && std::strcmp(g_ppBackgroundNames[i], name) == 0)
      return i;
  }
  return -1;
}

int32_t Background_AddEmpty() {
  if (g_NumberOfBackgrounds >= static_cast<int32_t>(kMaxBackgrounds)) return -1;
  const int32_t index = g_NumberOfBackgrounds;
  Background_Resize(index + 1);
  char name[40];
  std::snprintf(name, sizeof name, "__newbackground%d", index);
  g_ppBackgroundNames[index] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  g_ppBackgrounds[index] = new CBackground();
  return index;
}

int32_t Background_Create() { return Background_AddEmpty(); }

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
  if (name == nullptr || index < 0 || index >= g_NumberOfBackgrounds) return 0;
  if (IsAddress(name)) {
    if (g_ppBackgrounds[index] == nullptr) g_ppBackgrounds[index] = new CBackground();
    StartDownload(name, index, removeBackground, smooth, preload);
    return 0;
  }
  return Background_ReplaceFromFile(index, name, removeBackground, smooth, preload, !removeBackground);
}

int32_t Background_AddAlpha(const char* name, bool preload) {
  if (name == nullptr) return -1;
  return Background_AddFromFile(name, true, false, preload, true);
}

int Background_ReplaceAlpha(int32_t index, const char* name, bool preload) {
  if (name == nullptr) return 0;
  return Background_ReplaceFromFile(index, name, true, false, preload, true);
}

int Background_Assign(int32_t destination, int32_t source) {
  if (!Background_Exists(source) || destination < 0 || destination >= g_NumberOfBackgrounds) return 0;
  if (g_ppBackgrounds[destination] == nullptr) g_ppBackgrounds[destination] = new CBackground();
  g_ppBackgrounds[destination]->Assign(*g_ppBackgrounds[source]);
  return 1;
}

int32_t Background_Duplicate(int32_t index) {
  if (!Background_Exists(index)) return -1;
  const int32_t copy = Background_AddEmpty();
  if (copy < 0) return -1;
  g_ppBackgrounds[copy]->Assign(*g_ppBackgrounds[index]);
  g_ppBackgrounds[copy]->MakeBitmapFromTexturePage();
  return copy;
}

int Background_Delete(int32_t index) {
  if (!Background_Exists(index)) return 0;
  delete g_ppBackgrounds[index];
  g_ppBackgrounds[index] = nullptr;
  MemoryManager::Free(g_ppBackgroundNames[index]);
  g_ppBackgroundNames[index] = nullptr;
  return 1;
}

int32_t Background_HttpLoadCallback(HTTP_REQ_CONTEXT* request, void* data, int32_t* mapIndex) {
  const auto* info = static_cast<const BackgroundRequestData*>(data);
  const char* url = request->m_pURL != nullptr ? request->m_pURL : "";
  const bool arrived = HTTP_ImageLoadedMap(request, info->index, mapIndex);
  CBackground* background = Background_Data(info->index);
  if (request->m_Status == 200 && arrived && background != nullptr) {
    const bool removeBackground = (info->flags & 1) != 0, smooth = (info->flags & 2) != 0, preload = (info->flags & 4) != 0;
    const uint8_t* bytes = request->m_pData;
    const uint32_t size = static_cast<uint32_t>(request->m_DataSize);
    if (!background->DecodeData(bytes, size, removeBackground, smooth, preload, !removeBackground))
      DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url);
  }
  return kAsyncImageLoaded;
}

void Background_FreeRequestData(HTTP_REQ_CONTEXT* request) {
  if (request == nullptr) return;
  MemoryManager::Free(request->m_pUserData);
  request->m_pUserData = nullptr;
}

// Clearing the table frees the names; deleting a background frees its texture.
void Background_Free() { Background_ClearTable(); }
