/*
 * Exercises MemoryStream through its byte layout, position, size and block ownership, and through
 * the way it fails on bad input. The small helpers at the top turn strings into streams and
 * streams back into strings, so a test can compare exact bytes with a literal. The fixtures
 * capture the console around each test, because a failure has to show both in HasError and as a
 * line of text. The file fixture adds temporary folders on top of that and must set up after the
 * console capture and tear down before it. Several tests also compare MemoryManager counts before
 * and after, so streams made on the heap have to be released within the test.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Base/MemoryStream.h"
#include "Files/Base/LoadSave.h"
#include "HostFolders_fixture.h"
#include "Memory/MemoryManager.h"
#include "port/os/OS.h"

namespace {

// This is a reference to the shared capture text, not a copy, so clearing it inside a loop really
// empties what the next check sees.
std::string& g_Console = console_capture::ConsoleText();

// Captures everything the stream code says on the console.
class MemoryStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_capture::CaptureConsole();
  }
  void TearDown() override {
    console_capture::ReleaseConsole();
  }
};

// Takes the first n bytes of the block whatever the position is. Nothing here compares n with the
// size, so a caller must not ask for more than the stream holds.
std::string Bytes(const MemoryStream& s, int64_t n) {
  return std::string(reinterpret_cast<const char*>(s.GetData()), size_t(n));
}

// ToHexString hands over a block that the caller has to free through MemoryManager. A null result
// becomes "(null)", so it cannot be mistaken for empty text.
std::string Hex(MemoryStream& s) {
  char* text = s.ToHexString();
  std::string out = text ? text : "(null)";
  MemoryManager::Free(text);
  return out;
}

// The caller owns the result and releases it with MemoryStream_Delete. A first write into an empty
// stream makes the size exactly the number of bytes written, which the checks for a size of 4
// after "abcd" depend on. The position goes back to 0 so that reading starts at the first byte.
MemoryStream* StreamOf(const std::string& bytes) {
  auto* s = new MemoryStream(0);
  s->Write(bytes.data(), int64_t(bytes.size()));
  s->SetPosition(0);
  return s;
}

// Lowest byte first: 0x12345678 becomes 78 56 34 12. The tests put this in front of data to claim
// a length, true or false.
std::string Le32(uint32_t v) {
  return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A length word and the zlib form of data.
std::string Compressed(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(data.data()), uLong(data.size())),
            Z_OK);
  // compress has replaced the worst-case size from compressBound with the bytes it really wrote,
  // so the unused tail is cut off here. Callers that need a length word in front add it with Le32.
  out.resize(size);
  return out;
}

std::string Pattern(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // About one byte in seven comes from the generator and the rest cycle through 'a' to 'm'. The
    // text therefore still compresses, but not to almost nothing, and it is the same on every run.
    s[i] = char((x >> 16) % 7 == 0 ? x >> 24 : 'a' + i % 13);
  }
  return s;
}

TEST_F(MemoryStreamTest, WritesGrowTheBlockAheadOfTheData) {
  MemoryStream s(0);
  EXPECT_EQ(s.GetData(), nullptr);
  EXPECT_EQ(s.WriteInteger(1), 4);
  EXPECT_EQ(s.GetSize(), 4);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(Bytes(s, 4), std::string("\x01\0\0\0", 4));
  s.WriteInteger(2);
  // Twice the old size and the size needed are both 8 here, so integers alone would not show the
  // growth rule. The 5 and 3 byte writes below do.
  EXPECT_EQ(s.GetSize(), 8);

  MemoryStream t(0);
  EXPECT_EQ(t.Write("ABCDE", 5), 5);
  EXPECT_EQ(t.GetSize(), 5);
  t.Write("FGH", 3);
  EXPECT_EQ(t.GetSize(), 10);  // twice 5
  EXPECT_EQ(t.GetPosition(), 8);
  // GetSize counts the room grown ahead, so the two spare bytes are part of the content and have
  // to be zero. The explicit length keeps std::string from stopping at them.
  EXPECT_EQ(Bytes(t, 10), std::string("ABCDEFGH\0\0", 10));
  EXPECT_EQ(Hex(t), "4142434445464748");  // the position, not the size

  MemoryStream sized(6);
  EXPECT_EQ(Bytes(sized, 6), std::string(6, '\0'));
  EXPECT_EQ(MemoryManager::IsAllocated(sized.GetData()), 1);
  EXPECT_TRUE(g_Console.empty());
}

TEST_F(MemoryStreamTest, ValuesHaveTheirLittleEndianLayout) {
  MemoryStream s(0);
  s.WriteInteger(-2);
  s.WriteReal(1.0);
  s.WriteString("abc");
  s.WriteString(nullptr);
  s.WriteString("");
  // A string is its 32-bit length followed by the characters, without a terminator. Null and empty
  // text both come out as a bare zero length, so a reader cannot tell them apart.
  EXPECT_EQ(Hex(s), "FEFFFFFF"
                    "000000000000F03F"
                    "03000000616263"
                    "00000000"
                    "00000000");
}

TEST_F(MemoryStreamTest, IntegersRealsAndStringsRoundTrip) {
  const int32_t ints[] = {0, 1, -1, 0x12345678, INT32_MIN, INT32_MAX};
  const double reals[] = {0.0, -0.0, 0.1, -1e300, 5e-324, INFINITY};
  const char* texts[] = {"x", "hello world", "caf\xC3\xA9", "with\nline"};
  MemoryStream s(0);
  for (int32_t v : ints) s.WriteInteger(v);
  for (double v : reals) s.WriteReal(v);
  s.WriteReal(NAN);
  for (const char* t : texts) s.WriteString(t);
  s.WriteString(nullptr);

  s.SetPosition(0);
  for (int32_t v : ints) EXPECT_EQ(s.ReadInteger(), v);
  for (double v : reals) {
    const double r = s.ReadReal();
    // Comparing the bits tells -0.0 from 0.0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&r, &v, 8), 0) << v;
  }
  // NaN is unequal to itself, so it is written after the table and checked on its own.
  EXPECT_TRUE(std::isnan(s.ReadReal()));
  for (const char* t : texts) {
    char* r = s.ReadString();
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, t);
    // The block holds the characters plus a terminator that is not in the stream.
    EXPECT_EQ(MemoryManager::GetSize(r), std::strlen(t) + 1);
    MemoryManager::Free(r);
  }
  EXPECT_EQ(s.ReadString(), nullptr);  // the null text
  EXPECT_FALSE(s.HasError());
  EXPECT_TRUE(g_Console.empty());
}

TEST_F(MemoryStreamTest, ReadsAtTheEndGiveNothingAndKeepThePosition) {
  MemoryStream s(0);
  s.WriteInteger(7);  // size 4, position 4
  EXPECT_EQ(s.ReadInteger(), 0);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(s.ReadReal(), 0.0);
  EXPECT_EQ(s.ReadString(), nullptr);
  char buffer[4];
  EXPECT_EQ(s.Read(buffer, 4), 0);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_TRUE(s.HasError());

  // Read takes what remains.
  s.SetPosition(1);
  // Four bytes are asked for at position 1 of 4, so three are copied and the position stops at the
  // size.
  EXPECT_EQ(s.Read(buffer, 4), 3);
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(s.Read(nullptr, 4), 0);
}

TEST_F(MemoryStreamTest, SeekFromEachOrigin) {
  MemoryStream s(10);
  // Origin 2 counts from the size, 1 from the position and 0 from the start: 10 - 2 = 8, then 8 -
  // 3 = 5, then 3.
  EXPECT_EQ(s.Seek(-2, 2), 8);
  EXPECT_EQ(s.Seek(-3, 1), 5);
  EXPECT_EQ(s.Seek(3, 0), 3);
  EXPECT_EQ(s.Seek(100, 7), 3);  // unknown origin leaves it
  EXPECT_EQ(s.Seek(20, 0), 20);   // not clamped
  // Seeking past the size is not a failure in itself. An error shows up when something is then
  // read there.
  EXPECT_FALSE(s.HasError());

  // Writing past the end fills the gap with zeros.
  s.Seek(0, 0);
  s.Write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10);
  // The position becomes 12, so the write needs 13 bytes and doubling 10 gives 20. Bytes 10 and 11
  // are the gap, Z lands at 12, and 13 is spare room.
  s.Seek(2, 2);
  EXPECT_EQ(s.Write("Z", 1), 1);
  EXPECT_EQ(s.GetSize(), 20);
  EXPECT_EQ(Bytes(s, 14), std::string(10, '\xFF') + std::string("\0\0Z\0", 4));
}

TEST_F(MemoryStreamTest, HexTextBothWays) {
  MemoryStream s(0);
  s.Write("\x00\xAB\x7F", 3);
  EXPECT_EQ(Hex(s), "00AB7F");

  MemoryStream r(0);
  r.FromHexString("00ab7f");
  EXPECT_EQ(r.GetSize(), 3);
  EXPECT_EQ(r.GetPosition(), 0);
  EXPECT_EQ(Bytes(r, 3), std::string("\x00\xAB\x7F", 3));

  MemoryStream empty(0);
  // At position 0 there is nothing to convert, and the result is null, not an empty text.
  EXPECT_EQ(empty.ToHexString(), nullptr);
  empty.FromHexString("");
  EXPECT_EQ(empty.GetSize(), 0);

  // The count is the pairs of two hex digits; that many pairs are decoded
  // from the start, a stray character counting as 0.
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"ABC", "\xAB"},
      {"0G12", std::string("\x00", 1)},
      {"zz", ""},
      {"A1b2C3", "\xA1\xB2\xC3"},
  };
  // "0G12" shows the rule: only "12" is a full pair, so the count is 1, but decoding starts at the
  // front and turns "0G" into 00. In "ABC" the odd last digit is dropped.
  for (const auto& c : cases) {
    MemoryStream t(0);
    t.FromHexString(c.text);
    EXPECT_EQ(t.GetSize(), int64_t(c.bytes.size())) << c.text;
    EXPECT_EQ(Bytes(t, t.GetSize()), c.bytes) << c.text;
  }
}

TEST_F(MemoryStreamTest, ShrinkingContentLeavesNoOldBytesBehind) {
  MemoryStream s(0);
  s.FromHexString("1122334455667788");
  s.FromHexString("AA");  // the block stays, the size drops to 1
  EXPECT_EQ(s.GetSize(), 1);
  // Two past a size of 1 would be 3; this goes to 1 + 3 = 4, so the write needs 5 bytes, more than
  // twice the size. Offsets 1 to 3 held 22 33 44 before and must now read as zeros.
  s.Seek(3, 2);
  EXPECT_EQ(s.Write("Z", 1), 1);  // grows inside the old block
  EXPECT_EQ(s.GetSize(), 5);
  EXPECT_EQ(Bytes(s, 5), std::string("\xAA\0\0\0Z", 5));
}

TEST_F(MemoryStreamTest, WriteFromItsOwnBlockSurvivesTheMove) {
  MemoryStream s(0);
  s.Write("0123456789", 10);
  // The source pointer lies in the block that has to be replaced. If the old block were released
  // before these bytes were copied, the write would read freed memory.
  EXPECT_EQ(s.Write(s.GetData(), 10), 10);  // needs the block to grow
  EXPECT_EQ(Bytes(s, 20), "01234567890123456789");
}

TEST_F(MemoryStreamTest, CopyFromBorrowsOrCopies) {
  MemoryStream* source = StreamOf("abcdefgh");
  source->SetPosition(2);
  auto* borrowed = new MemoryStream(4);  // its own block goes
  EXPECT_EQ(MemoryStream::CopyFrom(borrowed, source, 3, true), 3);
  EXPECT_TRUE(borrowed->IsBorrowed());
  // Borrowing makes no copy: the data pointer is the source's block at its position, 2. Both
  // positions then move by the 3 bytes taken, the borrower's to 3 and the source's to 5.
  EXPECT_EQ(borrowed->GetData(), source->GetData() + 2);
  EXPECT_EQ(borrowed->GetSize(), 3);
  EXPECT_EQ(borrowed->GetPosition(), 3);
  EXPECT_EQ(source->GetPosition(), 5);
  // A borrowed block is written in place but never grown.
  borrowed->SetPosition(0);
  EXPECT_EQ(borrowed->Write("C", 1), 1);
  borrowed->SetPosition(3);
  // The borrower is at its end, so this write would need a larger block. The block belongs to the
  // source, so the write is refused instead.
  EXPECT_EQ(borrowed->Write("!", 1), 0);
  EXPECT_TRUE(borrowed->HasError());
  // The borrower goes while the source is still alive, and deleting it must not free the shared
  // block. The capital C written through it stays in the source.
  MemoryStream_Delete(borrowed);
  EXPECT_EQ(Bytes(*source, 8), "abCdefgh");  // the source's block is intact

  // Copying: min(n, what remains) at the destination's position.
  MemoryStream copy(0);
  source->SetPosition(6);
  EXPECT_EQ(MemoryStream::CopyFrom(&copy, source, 2, false), 2);
  EXPECT_EQ(Bytes(copy, 2), "gh");
  // n = 0: the source's whole size, its position ending at the size.
  source->SetPosition(5);
  // With n = 0 the source's position of 5 is ignored and all 8 bytes are copied from the start.
  // They are appended at the copy's position 2, which makes 10.
  EXPECT_EQ(MemoryStream::CopyFrom(&copy, source, 0, false), 8);
  EXPECT_EQ(copy.GetPosition(), 10);
  EXPECT_EQ(Bytes(copy, 10), "ghabCdefgh");
  EXPECT_EQ(source->GetPosition(), 8);

  // A borrowing stream that is then copied into takes its own copy first.
  MemoryStream both(0);
  source->SetPosition(0);
  MemoryStream::CopyFrom(&both, source, 2, true);
  source->SetPosition(4);
  // The stream holds a borrowed "ab" with its position at 2, so "ef" has to go behind it. It takes
  // a block of its own first, which leaves the source unchanged and lets the source be deleted
  // before it.
  EXPECT_EQ(MemoryStream::CopyFrom(&both, source, 2, false), 2);
  EXPECT_FALSE(both.IsBorrowed());
  EXPECT_EQ(Bytes(both, 4), "abef");
  EXPECT_EQ(Bytes(*source, 8), "abCdefgh");
  MemoryStream_Delete(source);
  MemoryStream_Delete(nullptr);
}

TEST_F(MemoryStreamTest, ZDecompressStreamInflates) {
  const std::string data = "Hello, zlib world! Hello, zlib world! Hello again.";
  const std::string z = Compressed(data);
  // The bytes before and after the block show that reading starts at the position and ends where
  // the length word says.
  MemoryStream* source = StreamOf("xx" + Le32(uint32_t(z.size())) + z + "tail");
  source->SetPosition(2);
  MemoryStream* out = ZDecompressStream(source);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetPosition(), 0);
  // The output grows ahead of its data, so its size may exceed the inflated length. The content is
  // therefore compared over data.size() bytes.
  EXPECT_GE(out->GetSize(), int64_t(data.size()));
  EXPECT_EQ(Bytes(*out, int64_t(data.size())), data);
  EXPECT_EQ(source->GetPosition(), int64_t(2 + 4 + z.size()));  // past the block
  EXPECT_EQ(g_Console, "ZDecompressStream " + std::to_string(z.size()) +
                           "\nDone ZDecompressStream\n");
  // The stream object itself is a MemoryManager block, not just its data.
  EXPECT_EQ(MemoryManager::IsAllocated(out), 1);
  MemoryStream_Delete(out);
  MemoryStream_Delete(source);
}

TEST_F(MemoryStreamTest, InflateRunsOverManyPiecesAndFreesZlibState) {
  // Input and output both span several 16 KiB pieces.
  const std::string data = Pattern(300000);
  const std::string z = Compressed(data);
  // Guards the test's own premise: with less than 32768 compressed bytes, the input would fit in
  // two pieces.
  ASSERT_GT(z.size(), 2u * 16384);
  MemoryStream* source = StreamOf(Le32(uint32_t(z.size())) + z);
  // Counted after the source exists, so the difference below is what inflating left behind. A
  // third block would mean something used on the way was kept.
  const uint32_t blocks = MemoryManager::BlocksInUse();
  MemoryStream* out = ZDecompressStream(source);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Bytes(*out, int64_t(data.size())), data);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 2);  // the stream and its block
  MemoryStream_Delete(out);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  MemoryStream_Delete(source);
}

TEST_F(MemoryStreamTest, InflateReportsAnOutputThatCannotGrow) {
  const std::string z = Compressed("some text that will not fit");
  MemoryStream* input = StreamOf(z);
  MemoryStream* lender = StreamOf("ab");
  MemoryStream output(0);
  MemoryStream::CopyFrom(&output, lender, 2, true);  // borrowed: cannot grow
  // Borrowing left the output's position at its end, so the first inflated bytes already need a
  // larger block, which a borrower cannot get.
  EXPECT_EQ(MemoryStream::Inflate(input, &output), -1);
  // One stream cannot be both input and output.
  EXPECT_EQ(MemoryStream::Inflate(input, input), Z_STREAM_ERROR);
  // The output still points into the lender's block, so nothing may use its data after this line.
  MemoryStream_Delete(lender);
  MemoryStream_Delete(input);
}

// Hostile data: every case must fail cleanly, with the error visible to the
// caller and reported on the console, and no access outside the block.
TEST_F(MemoryStreamTest, HostileInputsFailCleanly) {
  const std::string z = Compressed(Pattern(5000));
  std::string corrupt = z;
  // Two neighbouring bytes in the middle are changed, so the zlib header at the front stays valid
  // and the damage is met while inflating.
  corrupt[z.size() / 2] ^= 0x55;
  corrupt[z.size() / 2 + 1] ^= 0x55;
  // Bit 0x20 of the second byte announces a preset dictionary, and the four bytes after it are its
  // id. 0x78BB is a multiple of 31, so the header check passes and the missing dictionary is what
  // stops the inflating.
  const std::string dictionary = "\x78\xBB" + Le32(0x12345678) + "\x01";

  struct Case {
    const char* name;
    std::string bytes;
    std::function<bool(MemoryStream&)> fails;  // true when the failure showed
  };
  // Each entry gets a fresh stream at position 0 whose size is the length of its bytes. Some
  // failures still give a partial value: an integer cut to 34 12 reads as 0x1234, its absent high
  // bytes counting as zero, and the position ends at 2.
  const Case cases[] = {
      {"string length past the end", Le32(5) + "ab",
       [](MemoryStream& s) {
         // The length claims 5 characters but 2 remain, so the text is cut to those 2 in a 3 byte
         // block. The position ends at 4 + 2 = 6.
         char* text = s.ReadString();
         const bool ok = text && std::string(text) == "ab" && MemoryManager::GetSize(text) == 3 &&
                         s.GetPosition() == 6;
         MemoryManager::Free(text);
         return ok;
       }},
      {"huge string length", Le32(0x7FFFFFFF) + "xy",
       [](MemoryStream& s) {
         const uint32_t bytes = MemoryManager::BytesInUse();
         char* text = s.ReadString();
         // The length has to be cut to what remains before anything is allocated. Memory in use
         // grows by 3 bytes, not by the 2 GiB claimed.
         const bool ok = text && std::string(text) == "xy" &&
                         MemoryManager::BytesInUse() - bytes == 3;
         MemoryManager::Free(text);
         return ok;
       }},
      {"negative string length", Le32(0xFFFFFFFF) + "abcdef",
       [](MemoryStream& s) { return s.ReadString() == nullptr; }},
      {"string length cut short", std::string("\x02\x00", 2),
       [](MemoryStream& s) { return s.ReadString() == nullptr && s.GetPosition() == 2; }},
      {"integer cut short", "\x34\x12",
       [](MemoryStream& s) { return s.ReadInteger() == 0x1234 && s.GetPosition() == 2; }},
      {"real cut short", std::string("\0\0\0\0\0\0", 6),
       [](MemoryStream& s) { return s.ReadReal() == 0.0 && s.GetPosition() == 6; }},
      {"read at a negative position", "abcd",
       [](MemoryStream& s) {
         char b[4];
         // Seek accepts a negative result; it is the reads that refuse it, and they leave the
         // position at -3.
         s.Seek(-3, 1);
         return s.Read(b, 4) == 0 && s.ReadInteger() == 0 && s.GetPosition() == -3;
       }},
      {"integer past a seek beyond the size", "abcd",
       [](MemoryStream& s) {
         s.Seek(100, 0);
         return s.ReadInteger() == 0 && s.GetPosition() == 100;
       }},
      {"write at a negative position", "abcd",
       [](MemoryStream& s) {
         s.SetPosition(-1);
         return s.Write("z", 1) == 0 && s.WriteInteger(1) == 0 && s.GetSize() == 4;
       }},
      {"write past 2 GiB", "abcd",
       [](MemoryStream& s) {
         s.SetPosition(MemoryStream::kMaxSize);
         // Even one byte would end beyond kMaxSize. The refusal has to come before any growth, so
         // the size is still 4.
         return s.Write("z", 1) == 0 && s.WriteString("abc") == 0 && s.GetSize() == 4;
       }},
      {"seek overflow", "abcd",
       [](MemoryStream& s) {
         s.SetPosition(2);
         // 2 + INT64_MAX does not fit in 64 bits, so the seek is refused and the old position
         // stands.
         return s.Seek(INT64_MAX, 1) == 2 && s.GetPosition() == 2;
       }},
      {"hex of a position past the size", "abcd",
       [](MemoryStream& s) {
         s.SetPosition(5);
         // The hex text covers the bytes before the position. At 5 of 4 that would read one byte
         // past the block, so the result is null.
         return s.ToHexString() == nullptr;
       }},
      {"copy count past the end", "abcd",
       [](MemoryStream& s) {
         MemoryStream d(0);
         s.SetPosition(1);
         // From position 1 of 4 three bytes remain, and a count of 1000 is cut to them. The
         // shortfall is still recorded as an error on the source.
         return MemoryStream::CopyFrom(&d, &s, 1000, false) == 3 && Bytes(d, 3) == "bcd" &&
                s.GetPosition() == 4;
       }},
      {"borrow count past the end", "abcd",
       [](MemoryStream& s) {
         MemoryStream d(0);
         s.SetPosition(3);
         return MemoryStream::CopyFrom(&d, &s, 1000, true) == 1 && d.GetSize() == 1;
       }},
      {"negative copy count", "abcd",
       [](MemoryStream& s) {
         MemoryStream d(0);
         return MemoryStream::CopyFrom(&d, &s, -5, true) == 0 && d.GetSize() == 0 &&
                s.GetPosition() == 0;
       }},
      {"copy from a negative position", "abcd",
       [](MemoryStream& s) {
         MemoryStream d(0);
         s.SetPosition(-2);
         return MemoryStream::CopyFrom(&d, &s, 2, false) == 0 && d.GetSize() == 0;
       }},
      {"copy into itself", "abcd",
       [](MemoryStream& s) { return MemoryStream::CopyFrom(&s, &s, 2, true) == 0; }},
      {"unscramble start past the size", "abcd",
       [](MemoryStream& s) { return s.Unscramble(1, 5, 1) == 0 && Bytes(s, 4) == "abcd"; }},
      {"unscramble negative start", "abcd",
       [](MemoryStream& s) { return s.Unscramble(1, -1, 2) == 0 && Bytes(s, 4) == "abcd"; }},
      {"unscramble count past the size", "abcd",
       [](MemoryStream& s) {
         // Adding 2 to this count would overflow, so a plain start + count comparison could wrap
         // and let it through.
         return s.Unscramble(1, 2, INT64_MAX) == 0 && Bytes(s, 4) == "abcd";
       }},
      {"inflate from a position past the size", z,
       [](MemoryStream& s) {
         MemoryStream out(0);
         // One past the size would leave -1 bytes of input, which as an unsigned count would be
         // huge.
         s.SetPosition(s.GetSize() + 1);
         return MemoryStream::Inflate(&s, &out) == Z_DATA_ERROR;
       }},
  };
  for (const Case& c : cases) {
    // Without this, the report of an earlier case would satisfy the check for this one.
    g_Console.clear();
    MemoryStream* s = StreamOf(c.bytes);
    EXPECT_TRUE(c.fails(*s)) << c.name;
    EXPECT_TRUE(s->HasError()) << c.name;
    EXPECT_NE(g_Console.find("MemoryStream: "), std::string::npos) << c.name;
    MemoryStream_Delete(s);
  }

  // Compressed blocks: each gives null, never the success message.
  const struct {
    const char* name;
    // The zero and negative lengths stand before valid data, so only the length word can be the
    // cause. 0xFFFFFFF0 is -16 as a signed word, and z.size() + 1 is wrong by a single byte.
    std::string bytes;
  } blocks[] = {
      {"no length word", ""},
      {"length word cut short", std::string("\x10\x00", 2)},
      {"zero length", Le32(0) + z},
      {"negative length", Le32(0xFFFFFFF0) + z},
      {"length past the end", Le32(uint32_t(z.size() + 1)) + z},
      {"truncated data", Le32(uint32_t(z.size() - 10)) + z.substr(0, z.size() - 10)},
      {"only the zlib header", Le32(2) + z.substr(0, 2)},
      {"corrupt data", Le32(uint32_t(corrupt.size())) + corrupt},
      {"bad header", Le32(4) + "abcd"},
      {"preset dictionary", Le32(uint32_t(dictionary.size())) + dictionary},
  };
  for (const auto& b : blocks) {
    g_Console.clear();
    // Taken before the source is made, so the count must return to exactly this once the source is
    // deleted.
    const uint32_t live = MemoryManager::BlocksInUse();
    MemoryStream* s = StreamOf(b.bytes);
    EXPECT_EQ(ZDecompressStream(s), nullptr) << b.name;
    EXPECT_EQ(g_Console.find("Done ZDecompressStream"), std::string::npos) << b.name;
    // The colon matters: the ordinary opening message is the same name followed by a space and a
    // number, so it does not match.
    EXPECT_NE(g_Console.find("ZDecompressStream: "), std::string::npos) << b.name;
    MemoryStream_Delete(s);
    EXPECT_EQ(MemoryManager::BlocksInUse(), live) << b.name;  // zlib state released
  }
}

TEST_F(MemoryStreamTest, ConstructionOfABadSizeGivesAnEmptyStream) {
  // The limit is widened before 1 is added, so the sum is taken in 64 bits. INT64_MIN is the value
  // whose negation would overflow.
  for (const int64_t n : {int64_t(-1), int64_t(MemoryStream::kMaxSize) + 1, INT64_MIN}) {
    g_Console.clear();
    MemoryStream s(n);
    EXPECT_EQ(s.GetSize(), 0) << n;
    EXPECT_EQ(s.GetData(), nullptr) << n;
    EXPECT_TRUE(s.HasError()) << n;
    EXPECT_NE(g_Console.find("MemoryStream: "), std::string::npos) << n;
  }
}

TEST_F(MemoryStreamTest, AStreamReportsOnlyItsFirstFailure) {
  MemoryStream s(0);
  for (int i = 0; i < 100; ++i) s.ReadInteger();
  size_t reports = 0;
  // Each search starts one character after the last hit, so the loop counts the separate reports
  // that 100 failed reads produced.
  for (size_t at = g_Console.find("MemoryStream: "); at != std::string::npos;
       at = g_Console.find("MemoryStream: ", at + 1))
    ++reports;
  EXPECT_EQ(reports, 1u);
  s.FromHexString("00");  // new content clears the error
  EXPECT_FALSE(s.HasError());
}

TEST_F(MemoryStreamTest, UnscrambleInvertsTheSeedsPermutation) {
  uint8_t table[256], other[256];
  MemoryStream_MakeScrambleTable(1234, table);
  MemoryStream_MakeScrambleTable(1235, other);
  bool seen[256] = {};
  // 256 entries that reach all 256 values cannot repeat one, so each scrambled byte has exactly
  // one original and can be undone.
  for (int i = 0; i < 256; ++i) seen[table[i]] = true;
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(seen[i]) << i;  // a permutation
  EXPECT_NE(std::memcmp(table, other, 256), 0);

  const std::string plain = "show_message(\"hi\");";
  std::string scrambled = plain;
  // Plain char may be signed, so without the uint8_t cast a byte above 0x7F could index before the
  // table. The first 3 bytes stay plain, matching the start given below.
  for (size_t i = 3; i < scrambled.size(); ++i) scrambled[i] = char(table[uint8_t(scrambled[i])]);
  MemoryStream* s = StreamOf(scrambled);
  EXPECT_EQ(s->Unscramble(1234, 3, 0), 1);  // count 0: to the end
  EXPECT_EQ(Bytes(*s, int64_t(plain.size())), plain);

  std::string part = plain;
  for (size_t i = 2; i < 6; ++i) part[i] = char(table[uint8_t(part[i])]);
  MemoryStream* t = StreamOf(part);
  // Start 2 and count 4 cover bytes 2 to 5, the ones scrambled above. The bytes on either side
  // must come back unchanged, and the position does not move.
  EXPECT_EQ(t->Unscramble(1234, 2, 4), 1);
  EXPECT_EQ(Bytes(*t, int64_t(plain.size())), plain);
  EXPECT_EQ(t->GetPosition(), 0);
  MemoryStream_Delete(s);
  MemoryStream_Delete(t);
}

// Files come from the local folder first, then from the package.
class MemoryStreamFileTest : public MemoryStreamTest {
 protected:
  // The base goes first, so console output made while the folders are set up is captured too;
  // TearDown undoes the steps in reverse.
  void SetUp() override {
    MemoryStreamTest::SetUp();
    m_Folders.Make("/tmp/tess_memorystream_XXXXXX");
    m_Package = m_Folders.temp + "/inst";
    m_Local = m_Folders.temp + "/local";
  }
  void TearDown() override {
    m_Folders.Remove();
    MemoryStreamTest::TearDown();
  }
  static void Put(const std::filesystem::path& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed open fails the test and leaves this function at once, so the null file is not
    // written to.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  HostFolders m_Folders;
  std::filesystem::path m_Package, m_Local;
};

TEST_F(MemoryStreamFileTest, LoadsLocalFirstThenPackageWithSkip) {
  Put(m_Package / "both.bin", "package copy");
  Put(m_Local / "both.bin", "local copy");
  Put(m_Package / "only.bin", "0123456789");
  Put(m_Package / "empty.bin", "");

  MemoryStream s(0);
  EXPECT_EQ(s.LoadFromFile("both.bin", 0), 1);
  EXPECT_EQ(s.GetSize(), 10);
  EXPECT_EQ(Bytes(s, 10), "local copy");

  // Loading replaces the content but not the position: 4 of 10 bytes are skipped, 6 remain, and
  // the position is still 3.
  s.SetPosition(3);
  EXPECT_EQ(s.LoadFromFile("only.bin", 4), 1);
  EXPECT_EQ(s.GetSize(), 6);
  EXPECT_EQ(s.GetPosition(), 3);  // kept
  EXPECT_EQ(Bytes(s, 6), "456789");
  EXPECT_EQ(MemoryManager::IsAllocated(s.GetData()), 1);

  // A skip equal to the file's length is allowed and gives an empty stream. One more byte, 11, is
  // refused further down.
  EXPECT_EQ(s.LoadFromFile("only.bin", 10), 1);
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.LoadFromFile("empty.bin", 0), 1);
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_TRUE(g_Console.find("MemoryStream: ") == std::string::npos);

  EXPECT_EQ(s.LoadFromFile("missing.bin", 0), 0);
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.GetData(), nullptr);
  // A missing file is an ordinary outcome: the call returns 0 and the old content is gone, but no
  // error is set.
  EXPECT_FALSE(s.HasError());

  // A skip outside the file is refused.
  for (const int64_t skip : {int64_t(11), int64_t(-1)}) {
    // A new stream for each skip, so that its error and its null block come from this load alone.
    MemoryStream t(0);
    EXPECT_EQ(t.LoadFromFile("only.bin", skip), 0) << skip;
    EXPECT_EQ(t.GetSize(), 0) << skip;
    EXPECT_EQ(t.GetData(), nullptr) << skip;
    EXPECT_TRUE(t.HasError()) << skip;
  }
  EXPECT_NE(g_Console.find("MemoryStream: "), std::string::npos);

  // A borrowing stream that loads a file owns the new block.
  MemoryStream* lender = StreamOf("xyz");
  MemoryStream b(0);
  MemoryStream::CopyFrom(&b, lender, 3, true);
  EXPECT_EQ(b.LoadFromFile("only.bin", 0), 1);
  EXPECT_FALSE(b.IsBorrowed());
  // Had the load written into the borrowed block, the lender's text would have been overwritten.
  EXPECT_EQ(Bytes(*lender, 3), "xyz");
  MemoryStream_Delete(lender);
}

}  // namespace
