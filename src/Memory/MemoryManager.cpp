#include "Memory/MemoryManager.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace {

std::atomic<uint32_t> g_Frames{0};

// In front of every block's header lies its tag: where it was made and its
// place in the order of allocations, so that the blocks made after a mark and
// still live can be named. 16 bytes keep the user pointer on its alignment.
struct BlockTag {
  const char* file;
  int32_t line;
  uint32_t serial;
};
static_assert(sizeof(BlockTag) == 16, "a block's tag is 16 bytes");
std::atomic<uint32_t> g_Serial{0};

inline BlockTag* TagOf(uintptr_t user) {
  return reinterpret_cast<BlockTag*>(reinterpret_cast<MemoryBlockHeader*>(user) - 1) - 1;
}
constexpr size_t kFront = sizeof(BlockTag) + sizeof(MemoryBlockHeader);

// Live blocks by user address, so that the header in front of a pointer is
// read only once the pointer is known to be one of ours (a foreign pointer is
// never read in front of). The addresses are spread over shards by hash; each
// shard is an open-addressing set under its own small lock and keeps the
// totals of its blocks, so an allocation touches one shard and nothing else.
constexpr int kShardBits = 6;
constexpr int kShards = 1 << kShardBits;
constexpr uint32_t kFirstCapacity = 256;  // slots of a shard's first table

// The C heap gives blocks aligned for any type, so user pointers (16 bytes
// past a heap block) lie on 16-byte boundaries: the bases an aligned piece
// may belong to are found by probing those boundaries.
constexpr uintptr_t kUserAlign = 16;
static_assert(alignof(std::max_align_t) >= kUserAlign, "heap blocks are 16-byte aligned");
constexpr uintptr_t kPieceReach = 8192;  // an aligned piece lies less than this past its block

struct alignas(64) Shard {
  std::atomic<bool> busy;
  uintptr_t* slots;  // 0 marks a free slot; capacity is mask + 1
  uint32_t mask;
  uint32_t count;
  uint64_t bytes;   // sizes of this shard's live blocks
  uint64_t blocks;
};
// Zero-initialised before any code runs and never destroyed, so blocks may be
// allocated and freed from static constructors and destructors.
Shard g_Shards[kShards];

inline uint64_t Mix(uintptr_t addr) { return uint64_t(addr >> 4) * 0x9E3779B97F4A7C15ull; }
inline Shard& ShardOf(uint64_t hash) { return g_Shards[hash >> (64 - kShardBits)]; }
inline uint32_t HomeOf(uint64_t hash, uint32_t mask) { return uint32_t(hash >> 20) & mask; }

class ShardLock {
 public:
  explicit ShardLock(Shard& shard) : m_shard(shard) {
    int spins = 0;
    while (m_shard.busy.exchange(true, std::memory_order_acquire)) {
      while (m_shard.busy.load(std::memory_order_relaxed)) {
        if (++spins > 64) std::this_thread::yield();
      }
    }
  }
  ~ShardLock() { m_shard.busy.store(false, std::memory_order_release); }
  ShardLock(const ShardLock&) = delete;
  ShardLock& operator=(const ShardLock&) = delete;

 private:
  Shard& m_shard;
};

void Stop(const char* why) {
  std::fprintf(stderr, "Tessarine: memory manager: %s\n", why);
  std::abort();
}

// The slot holding addr, or the free slot where a probe for it ends.
inline uint32_t Probe(const Shard& shard, uintptr_t addr, uint64_t hash) {
  uint32_t i = HomeOf(hash, shard.mask);
  while (shard.slots[i] != 0 && shard.slots[i] != addr) i = (i + 1) & shard.mask;
  return i;
}

inline bool Contains(const Shard& shard, uintptr_t addr, uint64_t hash) {
  return shard.slots != nullptr && shard.slots[Probe(shard, addr, hash)] == addr;
}

void Grow(Shard& shard) {
  const uint32_t capacity = shard.slots == nullptr ? kFirstCapacity : (shard.mask + 1) * 2;
  auto* slots = static_cast<uintptr_t*>(std::calloc(capacity, sizeof(uintptr_t)));
  if (slots == nullptr) Stop("out of memory");
  uintptr_t* const old = shard.slots;
  const uint32_t oldCapacity = old != nullptr ? shard.mask + 1 : 0;
  shard.slots = slots;
  shard.mask = capacity - 1;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (old[i] != 0) shard.slots[Probe(shard, old[i], Mix(old[i]))] = old[i];
  }
  std::free(old);
}

void Insert(Shard& shard, uintptr_t addr, uint64_t hash) {
  // At most half full, so probes stay short.
  if (shard.slots == nullptr || (shard.count + 1) * 2 > shard.mask + 1) Grow(shard);
  shard.slots[Probe(shard, addr, hash)] = addr;
  ++shard.count;
}

// Removes addr; false when it is not there. The entries after it in its run
// move back so that every probe still finds them.
bool Erase(Shard& shard, uintptr_t addr, uint64_t hash) {
  if (shard.slots == nullptr) return false;
  uint32_t hole = Probe(shard, addr, hash);
  if (shard.slots[hole] != addr) return false;
  for (uint32_t j = (hole + 1) & shard.mask; shard.slots[j] != 0; j = (j + 1) & shard.mask) {
    const uint32_t home = HomeOf(Mix(shard.slots[j]), shard.mask);
    // The entry may fill the hole when its home does not lie in (hole, j].
    if (((j - home) & shard.mask) >= ((j - hole) & shard.mask)) {
      shard.slots[hole] = shard.slots[j];
      hole = j;
    }
  }
  shard.slots[hole] = 0;
  --shard.count;
  return true;
}

// Blocks that MemoryManager_OwnSize lately found in the registry, one per
// slot by address hash, so that asking again about a block in use needs no
// lock. An address enters only while its shard is locked and the block is
// live; Free and MemoryManager_Grow take it out under the same lock before
// the block goes back to the heap, so every address held here is a live block.
constexpr int kKnownBits = 6;
std::atomic<uintptr_t> g_Known[1 << kKnownBits];
inline std::atomic<uintptr_t>& KnownSlot(uint64_t hash) {
  return g_Known[(hash >> (64 - kShardBits - kKnownBits)) & ((1u << kKnownBits) - 1)];
}
// Called with the block's shard locked.
inline void Forget(uintptr_t addr, uint64_t hash) {
  std::atomic<uintptr_t>& slot = KnownSlot(hash);
  if (slot.load(std::memory_order_relaxed) == addr) slot.store(0, std::memory_order_relaxed);
}

inline uint32_t HeaderSize(uintptr_t user) {
  return (reinterpret_cast<const MemoryBlockHeader*>(user) - 1)->size & 0x7FFFFFFFu;
}

bool IsBlock(uintptr_t addr) {
  const uint64_t hash = Mix(addr);
  Shard& shard = ShardOf(hash);
  ShardLock lock(shard);
  return Contains(shard, addr, hash);
}

// An aligned piece: the word in front of addr (inside a live block whose user
// pointer lies less than 8192 bytes before it) holds bit 31 and the distance.
// Only the nearest block below addr can hold it, since blocks never overlap.
bool IsPiece(uintptr_t addr) {
  const uintptr_t lowest = addr > kPieceReach ? addr - (kPieceReach - 1) : 1;
  for (uintptr_t base = (addr - 1) & ~(kUserAlign - 1); base >= lowest && base != 0; base -= kUserAlign) {
    const uint64_t hash = Mix(base);
    Shard& shard = ShardOf(hash);
    ShardLock lock(shard);
    if (!Contains(shard, base, hash)) continue;
    const uintptr_t distance = addr - base;
    if (distance < 4 || distance > HeaderSize(base)) return false;
    uint32_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(addr - 4), sizeof word);
    return (word & 0x80000000u) != 0 && (word & 0x7FFFFFFFu) == distance;
  }
  return false;
}

// A new page of the C heap costs a fault on its first touch, and under a
// virtual machine a fault costs microseconds: a grid of a thousand rows paid
// more for its pages than for its writes. When the heap's break has moved,
// the pages between the new block and the break are made present in one
// call, ahead of the blocks that will take them.
void MakeHeapPresent(const void* block) {
  static std::atomic<uintptr_t> lastSeen{0};
  static std::atomic<bool> busy{false};
  static uintptr_t presentTo = 0;
  static uintptr_t lastBreak = 0;
  const uintptr_t brk = reinterpret_cast<uintptr_t>(sbrk(0));
  // (A block at or above the break is a mapping of its own: the heap's
  // growth waits for the next block in the heap.)
  if (brk == lastSeen.load(std::memory_order_relaxed) || reinterpret_cast<uintptr_t>(block) >= brk ||
      busy.exchange(true, std::memory_order_acquire)) {
    return;
  }
  const HeapPages pages = MemoryManager_HeapPagesAhead(reinterpret_cast<uintptr_t>(block), brk, &presentTo, &lastBreak);
  lastSeen.store(brk, std::memory_order_relaxed);
  busy.store(false, std::memory_order_release);
  // Only a kernel without the call refuses it; the pages then come one by one.
  if (pages.from < pages.to) madvise(reinterpret_cast<void*>(pages.from), pages.to - pages.from, MADV_POPULATE_WRITE);
}

enum class Kind { None, Block, Piece };

// Classifies p: one of our blocks, an aligned piece inside one, or neither.
Kind Classify(const void* p) {
  if (p == nullptr) return Kind::None;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
  if (IsBlock(addr)) return Kind::Block;
  return IsPiece(addr) ? Kind::Piece : Kind::None;
}

}  // namespace

void* MemoryManager::Alloc(uint32_t size, const char* file, int line, MemoryFill fill) {
  if (size == 0) return nullptr;
  if (size > 0x7FFFFFFFu) Stop("block too large");
  auto* tag = static_cast<BlockTag*>(fill == MemoryFill::Zero ? std::calloc(1, size_t(size) + kFront)
                                                              : std::malloc(size_t(size) + kFront));
  if (tag == nullptr) Stop("out of memory");
  MakeHeapPresent(tag);
  tag->file = file;
  tag->line = line;
  tag->serial = g_Serial.fetch_add(1, std::memory_order_relaxed);
  auto* header = reinterpret_cast<MemoryBlockHeader*>(tag + 1);
  header->size = size;
  header->guard1 = kGuard1;
  header->guard2 = kGuard2;
  header->zero = 0;
  void* user = header + 1;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(user);
  const uint64_t hash = Mix(addr);
  Shard& shard = ShardOf(hash);
  ShardLock lock(shard);
  Insert(shard, addr, hash);
  shard.bytes += size;
  shard.blocks += 1;
  return user;
}

void MemoryManager::Free(void* p) {
  if (p == nullptr) return;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
  const uint64_t hash = Mix(addr);
  Shard& shard = ShardOf(hash);
  bool own;
  {
    ShardLock lock(shard);
    own = Erase(shard, addr, hash);
    if (own) {
      Forget(addr, hash);
      shard.bytes -= HeaderSize(addr);
      shard.blocks -= 1;
    }
  }
  if (own) {
    std::free(TagOf(addr));
    return;
  }
  if (IsPiece(addr)) return;
  std::free(p);
}

void* MemoryManager::ReAlloc(void* p, uint32_t size, const char* file, int line) {
  if (p == nullptr) return Alloc(size, file, line, MemoryFill::Zero);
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
  if (size <= old) return p;
  void* grown = Alloc(size, file, line, MemoryFill::Zero);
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

void MemoryManager::Tick() { g_Frames += 1; }

uint32_t MemoryManager::BytesInUse() {
  uint64_t total = 0;
  for (Shard& shard : g_Shards) {
    ShardLock lock(shard);
    total += shard.bytes;
  }
  return uint32_t(total);
}

uint32_t MemoryManager::BlocksInUse() {
  uint64_t total = 0;
  for (Shard& shard : g_Shards) {
    ShardLock lock(shard);
    total += shard.blocks;
  }
  return uint32_t(total);
}

uint32_t MemoryManager::Frames() { return g_Frames.load(); }

MemoryMark MemoryManager::Mark() {
  MemoryMark mark;
  mark.serial = g_Serial.load();
  mark.blocks = BlocksInUse();
  mark.bytes = BytesInUse();
  return mark;
}

uint32_t MemoryManager::ListSince(const MemoryMark& mark, MemoryBlockVisitor visit, void* context) {
  uint32_t found = 0;
  for (Shard& shard : g_Shards) {
    ShardLock lock(shard);
    if (shard.slots == nullptr) continue;
    for (uint32_t i = 0; i <= shard.mask; ++i) {
      const uintptr_t user = shard.slots[i];
      if (user == 0) continue;
      const BlockTag* tag = TagOf(user);
      // Serials count on from the mark, wrapping after 2^32 allocations.
      if (tag->serial - mark.serial >= g_Serial.load() - mark.serial) continue;
      ++found;
      if (visit != nullptr) visit(tag->file, tag->line, HeaderSize(user), context);
    }
  }
  return found;
}

char* MemoryManager_StrDup(const char* text, const char* file, int line) {
  if (text == nullptr) return nullptr;
  const size_t len = std::strlen(text);
  char* copy = static_cast<char*>(MemoryManager::Alloc(uint32_t(len + 1), file, line, MemoryFill::Uninitialised));
  std::memcpy(copy, text, len + 1);
  return copy;
}

char* MemoryManager_StrNDup(const char* text, size_t length, const char* file, int line) {
  char* copy = static_cast<char*>(MemoryManager::Alloc(uint32_t(length) + 1, file, line, MemoryFill::Uninitialised));
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

namespace {
// OwnSize of a block not known yet: the registry's answer, remembered.
__attribute__((noinline)) uint32_t LookUpOwnSize(uintptr_t addr, uint64_t hash) {
  Shard& shard = ShardOf(hash);
  ShardLock lock(shard);
  if (!Contains(shard, addr, hash)) return 0;
  KnownSlot(hash).store(addr, std::memory_order_relaxed);
  return HeaderSize(addr);
}
}  // namespace

HeapPages MemoryManager_HeapPagesAhead(uintptr_t block, uintptr_t brk, uintptr_t* presentTo, uintptr_t* lastBreak) {
  constexpr uintptr_t kPage = 4096;
  constexpr uintptr_t kMostAtOnce = uintptr_t(1) << 20;
  if (brk < *lastBreak && brk < *presentTo) *presentTo = brk;
  *lastBreak = brk;
  const uintptr_t end = brk & ~(kPage - 1);
  if (block >= brk || end <= *presentTo) return HeapPages{0, 0};
  uintptr_t from = (block + kPage - 1) & ~(kPage - 1);
  if (from < *presentTo) from = *presentTo;
  *presentTo = end;
  if (from >= end) return HeapPages{0, 0};
  return HeapPages{from, end - from > kMostAtOnce ? from + kMostAtOnce : end};
}

uint32_t MemoryManager_OwnSize(const void* p) {
  if (p == nullptr) return 0;
  const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
  const uint64_t hash = Mix(addr);
  if (KnownSlot(hash).load(std::memory_order_relaxed) == addr) return HeaderSize(addr);
  return LookUpOwnSize(addr, hash);
}

void* MemoryManager_Grow(void* p, uint32_t size, const char* file, int line) {
  if (p == nullptr) return MemoryManager::Alloc(size, file, line, MemoryFill::Zero);
  const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
  if (!IsBlock(addr)) return MemoryManager::ReAlloc(p, size, file, line);
  const uint32_t old = MemoryManager::GetSize(p);
  if (size <= old) return p;
  if (size > 0x7FFFFFFFu) Stop("block too large");
  // The block leaves the registry while the heap moves it, and enters it
  // again under its new address.
  uint64_t hash = Mix(addr);
  {
    Shard& shard = ShardOf(hash);
    ShardLock lock(shard);
    Erase(shard, addr, hash);
    Forget(addr, hash);
    shard.bytes -= old;
    shard.blocks -= 1;
  }
  auto* tag = static_cast<BlockTag*>(std::realloc(TagOf(addr), size_t(size) + kFront));
  if (tag == nullptr) Stop("out of memory");
  MakeHeapPresent(tag);
  auto* header = reinterpret_cast<MemoryBlockHeader*>(tag + 1);
  header->size = size;
  auto* user = reinterpret_cast<uint8_t*>(header + 1);
  std::memset(user + old, 0, size - old);
  const uintptr_t moved = reinterpret_cast<uintptr_t>(user);
  hash = Mix(moved);
  Shard& shard = ShardOf(hash);
  ShardLock lock(shard);
  Insert(shard, moved, hash);
  shard.bytes += size;
  shard.blocks += 1;
  return user;
}
