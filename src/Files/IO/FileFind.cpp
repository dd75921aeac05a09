/*
 * Collects the names a file search finds as owned copies in one growing array, and empties that
 * array again so that it can be refilled.
 */
#include "Files/IO/FileFind.h"

#include <cstring>

#include "Memory/MemoryManager.h"

FileFindList g_FileFindList = {};

void FileFind_AddName(FileFindList* list, const char* name) {
  if (list == nullptr || name == nullptr) return;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
  // A name met again keeps its first position, so entries listed earlier win over later
  // duplicates.
  for (int32_t i = 0; i < list->count; i++) {
    if (std::strcmp(list->names[i], name) == 0) return;
  }
  if (list->count == list->capacity) {
    // Capacity runs 16, 32, 64.
    const int32_t capacity = list->capacity == 0 ? 16 : list->capacity * 2;
    MemoryManager::Resize(&list->names, uint32_t(capacity) * uint32_t(sizeof(char*)), __FILE__, __LINE__);
    list->capacity = capacity;
  }
  list->names[list->count++] = MemoryManager_StrDup(name, __FILE__, __LINE__);
}

void FileFind_Clear(FileFindList* list) {
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->count; i++) MemoryManager::Free(list->names[i]);
  MemoryManager::Free(list->names);
  *list = FileFindList{};
}
