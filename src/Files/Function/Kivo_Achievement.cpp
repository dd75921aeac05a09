/*
 * Keeps scores and achievements waiting to be posted in a doubly linked list and mirrors that list
 * in a cache file, so entries outlast a restart. Adding or removing an entry rewrites the file,
 * and loading feeds the file's records back through the same add function. AchievementQueue_Step
 * drives a small state machine over g_AchievementQueue: it posts the head entry, waits for the
 * state to be moved on, then removes the entry or puts it at the back and pauses.
 */
#include "Files/Function/Kivo_Achievement.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

AchievementQueue g_AchievementQueue = {};

namespace {

// Counted in calls of AchievementQueue_Step, not in time, so the length of the pause depends on
// how often that is called.
constexpr int32_t kRetrySteps = 600;

// Held by the posting step while it works.
Mutex& Achievement_Lock() {
  static Mutex s_lock("achievementqueue");
  return s_lock;
}

// Writes the low byte first whatever the byte order of the machine; GetU32 reads it back the same
// way, and the cache format depends on the pair agreeing.
void PutU32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value);
  p[1] = uint8_t(value >> 8);
  p[2] = uint8_t(value >> 16);
  p[3] = uint8_t(value >> 24);
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

const char* Achievement_UserName() { return "player"; }

void AchievementCache_FileName(char* dest, size_t destSize) {
  std::snprintf(dest, destSize, "%s%s", Achievement_UserName(), "achievementcache.dat");
}

void AchievementQueue_Append(AchievementEntry* entry) {
  AchievementQueue& q = g_AchievementQueue;
  entry->pNext = nullptr;
  entry->pPrev = q.pTail;
  if (q.pTail != nullptr) {
    q.pTail->pNext = entry;
  } else {
    q.pHead = entry;
  }
  q.pTail = entry;
  q.count++;
  q.changed = true;
}

// Takes the entry out of the list without freeing it, so the step can append it again. The entry
// must be in the queue: with both links null it is taken for the sole entry, and head and tail
// become null.
void AchievementQueue_Unlink(AchievementEntry* entry) {
  AchievementQueue& q = g_AchievementQueue;
  if (entry->pPrev != nullptr) {
    entry->pPrev->pNext = entry->pNext;
  } else {
    q.pHead = entry->pNext;
  }
  if (entry->pNext != nullptr) {
    entry->pNext->pPrev = entry->pPrev;
  } else {
    q.pTail = entry->pPrev;
  }
  entry->pNext = entry->pPrev = nullptr;
  q.count--;
  q.changed = true;
}

// Copies the name, so the caller keeps its own. Beyond the limit the entry is dropped without a
// message.
void AchievementQueue_Add(int32_t kind, const char* name, int32_t value) {
  if (g_AchievementQueue.count > kAchievementQueueLimit) return;
  if (name == nullptr) name = "";
  const size_t length = std::strlen(name);
  // The fixed fields, then the name and its NUL in the same block.
  auto* entry = static_cast<AchievementEntry*>(
      MemoryManager::Alloc(uint32_t(sizeof(AchievementEntry) + length + 1), __FILE__, __LINE__, MemoryFill::Zero));
  entry->kind = kind;
  entry->value = value;
  entry->pName = reinterpret_cast<char*>(entry + 1);
  std::memcpy(entry->pName, name, length + 1);
  AchievementQueue_Append(entry);
  AchievementCache_Save();
}

// The entry is gone after this call, name included, since both share one block. pCurrent is
// cleared so that it does not point at freed memory.
void AchievementQueue_Remove(AchievementEntry* entry) {
  AchievementQueue_Unlink(entry);
  if (g_AchievementQueue.pCurrent == entry) g_AchievementQueue.pCurrent = nullptr;
  MemoryManager::Free(entry);
  AchievementCache_Save();
}

void AchievementQueue_Clear() {
  AchievementEntry* entry = g_AchievementQueue.pHead;
  while (entry != nullptr) {
    AchievementEntry* next = entry->pNext;
    MemoryManager::Free(entry);
    entry = next;
  }
  // Resets the state, the wait and the available flag along with the links. The cache file is not
  // touched.
  g_AchievementQueue = {};
}

uint8_t* AchievementCache_Write(int* size) {
  size_t total = 0;
  for (const AchievementEntry* e = g_AchievementQueue.pHead; e != nullptr; e = e->pNext) {
    // Four bytes of kind, the name with its NUL and four bytes of value: "abc" takes 3 + 9 = 12
    // bytes, with its value at offset 8.
    total += std::strlen(e->pName) + 9;
  }
  auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(total > 0 ? total : 1), __FILE__, __LINE__, MemoryFill::Zero));
  uint8_t* p = image;
  for (const AchievementEntry* e = g_AchievementQueue.pHead; e != nullptr; e = e->pNext) {
    const size_t length = std::strlen(e->pName);
    PutU32(p, uint32_t(e->kind));
    std::memcpy(p + 4, e->pName, length + 1);
    PutU32(p + 4 + length + 1, uint32_t(e->value));
    p += length + 9;
  }
  *size = int(total);
  return image;
}

// Stops at the first record that is cut short and keeps those before it. The offset moves only
// past a record that was checked in full, so size - at cannot wrap below zero.
void AchievementCache_Read(const uint8_t* data, size_t size) {
  size_t at = 0;
  while (size - at >= 9) {
    const int32_t kind = int32_t(GetU32(data + at));
    const uint8_t* name = data + at + 4;
    // The name's NUL must leave room for the value after it.
    const void* end = std::memchr(name, '\0', size - at - 4);
    if (end == nullptr) break;
    const size_t length = size_t(static_cast<const uint8_t*>(end) - name);
    if (size - at - 4 - length - 1 < 4) break;
    const int32_t value = int32_t(GetU32(name + length + 1));
    AchievementQueue_Add(kind, reinterpret_cast<const char*>(name), value);
    at += length + 9;
  }
}

void AchievementCache_Save() {
  char name[64];
  AchievementCache_FileName(name, sizeof name);
  // An empty queue with no cache yet leaves the local folder as it is; an
  // emptied queue empties the file it was read from.
  if (g_AchievementQueue.pHead == nullptr && LoadSave_SaveFileExists(name) == 0) {
    g_AchievementQueue.changed = false;
    return;
  }
  int size = 0;
  uint8_t* image = AchievementCache_Write(&size);
  // A failed write keeps the old file.
  LoadSave_SaveFile(name, image, size);
  MemoryManager::Free(image);
  g_AchievementQueue.changed = false;
}

void AchievementCache_Load() {
  // Loads only into an empty queue; otherwise the cached entries would be added a second time.
  if (g_AchievementQueue.count != 0) return;
  char name[64];
  AchievementCache_FileName(name, sizeof name);
  int size = 0;
  uint8_t* data = LoadSave_SaveLoadFile(name, &size);
  if (data == nullptr) return;
  AchievementCache_Read(data, size > 0 ? size_t(size) : 0);
  MemoryManager::Free(data);
}

int Achievement_PostScore(int32_t, const char* name, int32_t) {
  DebugConsole->Output("Post High Score %s\n", name);
  return 0;
}

int Achievement_Post(int32_t, const char* name, float) {
  DebugConsole->Output("Post Achievement %s\n", name);
  return 0;
}

void AchievementQueue_Step() {
  AchievementQueue& q = g_AchievementQueue;
  // With an empty queue nothing advances, so a running pause stands still until an entry is added.
  if (!q.available || q.pHead == nullptr) return;
  Achievement_Lock().Lock();
  switch (q.state) {
    case 0: {
      AchievementEntry* entry = q.pHead;
      q.pCurrent = entry;
      // Set before the post is made, so a state stored during the call is not overwritten
      // afterwards.
      q.state = 1;
      if (entry->kind == 1) {
        Achievement_PostScore(entry->kind, entry->pName, entry->value);
      } else if (entry->kind == 2 || entry->kind == 3) {
        float percent = 0.0f;
        // For kinds 2 and 3 the value field carries the bits of a float, so they are copied and
        // not converted: 0x42C80000 becomes 100.0.
        std::memcpy(&percent, &entry->value, sizeof percent);
        Achievement_Post(entry->kind, entry->pName, percent);
      } else {
        AchievementQueue_Remove(entry);
        q.wait = kRetrySteps;
        q.state = 4;
      }
      break;
    }
    case 1:
      // The service moves the state on when it answers.
      break;
    case 2:
      if (q.pCurrent != nullptr) AchievementQueue_Remove(q.pCurrent);
      q.state = 0;
      break;
    case 3:
      q.wait = kRetrySteps;
      q.state = 4;
      // Tried again later, behind everything queued since.
      if (q.pCurrent != nullptr) {
        // Must come before the append, which overwrites both links of the entry and would
        // otherwise break the chain around it.
        AchievementQueue_Unlink(q.pCurrent);
        AchievementQueue_Append(q.pCurrent);
        AchievementCache_Save();
      }
      q.pCurrent = nullptr;
      break;
    default:
      // A wait of 600 takes 600 calls to count down; the next call returns to state 0, and the one
      // after that posts.
      if (q.wait > 0) {
        q.wait--;
      } else {
        q.state = 0;
      }
      break;
  }
  Achievement_Lock().Unlock();
}
