/*
 * Checks Base64 text against known byte strings in both directions, then runs all byte values
 * through encoder and decoder together. Output buffers start out full of '#', so a missing
 * terminator or a byte written past the limit shows up in the comparison. The encoder trusts its
 * caller for room, four characters per started group of three bytes plus a terminator, while the
 * decoder is told its output size and returns the number of bytes without the terminator.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Base64.h"

namespace {

std::string Encode(const std::string& bytes) {
  // Exactly the room the caller is asked for, so ASan sees any overrun.
  std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1, '#');
  Base64_Encode(bytes.data(), int(bytes.size()), out.data());
  EXPECT_EQ(out.back(), '\0');
  return std::string(out.data());
}

// The result is read up to its first zero, so this helper needs terminate set and suits only cases
// whose bytes hold no zero; the round trip below therefore calls the decoder directly.
std::string Decode(const char* text, int outputSize = 64) {
  std::vector<char> out(size_t(outputSize), '#');
  Base64_Decode(text, outputSize, out.data(), true);
  return std::string(out.data());
}

TEST(Base64, EncodesGroupsAndPadding) {
  const struct {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"abcd", "YWJjZA=="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFF\xFE\xFD", 3), "//79"},
      {std::string("\0\0", 2), "AAA="},
      {std::string("\xFB\xEF", 2), "++8="},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.bytes), c.text) << c.text;
}

TEST(Base64, NullOrNegativeInputGivesEmptyText) {
  char out[4] = "###";
  Base64_Encode(nullptr, 5, out);
  EXPECT_STREQ(out, "");
  std::strcpy(out, "###");
  Base64_Encode("abc", -1, out);
  EXPECT_STREQ(out, "");
}

TEST(Base64, DecodesUpToPaddingOrForeignCharacter) {
  const struct {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"YWJj", "abc"},
      {"YWI=", "ab"},
      {"YQ==", "a"},
      {"YWJj YWJj", "abc"},   // stops at the blank
      {"YWJjZA", "abcd"},     // unpadded last group
      {"YWJjZA==YWJj", "abcd"},
      {"Zm9v!YmFy", "foo"},
      {"Y", ""},              // a lone leftover character gives nothing
      {"YW", "a"},
      {"", ""},
      {"=YWJj", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.text), c.bytes) << c.text;
}

TEST(Base64, DecodeKeepsToTheOutputSize) {
  // One byte of the output stays reserved for the terminator.
  char out[4] = {'#', '#', '#', '#'};
  // Size 3 leaves room for two bytes and the terminator, so 'c' is dropped and the fourth '#' must
  // survive.
  Base64_Decode("YWJj", 3, out, true);
  EXPECT_EQ(std::string(out, 4), std::string("ab\0#", 4));

  std::memset(out, '#', sizeof out);
  Base64_Decode("YWJj", 1, out, true);
  EXPECT_EQ(std::string(out, 4), std::string("\0###", 4));

  std::memset(out, '#', sizeof out);
  EXPECT_EQ(Base64_Decode("YWJj", 0, out, true), 0);
  EXPECT_EQ(Base64_Decode("YWJj", -5, out, true), 0);
  EXPECT_EQ(std::string(out, 4), "####");

  // Without terminate nothing follows the bytes.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(Base64_Decode("YWI=", 4, out, false), 2);
  EXPECT_EQ(std::string(out, 4), "ab##");

  // A leftover group cut by the limit.
  std::memset(out, '#', sizeof out);
  Base64_Decode("YWJjZA", 4, out, true);
  EXPECT_EQ(std::string(out, 4), std::string("abc\0", 4));

  // No text: only the terminator.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(Base64_Decode(nullptr, 4, out, true), 0);
  EXPECT_EQ(out[0], '\0');
}

TEST(Base64, RoundTripsEveryByteValueAtEveryTailLength) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  // Lengths 253, 254 and 255 leave 1, 2 and 0 bytes after the last full group, and 256 covers the
  // whole range. Shorter runs lose their lowest values, since the substring starts at 256 - n.
  for (size_t n : {size_t(253), size_t(254), size_t(255), size_t(256)}) {
    const std::string bytes = all.substr(256 - n);
    const std::string text = Encode(bytes);
    EXPECT_EQ(text.size(), 4 * ((n + 2) / 3));
    std::vector<char> out(n + 1, '#');
    EXPECT_EQ(Base64_Decode(text.c_str(), int(n + 1), out.data(), true), int(n));
    EXPECT_EQ(std::string(out.data(), n), bytes);
    EXPECT_EQ(out[n], '\0');
  }
}

}  // namespace
