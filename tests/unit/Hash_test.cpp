/*
 * Checks the CRC-32, MD5 and SHA-1 routines against well-known digests and, for CRC-32, against
 * zlib. MD5 and SHA-1 work through a context that is initialised, fed in pieces and then finished;
 * the helpers at the top run that sequence and turn the digest into hex text for comparison. The
 * later tests leave the usual order on purpose, with repeated results, input after a result and
 * restarts in the middle of a message, to pin down how a context behaves then.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Support/Support_Hash.h"

namespace {

// The buffer holds two digits and the terminator. The width in %02x keeps leading zeros, so byte
// 0x0a gives "0a" and n bytes give exactly 2n characters.
std::string Hex(const uint8_t* bytes, size_t n) {
  std::string out;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

std::string MD5Hex(const std::string& text) {
  MD5Context ctx;
  MD5_Init(&ctx);
  MD5_Update(&ctx, text.data(), text.size());
  uint8_t digest[16];
  MD5_Final(digest, &ctx);
  return Hex(digest, 16);
}

// Takes each state word apart with its highest byte first: 0xa9993e36 is shifted by 24, 16, 8 and
// 0 and gives a9 99 3e 36. The state holds the digest only once SHA1_Result has run, so call that
// first.
std::string SHA1Hex(const SHA1Context& ctx) {
  uint8_t digest[20];
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j) digest[i * 4 + j] = uint8_t(ctx.state[i] >> (24 - 8 * j));
  }
  return Hex(digest, 20);
}

// Feeds the same text repeat times, so a million "a" go in as a million one-byte inputs. The check
// is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
std::string SHA1Hex(const std::string& text, int repeat = 1) {
  SHA1Context ctx;
  SHA1_Reset(&ctx);
  for (int i = 0; i < repeat; ++i) SHA1_Input(&ctx, text.data(), text.size());
  EXPECT_EQ(SHA1_Result(&ctx), 1);
  return SHA1Hex(ctx);
}

TEST(Hash, CRC32KnownValues) {
  // With no input the all-ones start value comes back as it is, since nothing is inverted at the
  // end. A null string counts as an empty one.
  EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_String("abc"), 0xCADBBE3Du);
  EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Buffer("abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(CRC32_Buffer(nullptr, 0), 0xFFFFFFFFu);
}

TEST(Hash, CRC32IsZlibWithoutFinalInversion) {
  CRC32_InitTable();  // rebuilding gives the same table
  const char* texts[] = {"a", "hello world", "The quick brown fox jumps over the lazy dog",
                         "\xC3\xA9t\xC3\xA9", "key_1234567890"};
  for (const char* t : texts) {
    const uint32_t z = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(t), uInt(std::strlen(t))));
    // zlib inverts its result at the end, so inverting it again gives the value expected here:
    // "abc" is 0x352441C2 in zlib and 0xCADBBE3D here.
    EXPECT_EQ(CRC32_String(t), ~z) << t;
  }
  // Real keys hash their 8 bytes, zeros included.
  const double key = 1.0;
  const uint32_t z = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(&key), sizeof key));
  // Six of the eight bytes of 1.0 are zero, so this fails if hashing stops at a zero byte as it
  // does for strings.
  EXPECT_EQ(CRC32_Buffer(&key, sizeof key), ~z);
}

TEST(Hash, MD5Rfc1321Suite) {
  const struct {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(MD5Hex(c.text), c.digest) << c.text;
  // 1000000 is 15625 whole 64-byte blocks, so one update call runs through many blocks and the
  // padding gets a block of its own.
  EXPECT_EQ(MD5Hex(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Hash, MD5IncrementalMatchesOneShot) {
  // Lengths around the 56- and 64-byte padding boundaries, fed in uneven pieces.
  for (size_t len : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
    std::string text;
    for (size_t i = 0; i < len; ++i) text += char('a' + i % 26);
    MD5Context ctx;
    MD5_Init(&ctx);
    size_t pos = 0, step = 1;
    while (pos < len) {
      const size_t n = std::min(step, len - pos);
      MD5_Update(&ctx, text.data() + pos, n);
      pos += n;
      // Pieces grow as 1, 4, 13, 40, 121. For 200 bytes they end at 1, 5, 18, 58, 179 and 200, so
      // one piece starts in a part-filled block and crosses two block ends.
      step = step * 3 + 1;
    }
    MD5_Update(&ctx, "", 0);
    uint8_t digest[16];
    MD5_Final(digest, &ctx);
    EXPECT_EQ(Hex(digest, 16), MD5Hex(text)) << len;
  }
}

TEST(Hash, SHA1Rfc3174Suite) {
  EXPECT_EQ(SHA1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(SHA1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(SHA1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(SHA1Hex("a", 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(SHA1Hex("0123456701234567012345670123456701234567012345670123456701234567", 10),
            "dea356a2cddd90c7a7ecedc5ebb563934f460452");
  // 55 and 56 bytes: the length fits in the last block, or needs one more.
  EXPECT_EQ(SHA1Hex(std::string(55, 'a')), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
  // The padding is one marker byte and an 8-byte length: 55 + 9 fills 64 bytes exactly, 56 + 9
  // does not.
  EXPECT_EQ(SHA1Hex(std::string(56, 'a')), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
}

TEST(Hash, SHA1ResultOnceAndCorruption) {
  SHA1Context ctx;
  SHA1_Reset(&ctx);
  SHA1_Input(&ctx, "abc", 3);
  ASSERT_EQ(SHA1_Result(&ctx), 1);
  EXPECT_EQ(SHA1_Result(&ctx), 1);  // a second call leaves the digest alone
  EXPECT_EQ(SHA1Hex(ctx), "a9993e364706816aba3e25717850c26c9cd0d89d");
  SHA1_Input(&ctx, "", 0);  // nothing to add: not an error
  EXPECT_EQ(SHA1_Result(&ctx), 1);
  SHA1_Input(&ctx, "d", 1);  // input after the result
  EXPECT_EQ(SHA1_Result(&ctx), 0);
  // The error stays: more input does not clear it, only the reset below does.
  SHA1_Input(&ctx, "e", 1);
  EXPECT_EQ(SHA1_Result(&ctx), 0);
  SHA1_Reset(&ctx);
  EXPECT_EQ(SHA1_Result(&ctx), 1);
  EXPECT_EQ(SHA1Hex(ctx), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// A context starts again after its digest or in the middle of a message, and
// one never finished gives its library context back at its end (the leak
// checker sees the rest).
TEST(Hash, ContextsStartAgain) {
  {
    MD5Context ctx;
    MD5_Init(&ctx);
    MD5_Update(&ctx, "abc", 3);
    MD5_Init(&ctx);  // what came before is dropped
    MD5_Update(&ctx, "a", 1);
    uint8_t digest[16];
    MD5_Final(digest, &ctx);
    EXPECT_EQ(Hex(digest, 16), "0cc175b9c0f1b6a831c399e269772661");
    MD5_Init(&ctx);
    MD5_Final(digest, &ctx);
    EXPECT_EQ(Hex(digest, 16), "d41d8cd98f00b204e9800998ecf8427e");
    MD5_Init(&ctx);
    MD5_Update(&ctx, "unfinished", 10);
  }
  SHA1Context ctx;
  SHA1_Reset(&ctx);
  SHA1_Input(&ctx, "xyz", 3);
  SHA1_Reset(&ctx);
  SHA1_Input(&ctx, "abc", 3);
  ASSERT_EQ(SHA1_Result(&ctx), 1);
  uint8_t digest[20];
  SHA1_Digest(&ctx, digest);
  EXPECT_EQ(Hex(digest, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  SHA1_Reset(&ctx);
  SHA1_Input(&ctx, "unfinished", 10);
}

TEST(Hash, SHA1LengthOverflowCorrupts) {
  SHA1Context ctx;
  SHA1_Reset(&ctx);
  ctx.lengthHigh = 0xFFFFFFFFu;
  // The length is counted in bits. Two bytes add 16, which brings the 64-bit total to 2^64 and
  // wraps it to 0, and that already counts as an overflow.
  ctx.lengthLow = 0xFFFFFFF0u;  // room for two more bytes
  SHA1_Input(&ctx, "ab", 2);
  EXPECT_EQ(SHA1_Result(&ctx), 0);
}

}  // namespace
