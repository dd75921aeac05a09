#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/Support/Support_UTF8.h"
#include "Memory/MemoryManager.h"

namespace {

TEST(SupportUTF8, GetCharTakesTheLengthFromTheLeadByteAlone) {
  struct Case {
    const char* text;
    uint16_t value;
    int bytes;
  };
  const Case cases[] = {
      {"A", 0x41, 1},
      {"\xC3\xA9", 0xE9, 2},          // é
      {"\xE2\x82\xAC", 0x20AC, 3},    // €
      {"\x80" "A", 0x0001, 2},        // 0x80 leads a two-byte sequence
      {"\xA0\x80\x80", 0x0000, 3},    // 0xA0 leads a three-byte one
      {"\xF0\x9F\x98\x80", 0xFFFD, 4},  // beyond 16 bits: four bytes, one replacement character
      {"\xF7\xBF\xBF\xBF", 0xFFFD, 4},
      {"\xF8\x80\x80\x80", 0x8000, 3},  // 0xF8 up leads no four-byte character
  };
  for (const Case& c : cases) {
    const char* cursor = c.text;
    EXPECT_EQ(UTF8_GetChar(&cursor), c.value) << c.text;
    EXPECT_EQ(cursor - c.text, c.bytes) << c.text;
  }
}

TEST(SupportUTF8, FourByteCharacterKeepsTheLetterAfterIt) {
  const char text[] = "a\xF0\x9F\x98\x80" "b";
  EXPECT_EQ(UTF8_Length(text), 3);
  const char* cursor = text + 1;
  EXPECT_EQ(UTF8_GetChar(&cursor), 0xFFFD);
  EXPECT_EQ(UTF8_GetChar(&cursor), 'b');
  EXPECT_EQ(*cursor, '\0');
  EXPECT_EQ(UTF8_Find(text, "b"), 2);
  char* tail = UTF8_Substring(text, 1, 2);
  EXPECT_STREQ(tail, "\xF0\x9F\x98\x80" "b");
  MemoryManager::Free(tail);
  // Cut short by the terminator, it reads as the bytes that are there.
  const char cut[] = {char(0xF0), char(0x9F), char(0x98), '\0', 'Z', '\0'};
  EXPECT_EQ(UTF8_Length(cut), 1);
  cursor = cut;
  EXPECT_EQ(UTF8_GetChar(&cursor), 0x07D8);
  EXPECT_EQ(cursor, cut + 3);
}

TEST(SupportUTF8, SequenceCutByTheTerminatorNeverReadsPastIt) {
  // Lengths, walks and rewrites agree: the cut sequence is one character made
  // of the bytes that are there, and the cursor stops on the NUL.
  const char cut3[] = {'a', char(0xE2), char(0x82), '\0', 'Z', '\0'};
  EXPECT_EQ(UTF8_Length(cut3), 2);
  const char* cursor = cut3 + 1;
  EXPECT_EQ(UTF8_GetChar(&cursor), 0x82);
  EXPECT_EQ(cursor, cut3 + 3);
  const char cut2[] = {char(0xC3), '\0', 'Z', '\0'};
  cursor = cut2;
  EXPECT_EQ(UTF8_GetChar(&cursor), 0x03);
  EXPECT_EQ(cursor, cut2 + 1);
  char text[] = {'a', 'b', char(0xE2), char(0x82), '\0', 'Z', '\0'};
  UTF8_DeleteRange(text, 1, 1);
  EXPECT_STREQ(text, "b\xE2\x82");
  EXPECT_EQ(text[5], 'Z');
}

// The one UTF-8 writer: a character's whole value, each length at its ends,
// and U+FFFD for a value past U+10FFFF.
TEST(SupportUTF8, PutCharWritesTheWholeValueInOneToFourBytes) {
  struct Case {
    uint32_t value;
    const char* bytes;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    char buffer[5] = {};
    char* cursor = buffer;
    UTF8_PutChar(&cursor, c.value);
    EXPECT_STREQ(buffer, c.bytes);
    EXPECT_EQ(cursor - buffer, UTF8_EncodedLength(c.value));
  }
  char zero[2] = {'x', 'x'};
  char* cursor = zero;
  UTF8_PutChar(&cursor, 0);
  EXPECT_EQ(zero[0], '\0');
  EXPECT_EQ(cursor, zero + 1);
}

TEST(SupportUTF8, LengthCompareAndFind) {
  EXPECT_EQ(UTF8_Length(""), 0);
  EXPECT_EQ(UTF8_Length("a\xC3\xA9\xE2\x82\xAC"), 3);
  EXPECT_EQ(UTF8_CompareN("abc", "abd", 2), 0);
  EXPECT_EQ(UTF8_CompareN("abc", "abd", 3), -1);
  EXPECT_EQ(UTF8_CompareN("ab", "abc", 3), -99);
  EXPECT_EQ(UTF8_CompareN("x", "y", 0), 0);
  EXPECT_EQ(UTF8_Find("abcabc", "ca"), 2);
  EXPECT_EQ(UTF8_Find("abc", ""), -1);
  EXPECT_EQ(UTF8_Find("", "a"), -1);
  EXPECT_EQ(UTF8_Find("ab", "abc"), -1);
  EXPECT_EQ(UTF8_Find(nullptr, "a"), -1);
  EXPECT_EQ(UTF8_Find("h\xC3\xA9llo", "l"), 2);  // characters, not bytes
}

TEST(SupportUTF8, SubstringCountsCharacters) {
  const uint32_t blocks = MemoryManager::BlocksInUse();
  char* part = UTF8_Substring("h\xC3\xA9llo", 1, 3);
  EXPECT_STREQ(part, "\xC3\xA9ll");
  MemoryManager::Free(part);
  for (int start : {5, 9}) {
    part = UTF8_Substring("h\xC3\xA9llo", start, 2);
    EXPECT_STREQ(part, "");
    MemoryManager::Free(part);
  }
  part = UTF8_Substring("abc", 1, 100);
  EXPECT_STREQ(part, "bc");
  MemoryManager::Free(part);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(SupportUTF8, DeleteRangeKeepsTextOutsideTheRange) {
  struct Case {
    int index, count;
    const char* left;
  };
  const Case cases[] = {
      {3, 2, "abef"}, {0, 2, "abcdef"}, {7, 2, "abcdef"}, {3, 0, "abcdef"}, {3, 100, "ab"}, {1, 6, ""},
  };
  for (const Case& c : cases) {
    char text[] = "abcdef";
    UTF8_DeleteRange(text, c.index, c.count);
    EXPECT_STREQ(text, c.left) << c.index << " " << c.count;
  }
  char wide[] = "a\xC3\xA9\xE2\x82\xAC" "b";
  UTF8_DeleteRange(wide, 2, 1);
  EXPECT_STREQ(wide, "a\xE2\x82\xAC" "b");
}

// Searches compare whole values: characters beyond 16 bits differ from each
// other, and a character that reads as 0 is not the end of a text.
TEST(SupportUTF8, CompareTellsApartWhatReadsTheSame) {
  const char* const grin = "\xF0\x9F\x98\x80";   // U+1F600
  const char* const smile = "\xF0\x9F\x99\x82";  // U+1F642
  const char* cursor = grin;
  EXPECT_EQ(UTF8_GetCode(&cursor), 0x1F600u);
  EXPECT_EQ(UTF8_CompareN(grin, smile, 1), 0x1F600 - 0x1F642);
  EXPECT_EQ(UTF8_CompareN(grin, grin, 1), 0);
  EXPECT_EQ(UTF8_Find("a\xF0\x9F\x99\x82" "b", grin), -1);
  EXPECT_EQ(UTF8_Find("a\xF0\x9F\x98\x80\xF0\x9F\x99\x82", smile), 2);
  EXPECT_EQ(UTF8_CompareN("a\xC0\x80", "a", 2), 1);
  EXPECT_EQ(UTF8_CompareN("a", "a\xC0\x80", 2), -1);
  EXPECT_EQ(UTF8_CompareN("a\xC0\x80", "a\xE0\x80\x80", 2), 0);  // both read as 0
  EXPECT_EQ(UTF8_Find("ab", "b\xC0\x80"), -1);
  EXPECT_EQ(UTF8_Find("ab\xF0", "b\xF0"), 1);  // a cut lead is a character too
  EXPECT_EQ(UTF8_Find("ab", "b\xF0"), -1);
}

// The characters behind a deleted range move as they are.
TEST(SupportUTF8, DeleteRangeMovesCharactersByTheirOwnBytes) {
  char grin[] = "x\xF0\x9F\x98\x80y";
  UTF8_DeleteRange(grin, 1, 1);
  EXPECT_STREQ(grin, "\xF0\x9F\x98\x80y");
  char zero[] = "ab\xC0\x80" "cd";
  UTF8_DeleteRange(zero, 1, 1);
  EXPECT_STREQ(zero, "b\xC0\x80" "cd");
  char cut[] = "ab\xF0";
  UTF8_DeleteRange(cut, 1, 1);
  EXPECT_STREQ(cut, "b\xF0");
}

}  // namespace
