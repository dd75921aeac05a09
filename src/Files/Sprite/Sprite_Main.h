// The sprite table: every CSprite by index with a parallel list of names
// (memory-manager texts). An index stays valid for the life of the game; a
// deleted sprite leaves its slot empty. The SPRT chunk fills the table when
// the game file is loaded (Sprite_Init, then Sprite_Load, both called by the
// loader).
#pragma once

#include <cstdint>

class CSprite;
class HTTP_REQ_CONTEXT;

struct SpriteResources {
  CSprite** ppItems = nullptr;  // memory-manager block of count references
  char** ppNames = nullptr;     // memory-manager block of names (null for empty slots)
  int32_t count = 0;
};
extern SpriteResources g_Sprites;

// Deletes every sprite and name; count 0 (first step of a load).
void Sprite_Init();
// The SPRT loader: u32 count, count u32 record offsets from the start of the
// file (0: no sprite at that index). 1 on success; 0 when the table or a
// record does not fit (the game file is then marked damaged).
int Sprite_Load(uint8_t* body, uint32_t length, uint8_t* base);
// InitTexture then InitLocalTPE for every sprite ("Init Graphics").
void Sprite_InitTextures();
// The sprite, or null when out of range or empty. Inline: every instance
// draw and animation step looks its sprite up.
inline CSprite* Sprite_Data(int32_t index) {
  return static_cast<uint32_t>(index) < static_cast<uint32_t>(g_Sprites.count) ? g_Sprites.ppItems[index] : nullptr;
}
// 1 when the index names a sprite, else 0.
inline int Sprite_Exists(int32_t index) { return Sprite_Data(index) != nullptr ? 1 : 0; }
// The name, or "<undefined>" when out of range or empty (never null; borrowed).
const char* Sprite_GetName(int32_t index);
// The lowest index of a sprite whose name equals name byte for byte, or -1.
int32_t Sprite_Find(const char* name);
// 1 when a sprite was deleted (its slot stays empty), else 0.
int Sprite_Delete(int32_t index);

// Sets what follows a change of a sprite's frames, size, offset or mask (or
// its deletion): the instances that wear it recompute their boxes. Given by
// the rooms, above this area, as the library loads.
void Sprite_SetChangedHook(void (*changed)(int32_t index));
// Tells the hook that the sprite with the index changed.
void Sprite_Changed(int32_t index);
// Appends an empty sprite named "__newsprite" + index; returns the index.
int32_t Sprite_CreateFromSurface();
// The data of a download into a sprite slot.
struct SpriteRequestData {
  int32_t index;
  int32_t frames;
  int32_t xOrigin;
  int32_t yOrigin;
  int32_t flags;        // precise 1, remove background 2, smooth 4, preload 8
  int64_t fillSerial;   // the slot's sprite when the download started
};

// From a file (local folder, then installed folder; ".kvs" files are vector
// sprites) or an "http://" / "https://" address (downloaded; the new, empty
// sprite's index is returned at once). The new index, or -1 when the file is
// missing or does not load (nothing is appended then).
int32_t Sprite_Add(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth, bool preload,
                   int32_t xOrigin, int32_t yOrigin);
// The loader's result (1 or 0); 0 for a bad index, a missing file or an
// address (whose download then refills the slot).
int Sprite_Replace(int32_t index, const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth,
                   bool preload, int32_t xOrigin, int32_t yOrigin);
// Files only, keeping the image's alpha.
int32_t Sprite_AddAlpha(const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin, int32_t yOrigin);
int Sprite_ReplaceAlpha(int32_t index, const char* name, int32_t frames, bool precise, bool preload, int32_t xOrigin,
                        int32_t yOrigin);
// 1 when the source names a sprite and the destination lies in the table (an
// empty destination gets a new sprite), else 0.
int Sprite_Assign(int32_t destination, int32_t source);
// A copy with bitmap frames of its own (frames on texture pages are read
// back); the new index, or -1 when the index names no sprite.
int32_t Sprite_Duplicate(int32_t index);
// Completes a download: the event map ("filename", "id", "http_status",
// "status") and, when the slot still holds the sprite the download was
// started for, the image decoded into it; returns 60.
int32_t Sprite_HttpLoadCallback(HTTP_REQ_CONTEXT* request, void* data, int32_t* mapIndex);
// Frees a download's data record (sprite and background downloads).
void Sprite_FreeRequestData(HTTP_REQ_CONTEXT* request);
// Shut-down: names, textures, sprites and the table.
void Sprite_Free();
