#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ConsoleCapture_fixture.h"
#include "MemoryCheck_fixture.h"
#include "Files/Base/Console.h"
#include "Memory/MemoryManager.h"

namespace {

std::string& g_Host = console_capture::ConsoleText();

TEST(MemoryManager, ZeroSizeAndNull) {
  const uint32_t bytes = MemoryManager::BytesInUse(), blocks = MemoryManager::BlocksInUse();
  EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, MemoryFill::Zero), nullptr);
  MemoryManager::Free(nullptr);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  EXPECT_EQ(MemoryManager::GetSize(nullptr), 0u);
  EXPECT_EQ(MemoryManager::IsAllocated(nullptr), 0);
}

TEST(MemoryManager, HeaderTotalsAndClear) {
  const uint32_t bytes = MemoryManager::BytesInUse(), blocks = MemoryManager::BlocksInUse();
  auto* p = static_cast<unsigned char*>(MemoryManager::Alloc(40, __FILE__, __LINE__, MemoryFill::Zero));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(MemoryManager::GetSize(p), 40u);
  EXPECT_EQ(MemoryManager::IsAllocated(p), 1);
  const auto* header = reinterpret_cast<const MemoryBlockHeader*>(p) - 1;
  EXPECT_EQ(header->guard1, 0xDEADC0DEu);
  EXPECT_EQ(header->guard2, 0xBAADB00Bu);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 40);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);
  MemoryManager::Free(p);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// A counted copy takes exactly length characters, stops at none of them and
// always ends in one terminator; a null text is fine for length 0.
TEST(MemoryManager, StrNDupCopiesExactlyLengthCharacters) {
  char* const empty = MemoryManager_StrNDup(nullptr, 0, __FILE__, __LINE__);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(MemoryManager::GetSize(empty), 1u);
  EXPECT_EQ(empty[0], '\0');
  MemoryManager::Free(empty);

  const char source[] = {'a', 'b', '\0', 'c', 'd'};
  char* const part = MemoryManager_StrNDup(source, 4, __FILE__, __LINE__);
  EXPECT_EQ(MemoryManager::GetSize(part), 5u);
  EXPECT_EQ(std::memcmp(part, "ab\0c\0", 5), 0);
  MemoryManager::Free(part);
}

TEST(MemoryManager, ReAllocGrowsOnly) {
  auto* p = static_cast<char*>(MemoryManager::Alloc(8, __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(p, "abcdefg", 8);
  EXPECT_EQ(MemoryManager::ReAlloc(p, 4, __FILE__, __LINE__), p);
  EXPECT_EQ(MemoryManager::ReAlloc(p, 0, __FILE__, __LINE__), p);
  EXPECT_EQ(MemoryManager::IsAllocated(p), 1);
  EXPECT_STREQ(p, "abcdefg");

  const uint32_t bytes = MemoryManager::BytesInUse();
  auto* q = static_cast<char*>(MemoryManager::ReAlloc(p, 32, __FILE__, __LINE__));
  EXPECT_NE(q, p);
  EXPECT_STREQ(q, "abcdefg");
  for (int i = 8; i < 32; ++i) EXPECT_EQ(q[i], 0);
  EXPECT_EQ(MemoryManager::GetSize(q), 32u);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 24);

  char* same = q;
  EXPECT_EQ(MemoryManager::Resize(&same, 16, __FILE__, __LINE__), q);
  EXPECT_EQ(same, q);
  MemoryManager::Free(q);

  auto* fresh = static_cast<unsigned char*>(MemoryManager::ReAlloc(nullptr, 12, __FILE__, __LINE__));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(fresh[i], 0);
  MemoryManager::Free(fresh);
}

TEST(MemoryManager, ForeignPointersAndAlignedPieces) {
  void* foreign = std::malloc(64);
  EXPECT_EQ(MemoryManager::IsAllocated(foreign), 0);
  MemoryManager::Free(foreign);  // released through free; leak checker would tell otherwise

  // An aligned piece: the word before it carries bit 31 and the distance.
  auto* block = static_cast<unsigned char*>(MemoryManager::Alloc(256, __FILE__, __LINE__, MemoryFill::Zero));
  const uint32_t distance = 64;
  const uint32_t mark = 0x80000000u | distance;
  std::memcpy(block + distance - 4, &mark, 4);
  unsigned char* piece = block + distance;
  EXPECT_EQ(MemoryManager::IsAllocated(piece), 1);
  EXPECT_EQ(MemoryManager::ReAlloc(piece, 1000, __FILE__, __LINE__), piece);
  MemoryManager::Free(piece);  // ignored
  EXPECT_EQ(MemoryManager::IsAllocated(block), 1);
  EXPECT_EQ(MemoryManager::IsAllocated(block + 32), 0);  // inside, but unmarked
  MemoryManager::Free(block);
}

// OwnSize answers a block asked about before without the registry; a block
// freed or moved by Grow must not be answered for any more, even when the
// heap hands its address out again (as the inside of a foreign block here).
// A stale answer reads the header of freed memory, which ASan reports.
TEST(MemoryManager, OwnSizeForgetsFreedAndMovedBlocks) {
  void* foreign = std::malloc(64);
  EXPECT_EQ(MemoryManager_OwnSize(foreign), 0u);
  EXPECT_EQ(MemoryManager_OwnSize(foreign), 0u);
  std::free(foreign);

  void* p = MemoryManager::Alloc(40, __FILE__, __LINE__, MemoryFill::Uninitialised);
  EXPECT_EQ(MemoryManager_OwnSize(p), 40u);
  EXPECT_EQ(MemoryManager_OwnSize(p), 40u);
  MemoryManager::Free(p);
  // The same heap size as the block's: glibc gives the freed chunk back.
  auto* reused = static_cast<unsigned char*>(std::malloc(40 + 32));
  std::memset(reused, 0x11, 40 + 32);
  EXPECT_EQ(MemoryManager_OwnSize(p), 0u);
  std::free(reused);

  void* q = MemoryManager::Alloc(40, __FILE__, __LINE__, MemoryFill::Uninitialised);
  EXPECT_EQ(MemoryManager_OwnSize(q), 40u);
  void* grown = MemoryManager_Grow(q, 1u << 20, __FILE__, __LINE__);
  EXPECT_EQ(MemoryManager_OwnSize(grown), 1u << 20);
  if (grown != q) {
    EXPECT_EQ(MemoryManager_OwnSize(q), 0u);
  }
  MemoryManager::Free(grown);
}

// The pages of the heap's growth made present after an allocation: from
// the block (a page boundary on) up to the break, each page once; a break
// that went down and came up again makes its pages new again.
TEST(MemoryManager, HeapPagesAheadTakeEachNewPageOnce) {
  const uintptr_t base = 0x5000000;
  uintptr_t presentTo = 0, lastBreak = 0;
  struct Step {
    const char* what;
    uintptr_t block, brk, from, to;
  };
  const Step steps[] = {
      {"the first growth, from the block's next page", base + 16, base + 0x24000, base + 0x1000, base + 0x24000},
      {"the same break: nothing new", base + 0x4010, base + 0x24000, 0, 0},
      {"a growth: only its pages", base + 0x8010, base + 0x48000, base + 0x24000, base + 0x48000},
      {"a block above the break is a mapping of its own", base + 0x900000, base + 0x6c000, 0, 0},
      {"after it, the growth it passed over", base + 0x47000, base + 0x6c000, base + 0x48000, base + 0x6c000},
      {"the break went down", base + 0x10, base + 0x30000, 0, 0},
      {"and up again: the pages above it are new", base + 0x2f010, base + 0x50000, base + 0x30000,
       base + 0x50000},
      {"at most 1 MiB at once", base + 0x50010, base + 0x400000, base + 0x51000, base + 0x151000},
      {"the rest is not made present later", base + 0x60010, base + 0x400000, 0, 0},
  };
  for (const Step& s : steps) {
    const HeapPages pages = MemoryManager_HeapPagesAhead(s.block, s.brk, &presentTo, &lastBreak);
    const bool empty = pages.from >= pages.to;
    if (s.from == 0) {
      EXPECT_TRUE(empty) << s.what;
    } else {
      EXPECT_EQ(pages.from, s.from) << s.what;
      EXPECT_EQ(pages.to, s.to) << s.what;
    }
  }
  // A real allocation past the break's growth keeps its contents and zeroes.
  auto* big = static_cast<unsigned char*>(MemoryManager::Alloc(1u << 18, __FILE__, __LINE__, MemoryFill::Zero));
  for (uint32_t i = 0; i < (1u << 18); i += 4096) ASSERT_EQ(big[i], 0) << i;
  MemoryManager::Free(big);
}

TEST(MemoryManagerDeathTest, ReAllocOfForeignPointerStops) {
  void* foreign = std::malloc(8);
  EXPECT_DEATH(MemoryManager::ReAlloc(foreign, 64, __FILE__, __LINE__), "");
  std::free(foreign);
}

TEST(MemoryManager, DumpMemoryPrintsDecimalAndHex) {
  // Only the two blocks of this test may be live for the exact total.
  const uint32_t before = MemoryManager::BytesInUse();
  void* a = MemoryManager::Alloc(100, __FILE__, __LINE__, MemoryFill::Uninitialised);
  void* b = MemoryManager::Alloc(28, __FILE__, __LINE__, MemoryFill::Uninitialised);
  console_capture::CaptureConsole();
  MemoryManager::DumpMemory();
  console_capture::ReleaseConsole();
  if (before == 0) {
    EXPECT_EQ(g_Host, "Total memory used = 128(0x00000080) bytes\n");
  }
  char expected[80];
  std::snprintf(expected, sizeof expected, "Total memory used = %u(0x%08x) bytes\n", before + 128, before + 128);
  EXPECT_EQ(g_Host, expected);
  MemoryManager::Free(a);
  MemoryManager::Free(b);
}

}  // namespace

// The teardown check sees a block that was never freed, by where it was made,
// and nothing once it is freed; blocks made before the mark are not its
// business.
TEST(MemoryManager, TheTeardownCheckNamesALeakedBlockByFileAndLine) {
  void* before = MemoryManager::Alloc(8, __FILE__, __LINE__, MemoryFill::Uninitialised);
  const MemoryMark mark = MemoryManager::Mark();
  EXPECT_EQ(memory_check::BlocksLeftSince(mark), "");
  const int line = __LINE__ + 1;
  void* leaked = MemoryManager::Alloc(24, __FILE__, line, MemoryFill::Zero);
  void* grown = MemoryManager_Grow(MemoryManager::Alloc(4, "grown.cpp", 7, MemoryFill::Zero), 64, "grown.cpp", 8);
  const std::string left = memory_check::BlocksLeftSince(mark);
  EXPECT_NE(left.find(std::string(__FILE__) + ":" + std::to_string(line) + " (24 bytes)\n"), std::string::npos) << left;
  EXPECT_NE(left.find("grown.cpp:7 (64 bytes)\n"), std::string::npos) << left;
  EXPECT_EQ(MemoryManager::Mark().blocks, mark.blocks + 2);
  MemoryManager::Free(leaked);
  MemoryManager::Free(grown);
  EXPECT_EQ(memory_check::BlocksLeftSince(mark), "");
  MemoryManager::Free(before);
}
