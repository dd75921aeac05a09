// The queue of achievement and score posts waiting for the achievement
// service, kept across runs in the cache file "playerachievementcache.dat" of
// the local folder: records of a kind (32-bit little-endian), a NUL-terminated
// name and a value (32-bit little-endian), oldest first, no header. This
// platform has no achievement service, so its available flag stays 0: the
// queue is read at start, kept and written back, and nothing is posted.
#pragma once

#include <cstddef>
#include <cstdint>

struct AchievementEntry {
  AchievementEntry* pNext;
  AchievementEntry* pPrev;
  int32_t kind;   // 1 score, 2 and 3 achievement
  char* pName;    // in the same block, after the fixed fields
  int32_t value;  // the score, or the bits of a float per cent
};

struct AchievementQueue {
  AchievementEntry* pHead;
  AchievementEntry* pTail;
  bool available;  // raised by a platform's achievement service
  bool changed;    // since the cache file was last written
  int32_t count;
  int32_t state;   // posting state 0 idle, 1 posted, 2 delivered, 3 failed, 4 waiting
  AchievementEntry* pCurrent;
  int32_t wait;    // steps left before the next attempt
};
extern AchievementQueue g_AchievementQueue;

// More than this many queued entries refuse a further one.
constexpr int32_t kAchievementQueueLimit = 2048;

// The platform's user name and the cache file's name.
const char* Achievement_UserName();
void AchievementCache_FileName(char* dest, size_t destSize);

// Appends an entry with a copy of the name and rewrites the cache file;
// nothing when the queue is full.
void AchievementQueue_Add(int32_t kind, const char* name, int32_t value);
// Unlinks and frees the entry and rewrites the cache file.
void AchievementQueue_Remove(AchievementEntry* entry);
// The bare list operations (no file write).
void AchievementQueue_Unlink(AchievementEntry* entry);
void AchievementQueue_Append(AchievementEntry* entry);
// Frees every entry (the file is left as it is).
void AchievementQueue_Clear();

// The cache file's image of the queue: a new memory-manager block that the
// caller frees, and its size in *size (an empty queue gives a 1-byte block of
// size 0).
uint8_t* AchievementCache_Write(int* size);
// Appends the records of a cache file's bytes to the queue; a last record cut
// short is dropped.
void AchievementCache_Read(const uint8_t* data, size_t size);
// Writes the queue to the cache file.
void AchievementCache_Save();
// Reads the cache file into the queue, only when the queue is empty.
void AchievementCache_Load();

// The platform's posting calls: they only say what they would post.
int Achievement_PostScore(int32_t kind, const char* name, int32_t value);
int Achievement_Post(int32_t kind, const char* name, float value);
// The posting state machine, once per game step.
void AchievementQueue_Step();
