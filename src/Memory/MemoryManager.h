// The one allocator of the runner's own code. Every block carries a 16-byte
// header in front of the caller's pointer, so any part of the runner can ask the
// size of a block it was handed and tell its own blocks from foreign pointers.
// Texts handed from one part of the runner to another are such blocks; the
// receiver frees them with MemoryManager::Free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

struct MemoryBlockHeader {
  uint32_t size;    // bytes the caller asked for; bit 31 reserved
  uint32_t guard1;  // MemoryManager::kGuard1
  uint32_t guard2;  // MemoryManager::kGuard2
  uint32_t zero;
};
static_assert(sizeof(MemoryBlockHeader) == 16, "block header is four words");

// The memory manager's state at one moment: the live blocks and bytes, and
// where the order of allocations stood.
struct MemoryMark {
  uint32_t blocks = 0;
  uint32_t bytes = 0;
  uint32_t serial = 0;
};
// Called once per block: where it was made and its size. The registry is
// locked meanwhile: a visitor allocates and frees nothing of this manager.
using MemoryBlockVisitor = void (*)(const char* file, int line, uint32_t size, void* context);

// What a new block holds: zero bytes, or whatever the heap left there (for a
// block its maker fills whole before anyone reads it).
enum class MemoryFill : bool { Uninitialised = false, Zero = true };

class MemoryManager {
 public:
  static constexpr uint32_t kGuard1 = 0xDEADC0DEu;
  static constexpr uint32_t kGuard2 = 0xBAADB00Bu;

  // Size 0 gives null and changes nothing. fill says whether the block is
  // zeroed.
  static void* Alloc(uint32_t size, const char* file, int line, MemoryFill fill);
  // Grow only: a request not larger than the block returns the block itself;
  // a larger one moves the contents into a new zero-filled block.
  static void* ReAlloc(void* p, uint32_t size, const char* file, int line);
  // ReAlloc of the block held in *pp; the result is stored back and returned.
  template <typename T>
  static T* Resize(T** pp, uint32_t size, const char* file, int line) {
    *pp = static_cast<T*>(ReAlloc(*pp, size, file, line));
    return *pp;
  }
  // Bytes of count elements of T. A negative count, or one no block can hold,
  // gives a size Alloc refuses with a stop rather than a short block.
  template <typename T>
  static uint32_t ArrayBytes(int32_t count) {
    const uint64_t bytes = uint64_t(int64_t(count)) * sizeof(T);
    return (count < 0 || bytes > 0x7FFFFFFFu) ? 0xFFFFFFFFu : uint32_t(bytes);
  }
  // Regrows the array of oldCount elements held in *pp to count (> 0)
  // elements: new elements are zero; a shrink keeps the block and zeroes the
  // dropped elements in place.
  template <typename T>
  static T* ResizeArray(T** pp, int32_t oldCount, int32_t count, const char* file, int line) {
    Resize(pp, ArrayBytes<T>(count), file, line);
    if (count < oldCount) {
      std::memset(static_cast<void*>(*pp + count), 0, size_t(oldCount - count) * sizeof(T));
    }
    return *pp;
  }
  // Null: nothing. Own block: released. Aligned piece: nothing. Anything
  // else goes to the C runtime's free.
  static void Free(void* p);
  static uint32_t GetSize(const void* p);
  static int IsAllocated(const void* p);
  // Writes the bytes in use to the debug console (defined beside the console,
  // in Files/Base/Console.cpp: the memory manager sits below it).
  static void DumpMemory();
  static void Tick();

  // Running totals (diagnostics only).
  static uint32_t BytesInUse();
  static uint32_t BlocksInUse();
  static uint32_t Frames();

  // The live totals now, to compare with later (start-up against teardown).
  static MemoryMark Mark();
  // Visits every block made after the mark and still live (visit may be
  // null); gives their number.
  static uint32_t ListSince(const MemoryMark& mark, MemoryBlockVisitor visit, void* context);
};

// Frees a block of this manager (the deleter of MemoryBlock).
struct MemoryManagerFree {
  void operator()(void* p) const { MemoryManager::Free(p); }
};
// One block of this manager owned by one scope or one object, freed when the
// holder goes: MemoryBlock<char[]> text(MemoryManager_StrDup(name, __FILE__,
// __LINE__)); get() lends the pointer, release() hands the block on.
template <typename T>
using MemoryBlock = std::unique_ptr<T, MemoryManagerFree>;

// Copies a NUL-terminated text into a new block (null gives null).
char* MemoryManager_StrDup(const char* text, const char* file, int line);
// Copies the first length characters of text (which holds at least that many;
// it may be null when length is 0) into a new block of length + 1 bytes,
// NUL-terminated.
char* MemoryManager_StrNDup(const char* text, size_t length, const char* file, int line);

// Services for the value operations. OwnSize: the recorded size of p when p is one of its blocks, else
// 0 (a safe GetSize for texts of unknown origin); a block asked about lately
// is answered without a lock, so a text appended to again and again pays the
// registry's lookup once. Grow: the block of p made
// at least size bytes, its contents kept and the new bytes zero, in place
// when the heap allows (unlike ReAlloc, which always moves a growing block);
// p may be null.
uint32_t MemoryManager_OwnSize(const void* p);
void* MemoryManager_Grow(void* p, uint32_t size, const char* file, int line);

// The pages of the C heap's new growth that an allocation at block makes
// present at once, the heap's break being brk: [from, to), empty when from is
// not below to. presentTo and lastBreak carry what the earlier calls did (0 at
// first). A block at or above the break is not in the heap (a mapping of its
// own); a break that went down gave its pages back, so they count as new
// again; at most 1 MiB is made present at a time.
struct HeapPages {
  uintptr_t from;
  uintptr_t to;
};
HeapPages MemoryManager_HeapPagesAhead(uintptr_t block, uintptr_t brk, uintptr_t* presentTo, uintptr_t* lastBreak);
