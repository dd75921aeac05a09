// The file search of file_find_first and file_find_next: one list of names
// for the whole game, filled from the local folder and then the package, and
// the attribute bits of one path. The platform part (FileFind_GetAttributes,
// FileFind_AttributesMatch, FileFind_ListMatches) lives in WinPhone/FileFindM.
#pragma once

#include <cstdint>

// The one search of the game: owned memory-manager copies of the names found,
// in the order found, and where file_find_next stands.
struct FileFindList {
  int32_t index;
  int32_t count;
  int32_t capacity;
  char** names;
  uint8_t active;
};
extern FileFindList g_FileFindList;

// Appends a copy of the bare name unless it is "." or "..", or equal (exact,
// case-sensitive) to a name already listed.
void FileFind_AddName(FileFindList* list, const char* name);
// Frees every name and the array; index and count 0, not active.
void FileFind_Clear(FileFindList* list);

// The bits of the first entry a search of the unchanged path finds, kept to
// read-only, hidden, system, directory and archive (mask 0x37); 0 when the
// search finds nothing.
uint32_t FileFind_GetAttributes(const char* path);
// An entry with the directory bit matches only a filter with that bit; any
// other entry matches a filter of 0 or 16, or one sharing a bit with it.
int FileFind_AttributesMatch(uint32_t attributes, uint32_t filter);
// Searches the first pattern and then the second (either may be "") and adds
// every entry the filter accepts to the list; the filter is a number from game
// code, converted to an unsigned integer. A local folder that lies inside the
// searched folder is not one of its entries.
void FileFind_ListMatches(FileFindList* list, const char* first, const char* second, double filter);
