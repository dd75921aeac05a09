/*
 * Serves memory from the C heap with a header in front of each block, and keeps a map of the live
 * blocks by user address. Alloc enters a block and Free takes it out, both under one lock, while
 * atomic counters follow the totals. Free, ReAlloc and IsAllocated ask Classify whether a pointer
 * is a block, a piece inside one, or foreign. A failed allocation ends the process through Stop,
 * so a nonzero request does not return null.
 */
#include "Platform/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "Files/Base/Console.h"

namespace {

std::atomic<uint32_t> g_BytesInUse{0};
std::atomic<uint32_t> g_BlocksInUse{0};
std::atomic<uint32_t> g_Frames{0};

// Live blocks by user address. The header in front of a pointer is read only
// once the pointer is known to lie inside one of these blocks, so a foreign
// pointer is never read in front of.
struct BlockRegistry {
  std::mutex lock;
  std::map<uintptr_t, uint32_t> blocks;  // user address -> size
};

BlockRegistry& Registry() {
  static BlockRegistry* registry = new BlockRegistry;  // lives to process exit
  return *registry;
}

enum class Kind { None, Block, Piece };

// Classifies p: one of our blocks, an aligned piece inside one, or neither.
Kind Classify(const void* p) {
  if (p == nullptr) return Kind::None;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
  BlockRegistry& reg = Registry();
  std::lock_guard<std::mutex> guard(reg.lock);
  auto it = reg.blocks.upper_bound(addr);
  if (it == reg.blocks.begin()) return Kind::None;
  --it;
  const uintptr_t base = it->first;
  if (base == addr) return Kind::Block;
  // An aligned piece: the word in front of it (inside the block) holds bit 31
  // and the distance from the block's start, below 8192.
  const uintptr_t dist = addr - base;
  if (dist < 4 || dist >= 8192 || dist > it->second) return Kind::None;
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const void*>(addr - 4), sizeof word);
  // With a block at 0x1000 of 256 bytes, p = 0x1040 gives dist 64, and it is a piece only if the
  // word at 0x103C reads 0x80000040.
  if ((word & 0x80000000u) && (word & 0x7FFFFFFFu) == dist) return Kind::Piece;
  return Kind::None;
}

void Stop(const char* why) {
  std::fprintf(stderr, "Tessarine: memory manager: %s\n", why);
  std::abort();
}

}  // namespace

void* MemoryManager::Alloc(uint32_t size, const char*, int, bool clear) {
  if (size == 0) return nullptr;
  // Sizes stay within 31 bits, because GetSize masks bit 31 away.
  if (size > 0x7FFFFFFFu) Stop("block too large");
  auto* header = static_cast<MemoryBlockHeader*>(
      clear ? std::calloc(1, size_t(size) + sizeof(MemoryBlockHeader))
            : std::malloc(size_t(size) + sizeof(MemoryBlockHeader)));
  if (header == nullptr) Stop("out of memory");
  header->size = size;
  header->guard1 = kGuard1;
  header->guard2 = kGuard2;
  header->zero = 0;
  void* user = header + 1;
  {
    BlockRegistry& reg = Registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    reg.blocks.emplace(reinterpret_cast<uintptr_t>(user), size);
  }
  g_BytesInUse += size;
  g_BlocksInUse += 1;
  return user;
}

void MemoryManager::Free(void* p) {
  if (p == nullptr) return;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
  {
    BlockRegistry& reg = Registry();
    std::lock_guard<std::mutex> guard(reg.lock);
    auto it = reg.blocks.find(addr);
    if (it != reg.blocks.end()) {
      g_BytesInUse -= it->second;
      g_BlocksInUse -= 1;
      // Erased before the heap gets the memory back, all under the lock: otherwise another thread
      // could be given the same address while the old entry still stood, and its emplace would do
      // nothing.
      reg.blocks.erase(it);
      std::free(static_cast<MemoryBlockHeader*>(p) - 1);
      return;
    }
  }
  // Runs after the lock above is released, since Classify takes the same non-recursive mutex. A
  // piece goes when its enclosing block is freed, so nothing is done for it here.
  if (Classify(p) == Kind::Piece) return;
  std::free(p);
}

void* MemoryManager::ReAlloc(void* p, uint32_t size, const char* file, int line) {
  if (p == nullptr) return Alloc(size, file, line, true);
  switch (Classify(p)) {
    case Kind::Piece:
      return p;
    case Kind::None:
      Stop("ReAlloc of a block the memory manager does not own");
      return nullptr;
    case Kind::Block:
      break;
  }
  const uint32_t old = GetSize(p);
  // Shrinking, even to 0, keeps the block and its recorded size.
  if (size <= old) return p;
  // Cleared, so that growing 16 bytes to 40 leaves bytes 16 to 39 zero.
  void* grown = Alloc(size, file, line, true);
  std::memcpy(grown, p, old);
  Free(p);
  return grown;
}

uint32_t MemoryManager::GetSize(const void* p) {
  if (p == nullptr) return 0;
  return (static_cast<const MemoryBlockHeader*>(p) - 1)->size & 0x7FFFFFFFu;
}

int MemoryManager::IsAllocated(const void* p) {
  return Classify(p) != Kind::None ? 1 : 0;
}

void MemoryManager::DumpMemory() {
  const uint32_t bytes = g_BytesInUse.load();
  DebugConsole->Output("Total memory used = %d(0x%08lx) bytes\n", int(bytes), (unsigned long)bytes);
}

void MemoryManager::Tick() { g_Frames += 1; }
uint32_t MemoryManager::BytesInUse() { return g_BytesInUse.load(); }
uint32_t MemoryManager::BlocksInUse() { return g_BlocksInUse.load(); }
uint32_t MemoryManager::Frames() { return g_Frames.load(); }

char* MemoryManager_StrDup(const char* text, const char* file, int line) {
  if (text == nullptr) return nullptr;
  const size_t len = std::strlen(text);
  // Not cleared, as the copy fills every byte. An empty text still gets a block of 1 byte for its
  // NUL.
  char* copy = static_cast<char*>(MemoryManager::Alloc(uint32_t(len + 1), file, line, false));
  std::memcpy(copy, text, len + 1);
  return copy;
}
