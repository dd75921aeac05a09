/*
 * Keeps the sprite table: two parallel arrays in g_Sprites, one of sprites and one of names, that
 * are resized together and share one index. Sprites come from the game file, image or vector
 * files, downloads and copies, and new ones go on the end so that existing indices hold. A
 * download is tied to its slot by a serial: StartDownload copies the sprite's m_fillSerial, and
 * Sprite_HttpLoadCallback decodes only while the slot's sprite still carries it. Code that refills
 * a sprite therefore has to renew the serial. The replace, assign, delete and download paths
 * report a changed slot through Sprite_Changed.
 */
#include "Files/Sprite/Sprite_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/EventKinds.h"
#include "Files/Base/Console.h"
#include "Files/Base/Serial.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/GameFile.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Sprite_Vector.h"
#include "Memory/MemoryManager.h"

SpriteResources g_Sprites;

namespace {

// Limits the table to 16777216 slots, which also keeps an unsigned count read from the game file
// inside int32_t when Sprite_Load casts it.
constexpr uint32_t kMaxSprites = 0x1000000;

// Resizes both arrays to count slots; new slots are empty.
void Sprite_Resize(int32_t count) {
  // Both calls need the old count, so g_Sprites.count may change only after the second one.
  MemoryManager::ResizeArray(&g_Sprites.ppItems, g_Sprites.count, count, __FILE__, __LINE__);
  MemoryManager::ResizeArray(&g_Sprites.ppNames, g_Sprites.count, count, __FILE__, __LINE__);
  g_Sprites.count = count;
}

void Sprite_ClearTable() {
  for (int32_t i = 0; i < g_Sprites.count; ++i) {
    MemoryManager::Free(g_Sprites.ppNames[i]);
    delete g_Sprites.ppItems[i];
  }
  MemoryManager::Free(g_Sprites.ppItems);
  MemoryManager::Free(g_Sprites.ppNames);
  // Null arrays and count 0 let a second clear run over nothing, as happens when Sprite_Init is
  // followed by Sprite_Load.
  g_Sprites = {};
}

// The slot's sprite gets a new serial: downloads started before stop naming it.
void Sprite_MarkRefilled(CSprite* sprite) { sprite->m_fillSerial = Serial_Next(); }

void (*s_pChanged)(int32_t index) = nullptr;

// A sprite's index and name follow its slot.
void Sprite_Bind(int32_t index) {
  // m_pName borrows the text held in ppNames, so the sprite has to be bound again whenever its
  // slot gets another sprite or another name.
  g_Sprites.ppItems[index]->m_index = index;
  g_Sprites.ppItems[index]->m_pName = g_Sprites.ppNames[index];
}

// Appends a new empty sprite named "__newsprite" + index; -1 when the table is
// full.
int32_t Sprite_Append() {
  if (g_Sprites.count >= static_cast<int32_t>(kMaxSprites)) return -1;
  const int32_t index = g_Sprites.count;
  Sprite_Resize(index + 1);
  // The 13th sprite gets "__newsprite12". Indices stay below 16777216, so the name needs at most
  // 11 + 8 characters and the terminator, which fits the buffer.
  char name[32];
  std::snprintf(name, sizeof name, "__newsprite%d", index);
  g_Sprites.ppNames[index] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  g_Sprites.ppItems[index] = new CSprite();
  // The new sprite has a serial before anything is loaded into it, so a download started right
  // after the append can be matched to it.
  Sprite_MarkRefilled(g_Sprites.ppItems[index]);
  Sprite_Bind(index);
  return index;
}

// Takes back the slot a failed add appended (always the last one).
void Sprite_RemoveLast() {
  const int32_t index = g_Sprites.count - 1;
  delete g_Sprites.ppItems[index];
  g_Sprites.ppItems[index] = nullptr;
  MemoryManager::Free(g_Sprites.ppNames[index]);
  g_Sprites.ppNames[index] = nullptr;
  Sprite_Resize(index);
}

bool IsAddress(const char* name) { return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0; }

bool FileFound(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name); }

// 1 when the name's extension is ".kvs", whatever the case.
bool IsVectorName(const char* name) {
  char* ext = File_GetExtension(name);
  bool vector = ext != nullptr && std::strlen(ext) == 4;
  for (int i = 0; vector && i < 4; ++i) {
    char c = ext[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    vector = c == ".kvs"[i];
  }
  MemoryManager::Free(ext);
  return vector;
}

// Packs the arguments into a record that travels with the request: Sprite_HttpLoadCallback reads
// it and Sprite_FreeRequestData releases it. The index must name a sprite, because its serial is
// read here.
void StartDownload(const char* url, int32_t index, int32_t frames, bool precise, bool removeBackground, bool smooth,
                   bool preload, int32_t xOrigin, int32_t yOrigin) {
  auto* data = static_cast<SpriteRequestData*>(MemoryManager::Alloc(sizeof(SpriteRequestData), __FILE__, __LINE__, MemoryFill::Zero));
  data->index = index;
  data->frames = frames;
  data->xOrigin = xOrigin;
  data->yOrigin = yOrigin;
  // One bit per option: precise and smooth alone give 1 | 4 = 5. The callback tests the same bits,
  // so the two places must change together.
  data->flags = (precise ? 1 : 0) | (removeBackground ? 2 : 0) | (smooth ? 4 : 0) | (preload ? 8 : 0);
  data->fillSerial = g_Sprites.ppItems[index]->m_fillSerial;
  HTTP_Get(url, Sprite_HttpLoadCallback, Sprite_FreeRequestData, data);
}

// The file paths of the add workers.
int32_t Sprite_AddFromFile(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                           bool preload, int32_t xOrigin, int32_t yOrigin, bool keepAlpha, bool vectorFiles) {
  // Tested before the append, so a name that is not found costs no slot.
  if (!FileFound(name)) return -1;
  const int32_t index = Sprite_Append();
  if (index < 0) return -1;
  CSprite* sprite = g_Sprites.ppItems[index];
  const int loaded = vectorFiles && IsVectorName(name)
                         ? Sprite_LoadVectorFile(sprite, name, xOrigin, yOrigin)
                         : sprite->LoadFromFile(name, frames, precise, removeBackground, smooth, preload, xOrigin,
                                                yOrigin, keepAlpha);
  if (!loaded) {
    // Sprite_RemoveLast takes whatever slot is last, so this is right only as long as the loaders
    // above append no sprite themselves.
    Sprite_RemoveLast();
    return -1;
  }
  return index;
}

// The file paths of the replace workers.
int Sprite_ReplaceFromFile(int32_t index, const char* name, int32_t frames, bool precise, bool removeBackground,
                           bool smooth, bool preload, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  if (index < 0 || index >= g_Sprites.count || !FileFound(name)) return 0;
  // A slot emptied by Sprite_Delete can be filled again under its old index, so it first needs a
  // sprite to load into.
  if (g_Sprites.ppItems[index] == nullptr) {
    g_Sprites.ppItems[index] = new CSprite();
    Sprite_Bind(index);
  }
  CSprite* sprite = g_Sprites.ppItems[index];
  const int loaded =
      sprite->LoadFromFile(name, frames, precise, removeBackground, smooth, preload, xOrigin, yOrigin, keepAlpha);
  // A failed load keeps the old serial, so a download still under way for this sprite is accepted
  // when it arrives. The hook below is told in both cases.
  if (loaded) Sprite_MarkRefilled(sprite);
  Sprite_Changed(index);
  return loaded;
}

}  // namespace

void Sprite_Init() { Sprite_ClearTable(); }

int Sprite_Load(uint8_t* body, uint32_t length, uint8_t* base) {
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count) || count > kMaxSprites) {
    GameFile_Corrupt("the SPRT table runs past its chunk");
    return 0;
  }
  Sprite_ClearTable();
  if (count == 0) return 1;
  Sprite_Resize(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    // The offsets follow the 4-byte count: the one for slot 0 is at body + 4, the one for slot 3
    // at body + 16.
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
    // The slot stays null in both arrays but keeps its index, so the sprites after it are not
    // shifted.
    if (offset == 0) continue;
    // Records lie inside the chunk.
    const uint8_t* record = GameFile_ChunkRecord(base, body, length, offset, 1);
    if (record == nullptr) {
      GameFile_Corrupt("a SPRT record lies outside its chunk");
      return 0;
    }
    bool bad = false;
    const char* name = GameFile_Text(GameFile_U32(record), &bad);
    if (bad) {
      GameFile_Corrupt("a SPRT name lies outside the file");
      return 0;
    }
    CSprite* sprite = new CSprite();
    // The second argument is the number of bytes from the record to the end of the chunk, the
    // limit for reading it.
    if (!sprite->LoadFromChunk(record, static_cast<uint32_t>(body + length - record))) {
      // The sprite is not in the table yet, so it has to be deleted here. Sprites stored by
      // earlier rounds stay in the table until the next clear.
      delete sprite;
      GameFile_Corrupt("a SPRT record does not fit its chunk");
      return 0;
    }
    MemoryManager::Free(g_Sprites.ppNames[i]);
    g_Sprites.ppNames[i] = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
    delete g_Sprites.ppItems[i];
    g_Sprites.ppItems[i] = sprite;
    sprite->m_index = static_cast<int32_t>(i);
    sprite->m_pName = g_Sprites.ppNames[i];
  }
  return 1;
}

void Sprite_InitTextures() {
  for (int32_t i = 0; i < g_Sprites.count; ++i) {
    if (g_Sprites.ppItems[i] == nullptr) continue;
    g_Sprites.ppItems[i]->InitTexture();
    g_Sprites.ppItems[i]->InitLocalTPE();
  }
}

const char* Sprite_GetName(int32_t index) {
  // A sprite can be without a name: Sprite_Delete nulls the name, and refilling the slot later
  // creates only the sprite.
  if (!Sprite_Exists(index) || g_Sprites.ppNames[index] == nullptr) return "<undefined>";
  return g_Sprites.ppNames[index];
}

int32_t Sprite_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_Sprites.count; ++i) {
    if (g_Sprites.ppItems[i] != nullptr && g_Sprites.ppNames[i] != nullptr && std::strcmp(g_Sprites.ppNames[i], name) == 0) return i;
  }
  return -1;
}

int Sprite_Delete(int32_t index) {
  if (!Sprite_Exists(index)) return 0;
  delete g_Sprites.ppItems[index];
  g_Sprites.ppItems[index] = nullptr;
  MemoryManager::Free(g_Sprites.ppNames[index]);
  g_Sprites.ppNames[index] = nullptr;
  // The slot is already empty at this point, so a hook that looks the sprite up gets null.
  Sprite_Changed(index);
  return 1;
}

void Sprite_SetChangedHook(void (*changed)(int32_t index)) { s_pChanged = changed; }

void Sprite_Changed(int32_t index) {
  if (s_pChanged != nullptr && index >= 0) s_pChanged(index);
}

int32_t Sprite_CreateFromSurface() { return Sprite_Append(); }

int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth, bool preload,
                   int32_t xOrigin, int32_t yOrigin) {
  if (name == nullptr) return -1;
  if (IsAddress(name)) {
    const int32_t index = Sprite_Append();
    if (index >= 0) StartDownload(name, index, frames, precise, removeBackground, smooth, preload, xOrigin, yOrigin);
    return index;
  }
  return Sprite_AddFromFile(name, frames, precise, removeBackground, smooth, preload, xOrigin, yOrigin,
                            !removeBackground, true);
}

int Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                   bool preload, int32_t xOrigin, int32_t yOrigin) {
  if (name == nullptr || index < 0 || index >= g_Sprites.count) return 0;
  if (IsAddress(name)) {
    if (g_Sprites.ppItems[index] == nullptr) {
      g_Sprites.ppItems[index] = new CSprite();
      Sprite_Bind(index);
    }
    // The latest request owns the slot: an earlier download is dropped.
    Sprite_MarkRefilled(g_Sprites.ppItems[index]);
    StartDownload(name, index, frames, precise, removeBackground, smooth, preload, xOrigin, yOrigin);
    return 0;
  }
  return Sprite_ReplaceFromFile(index, name, frames, precise, removeBackground, smooth, preload, xOrigin, yOrigin,
                                !removeBackground);
}

int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin, int32_t yOrigin) {
  if (name == nullptr) return -1;
  // Asks for background removal and kept alpha together, a pair Sprite_Add does not pass, since
  // there keepAlpha is the opposite of removeBackground. The last argument turns off the ".kvs"
  // case.
  return Sprite_AddFromFile(name, frames, precise, true, false, preload, xOrigin, yOrigin, true, false);
}

int Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                        int32_t yOrigin) {
  if (name == nullptr) return 0;
  return Sprite_ReplaceFromFile(index, name, frames, precise, true, false, preload, xOrigin, yOrigin, true);
}

int Sprite_Assign(int32_t destination, int32_t source) {
  if (!Sprite_Exists(source) || destination < 0 || destination >= g_Sprites.count) return 0;
  if (g_Sprites.ppItems[destination] == nullptr) {
    g_Sprites.ppItems[destination] = new CSprite();
    Sprite_Bind(destination);
  }
  CSprite* sprite = g_Sprites.ppItems[destination];
  // The new serial keeps a download still under way for the destination from overwriting the
  // assigned frames.
  Sprite_MarkRefilled(sprite);
  sprite->Assign(*g_Sprites.ppItems[source]);
  Sprite_Changed(destination);
  return 1;
}

int32_t Sprite_Duplicate(int32_t index) {
  if (!Sprite_Exists(index)) return -1;
  const int32_t copy = Sprite_Append();
  if (copy < 0) return -1;
  CSprite* sprite = g_Sprites.ppItems[copy];
  // The source is looked up again by index because the append may have moved the array; the sprite
  // objects themselves stay where they are.
  sprite->Assign(*g_Sprites.ppItems[index]);
  // The copy's own pixels, read from the pages; its masks wait for
  // sprite_collision_mask or sprite_set_precise.
  if (sprite->m_bitmapCount == 0) sprite->OwnTexturePageFrames();
  return copy;
}

int32_t Sprite_HttpLoadCallback(HTTP_REQ_CONTEXT* request, void* data, int32_t* mapIndex) {
  const auto* info = static_cast<const SpriteRequestData*>(data);
  const char* url = request->m_pURL != nullptr ? request->m_pURL : "";
  // Only the sprite the download was started for takes the data: a slot
  // deleted or refilled meanwhile drops it, and the event says it failed.
  CSprite* const held = Sprite_Data(info->index);
  // A null sprite means the slot was deleted, and a different serial means it was refilled or got
  // a newer request.
  CSprite* const sprite = held != nullptr && held->m_fillSerial == info->fillSerial ? held : nullptr;
  // The decode below uses sprite without a null test of its own, so arrived must be false whenever
  // the third argument is false.
  const bool arrived = HTTP_ImageLoadedMap(request, info->index, sprite != nullptr, mapIndex);
  if (request->m_Status == 200 && arrived) {
    const bool precise = (info->flags & 1) != 0, removeBackground = (info->flags & 2) != 0,
               smooth = (info->flags & 4) != 0;
    const uint8_t* bytes = request->m_pData;
    const uint32_t size = static_cast<uint32_t>(request->m_DataSize);
    const int loaded = sprite->DecodeData(bytes, size, info->frames, precise, removeBackground, smooth,
                                          info->xOrigin, info->yOrigin, !removeBackground);
    if (!loaded) DebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url);
    // Also runs after a failed decode, which is otherwise only written to the console.
    Sprite_Changed(info->index);
  }
  return kAsyncEventImageLoaded;
}

void Sprite_FreeRequestData(HTTP_REQ_CONTEXT* request) {
  if (request == nullptr) return;
  MemoryManager::Free(request->m_pUserData);
  // Cleared so that the request does not keep a pointer to the freed record.
  request->m_pUserData = nullptr;
}

// Clearing the table frees the names; deleting a sprite frees its textures.
void Sprite_Free() { Sprite_ClearTable(); }
