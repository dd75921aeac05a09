#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Support/Support_String.h"
#include "Memory/MemoryManager.h"

namespace {

char* Dup(const char* text) { return MemoryManager_StrDup(text, __FILE__, __LINE__); }

TEST(SupportString, JoinSkipsEmptyAndNullParts) {
  const uint32_t blocks = MemoryManager::BlocksInUse();
  char* joined = Common_JoinStrings(nullptr, "", nullptr, "__newpath", "7", "", "", "", "", "", "");
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined, "__newpath7");
  EXPECT_EQ(MemoryManager::IsAllocated(joined), 1);
  MemoryManager::Free(joined);

  char* dest = Dup("keep");
  EXPECT_EQ(Common_JoinStrings(dest, "", nullptr, "", "", "", "", "", "", "", ""), nullptr);
  EXPECT_STREQ(dest, "keep");  // left as it was
  EXPECT_EQ(Common_JoinStrings(nullptr, nullptr, nullptr), nullptr);

  // Ten parts, each used.
  char* all = Common_JoinStrings(dest, "0", "1", "2", "3", "4", "5", "6", "7", "8", "9");
  EXPECT_STREQ(all, "0123456789");
  MemoryManager::Free(all);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(SupportString, JoinAppendsToDestination) {
  const uint32_t blocks = MemoryManager::BlocksInUse();
  char* text = Dup("ab");
  // Growing moves the block; its own text must survive as the first part.
  for (int i = 0; i < 20; ++i) text = Common_JoinStrings(text, text, "xyz");
  std::string expected = "ab";
  for (int i = 0; i < 20; ++i) expected += "xyz";
  EXPECT_EQ(std::string(text), expected);
  // A block already large enough is reused in place.
  char* big = static_cast<char*>(MemoryManager::Alloc(64, __FILE__, __LINE__, MemoryFill::Zero));
  std::strcpy(big, "head");
  char* same = Common_JoinStrings(big, big, "-tail");
  EXPECT_EQ(same, big);
  EXPECT_STREQ(same, "head-tail");
  // An empty destination as first part adds nothing.
  char* empty = Dup("");
  char* after = Common_JoinStrings(empty, empty, "x");
  EXPECT_STREQ(after, "x");
  MemoryManager::Free(after);
  MemoryManager::Free(same);
  MemoryManager::Free(text);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(SupportString, TrimCases) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {" \t word \t\r\n", "word"},
      {"inner  blanks kept", "inner  blanks kept"},
      {"   ", ""},
      {"", ""},
      {"caf\xC3\xA9", "caf"},             // the accented letter's bytes are all above 0x7F
      {"\xC3\xA9t\xC3\xA9 ", "t"},
      {"\x01\x1F!\x7F", "!\x7F"},         // 0x7F is not below 33
  };
  for (const auto& c : cases) {
    char* var = nullptr;
    VCL_Trim(&var, c.in);
    ASSERT_NE(var, nullptr);
    EXPECT_STREQ(var, c.out) << c.in;
    MemoryManager::Free(var);
  }
}

TEST(SupportString, TrimReusesOrReplacesTheBlock) {
  const uint32_t blocks = MemoryManager::BlocksInUse();
  char* var = static_cast<char*>(MemoryManager::Alloc(32, __FILE__, __LINE__, MemoryFill::Zero));
  char* const block = var;
  VCL_Trim(&var, "  short  ");
  EXPECT_EQ(var, block);  // large enough: reused
  EXPECT_STREQ(var, "short");
  VCL_Trim(&var, "  a text longer than the thirty-two byte block  ");
  EXPECT_NE(var, block);
  // The variable's own text, trimmed in place.
  std::strcpy(var, "   x   ");
  VCL_Trim(&var, var);
  EXPECT_STREQ(var, "x");
  VCL_Trim(&var, nullptr);
  EXPECT_EQ(var, nullptr);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);

  // A text from the C runtime is replaced, never measured.
  char* foreign = static_cast<char*>(std::malloc(4));
  std::strcpy(foreign, "abc");
  VCL_Trim(&foreign, " longer text ");
  EXPECT_STREQ(foreign, "longer text");
  EXPECT_EQ(MemoryManager::IsAllocated(foreign), 1);
  MemoryManager::Free(foreign);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(SupportString, HashNewlines) {
  const struct {
    const char* in;
    const char* out;
    int count;
  } cases[] = {
      {"a#b", "a\rb", 3},
      {"a\\#b", "a#b", 3},
      {"##", "\r\r", 2},
      {"\\\\#", "\\#", 2},
      {"\\##", "#\r", 2},
      {"end\\", "end\\", 4},
      {"", "", 0},
      {"\xC3\xA9#\xE2\x82\xAC", "\xC3\xA9\r\xE2\x82\xAC", 3},  // multi-byte characters count once
      // Characters keep their own bytes: one beyond 16 bits, one that reads as 0.
      {"\xF0\x9F\x98\x80#\xC0\x80#", "\xF0\x9F\x98\x80\r\xC0\x80\r", 4},
  };
  for (const auto& c : cases) {
    std::string buffer = c.in;
    EXPECT_EQ(Misc_ConvertHashNewlines(buffer.data()), c.count) << c.in;
    EXPECT_STREQ(buffer.c_str(), c.out) << c.in;
  }
  EXPECT_EQ(Misc_ConvertHashNewlines(nullptr), 0);
}

TEST(SupportString, HashNewlinesStopsAtCutSequence) {
  // A lead byte whose sequence is cut by the terminator: nothing past the
  // terminator is read, and the cut character counts as one and keeps the
  // bytes that are there (as every UTF-8 walk counts it).
  char two[] = {'a', '#', char(0xE2), char(0x82), '\0', 'Z', 'Z', '\0'};
  EXPECT_EQ(Misc_ConvertHashNewlines(two), 3);
  EXPECT_STREQ(two, "a\r\xE2\x82");
  EXPECT_EQ(two[5], 'Z');
  char one[] = {'#', char(0xC3), '\0', 'Z', '\0'};
  EXPECT_EQ(Misc_ConvertHashNewlines(one), 2);
  EXPECT_STREQ(one, "\r\xC3");
  EXPECT_EQ(one[3], 'Z');
}

}  // namespace
