// The sprite table: every CSprite by index with a parallel list of names
// (memory-manager texts). An index stays valid for the life of the game; a
// deleted sprite leaves its slot empty. The SPRT chunk fills the table when
// the game file is loaded (Sprite_Init, then Sprite_Load, both called by the
// loader).
#pragma once

#include <cstdint>

class CSprite;

extern CSprite** g_ppSprites;   // memory-manager block of g_NumberOfSprites references
extern char** g_ppSpriteNames;  // memory-manager block of names (null for empty slots)
extern int32_t g_NumberOfSprites;

// Deletes every sprite and name; count 0 (first step of a load).
void Sprite_Init();
// The SPRT loader: u32 count, count u32 record offsets from the start of the
// file (0: no sprite at that index). 1 on success; 0 when the table or a
// record does not fit (the game file is then marked damaged).
int Sprite_Load(uint8_t* body, uint32_t length, uint8_t* base);
// InitTexture then InitLocalTPE for every sprite ("Init Graphics").
void Sprite_InitTextures();
// 1 when the index names a sprite, else 0.
int Sprite_Exists(int32_t index);
// The sprite, or null when out of range or empty.
CSprite* Sprite_Data(int32_t index);
// The name, or "<undefined>" when out of range or empty (never null; borrowed).
const char* Sprite_GetName(int32_t index);
// The lowest index of a sprite whose name equals name byte for byte, or -1.
int32_t Sprite_Find(const char* name);
// 1 when a sprite was deleted (its slot stays empty), else 0.
int Sprite_Delete(int32_t index);
// Appends an empty sprite named "__newsprite" + index; returns the index.
int32_t Sprite_CreateFromSurface();
// Shut-down: names, textures, sprites and the table.
void Sprite_Free();
