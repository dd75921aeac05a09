// Paths: the path table and the PATH chunk loader.
//
// The table holds the game's paths by index with a parallel table of names;
// an empty slot holds neither. Indices stay valid for the life of the game: a
// deleted path leaves its slot empty. Everything here runs on the game thread.
//
// The PATH chunk: u32 count, then count u32 file offsets (0 = an empty slot).
// A record: name (offset of text), kind, closed, precision, point count n,
// then n x {x, y, speed} floats. The loader checks the count, every record
// and its points against the chunk, and every name against the file.
#pragma once

#include <cstdint>

#include "Files/Path/Path_Class.h"

// Before the chunks are loaded: Path_Free.
void Path_Init();
// The PATH chunk loader. 1 when loaded; 0 when a count or offset does not fit
// the chunk or a name lies outside the file (the file is then marked damaged
// with GameFile_Corrupt and the load fails).
int Path_Load(uint8_t* body, uint32_t length, uint8_t* base);

// 1 when the index lies in the table and its slot holds a path.
int Path_Exists(int32_t index);
// The path of a slot; null outside the table or for an empty slot.
CPath* Path_Get(int32_t index);
// The name of an existing path, else "<undefined>". A path put into an
// emptied slot by Path_Assign has no name and also gives "<undefined>".
const char* Path_GetName(int32_t index);
// The first index holding a path whose name equals the text exactly; -1.
int32_t Path_Find(const char* name);
// A new empty path (straight, closed, precision 4) named "__newpath<index>";
// its index.
int32_t Path_Add();
// A new path copied from the one at index; its index, or -1 when the index
// names no path.
int32_t Path_Duplicate(int32_t index);
// The destination becomes a copy of the source; 1 on success. 0 when the
// source names no path, the destination lies outside the table, or both are
// the same index (reported as "ERROR: Can not assign a path to itself!").
int Path_Assign(int32_t destination, int32_t source);
// Frees the path at index and empties its slot; 1, or 0 when it names no path.
int Path_Delete(int32_t index);
// Frees every path and both arrays; the table becomes empty.
void Path_Free();
// The number of slots.
int32_t Path_Count();
