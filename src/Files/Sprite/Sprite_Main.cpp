#include "Files/Sprite/Sprite_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Runner/Runner_Load.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/MemoryManager.h"

CSprite** g_ppSprites = nullptr;
char** g_ppSpriteNames = nullptr;
int32_t g_NumberOfSprites = 0;

namespace {

constexpr uint32_t kMaxSprites = 0x1000000;

// Resizes both arrays to count slots; new slots are empty.
void Sprite_Resize(int32_t count) {
  MemoryManager::ResizeArray(&g_ppSprites, g_NumberOfSprites, count, __FILE__, __LINE__);
  MemoryManager::ResizeArray(&g_ppSpriteNames, g_NumberOfSprites, count, __FILE__, __LINE__);
  g_NumberOfSprites = count;
}

void Sprite_ClearTable() {
  for (int32_t i = 0; i < g_NumberOfSprites; ++i) {
    MemoryManager::Free(g_ppSpriteNames[i]);
    delete g_ppSprites[i];
  }
  MemoryManager::Free(g_ppSprites);
  MemoryManager::Free(g_ppSpriteNames);
  g_ppSprites = nullptr;
  g_ppSpriteNames = nullptr;
  g_NumberOfSprites = 0;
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
    const uint32_t offset = GameFile_U32(body + 4 + 4 * i);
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
    if (!sprite->LoadFromChunk(record, static_cast<uint32_t>(body + length - record))) {
      delete sprite;
      GameFile_Corrupt("a SPRT record does not fit its chunk");
      return 0;
    }
    MemoryManager::Free(g_ppSpriteNames[i]);
    g_ppSpriteNames[i] = MemoryManager_StrDup(name != nullptr ? name : "", __FILE__, __LINE__);
    delete g_ppSprites[i];
    g_ppSprites[i] = sprite;
    sprite->m_index = static_cast<int32_t>(i);
    sprite->m_pName = g_ppSpriteNames[i];
  }
  return 1;
}

void Sprite_InitTextures() {
  for (int32_t i = 0; i < g_NumberOfSprites; ++i) {
    if (g_ppSprites[i] == nullptr) continue;
    g_ppSprites[i]->InitTexture();
    g_ppSprites[i]->InitLocalTPE();
  }
}

int Sprite_Exists(int32_t index) { return (index >= 0 && index < g_NumberOfSprites && g_ppSprites[index] != nullptr) ? 1 : 0; }

CSprite* Sprite_Data(int32_t index) { return Sprite_Exists(index) ? g_ppSprites[index] : nullptr; }

const char* Sprite_GetName(int32_t index) {
  if (!Sprite_Exists(index) || g_ppSpriteNames[index] == nullptr) return "<undefined>";
  return g_ppSpriteNames[index];
}

int32_t Sprite_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < g_NumberOfSprites; ++i) {
    if (g_ppSprites[i] != nullptr && g_ppSpriteNames[i] != nullptr && std::strcmp(g_ppSpriteNames[i], name) == 0) return i;
  }
  return -1;
}

int Sprite_Delete(int32_t index) {
  if (!Sprite_Exists(index)) return 0;
  delete g_ppSprites[index];
  g_ppSprites[index] = nullptr;
  MemoryManager::Free(g_ppSpriteNames[index]);
  g_ppSpriteNames[index] = nullptr;
  return 1;
}

int32_t Sprite_CreateFromSurface() {
  if (g_NumberOfSprites >= static_cast<int32_t>(kMaxSprites)) return -1;
  const int32_t index = g_NumberOfSprites;
  Sprite_Resize(index + 1);
  char name[32];
  std::snprintf(name, sizeof name, "__newsprite%d", index);
  g_ppSpriteNames[index] = MemoryManager_StrDup(name, __FILE__, __LINE__);
  CSprite* sprite = new CSprite();
  sprite->m_index = index;
  sprite->m_pName = g_ppSpriteNames[index];
  g_ppSprites[index] = sprite;
  return index;
}

// Clearing the table frees the names; deleting a sprite frees its textures.
void Sprite_Free() { Sprite_ClearTable(); }
