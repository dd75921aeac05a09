// Vector (.kvs) and skeleton (.json with its .atlas) sprite files, loaded
// into a sprite of the sprite table by the run-time sprite loaders.
#pragma once

#include <cstdint>

class CSprite;

// Reads a vector sprite file (local folder first, then the installed folder)
// into the sprite with the given origin and makes it a vector sprite; 1 on
// success, 0 when the file is missing or not a valid vector file.
int Sprite_LoadVectorFile(CSprite* sprite, const char* name, int32_t xorig, int32_t yorig);
// Reads a skeleton file and the atlas of the same name into the sprite and
// makes it a skeleton sprite; 1 on success, 0 when the skeleton is not valid
// (the caller then tries the file as an image).
int Sprite_LoadSkeletonFile(CSprite* sprite, const char* name);
