/*
 * Checks the binary buffer by comparing exact bytes, cursor positions and status codes after each
 * operation. The fixture wraps creation, typed writes and typed reads in small helpers, and its
 * teardown deletes the buffers, so no test hands one to the next. For typed writes and reads, 0
 * means success, -1 an unsupported type, -2 no room, -3 a read past the end and -4 a type that a
 * fast buffer refuses. The last test drives the vertex builtins through the global function table,
 * which it fills first and empties afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics_API/VertexFormat.h"
#include "Files/Code/Code_RValue.h"
#include "HostFolders_fixture.h"
#include "fuzz/Buffer_driver.h"

namespace {

// Owns one RValue for the length of a scope. Copying is deleted because two owners of one string
// would both free it.
struct Value {
  RValue v;
  Value() { RValue_SetReal(&v, 0.0); }
  explicit Value(double d) { RValue_SetReal(&v, d); }
  explicit Value(const char* s) { RValue_SetString(&v, s); }
  ~Value() { RValue_Free(&v); }
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  // A value of another kind yields -12345, which no test expects, so a wrong kind shows up as a
  // failed comparison.
  double Real() const { return v.kind == VALUE_REAL ? v.val : -12345.0; }
  std::string Text() const { return v.kind == VALUE_STRING && v.pString ? v.pString : "<none>"; }
};

class BufferTest : public ::testing::Test {
 protected:
  void TearDown() override { Buffer_DeleteAll(); }

  // Suits sizes that Buffer_Create accepts: a refused one gives -1 instead of an id, and that
  // would go straight into Buffer_Get.
  IBuffer* Make(int32_t size, int32_t type, int32_t alignment) { return Buffer_Get(Buffer_Create(size, type, alignment)); }
  static int32_t Write(IBuffer* b, int32_t type, double d) {
    Value v(d);
    return b->Write(type, &v.v);
  }
  static int32_t WriteText(IBuffer* b, int32_t type, const char* s) {
    Value v(s);
    return b->Write(type, &v.v);
  }
  // Drops the status that Read returns. A test that expects -3 from this helper is therefore
  // checking the number the buffer stored in the output value.
  static double Read(IBuffer* b, int32_t type) {
    Value out;
    b->Read(type, &out.v);
    return out.Real();
  }
  // Covers m_Size, the whole block, not just the used part. The bytes are widened to int so that
  // they compare with plain number lists and print as numbers.
  static std::vector<int> Bytes(const IBuffer* b) { return std::vector<int>(b->m_pData, b->m_pData + b->m_Size); }
};

// The U8 takes byte 0 and leaves the cursor at 1. The U32 moves up to the next multiple of 4,
// fills bytes 4 to 7 low byte first, and leaves the cursor at 8. Reading has to apply the same
// rounding to find it again.
TEST_F(BufferTest, TypedWritesFollowTheAlignmentGrid) {
  IBuffer* b = Make(16, eBuffer_Fixed, 4);
  EXPECT_EQ(Write(b, eBuffer_U8, 7), 0);
  EXPECT_EQ(Write(b, eBuffer_U32, 0x01020304), 0);
  EXPECT_EQ(b->m_Cursor, 8);
  EXPECT_EQ(Bytes(b), (std::vector<int>{7, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  b->Seek(0, 0);
  EXPECT_EQ(Read(b, eBuffer_U8), 7);
  EXPECT_EQ(Read(b, eBuffer_U32), 0x01020304);
}

// The third value starts at 8, puts 0x11 and 0x22 in bytes 8 and 9, and continues with 0x33 and
// 0x44 in bytes 0 and 1. One trip round 10 bytes shifts the grid by 10 mod 4 = 2, which
// m_WrapPhase records. The fourth value would sit at 12 on an endless grid, so it goes to index 2;
// without the phase, cursor 2 would be rounded up to 4.
TEST_F(BufferTest, WrapBufferKeepsValuesOnTheGridAcrossTheEnd) {
  IBuffer* b = Make(10, eBuffer_Wrap, 4);
  EXPECT_EQ(Write(b, eBuffer_U32, 0x11111111), 0);
  EXPECT_EQ(Write(b, eBuffer_U32, 0x22222222), 0);
  EXPECT_EQ(Write(b, eBuffer_U32, 0x44332211), 0);
  EXPECT_EQ(Bytes(b), (std::vector<int>{0x33, 0x44, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x11, 0x22}));
  EXPECT_EQ(b->m_WrapPhase, 2);
  EXPECT_EQ(Write(b, eBuffer_U32, 0x0A0B0C0D), 0);
  EXPECT_EQ(b->m_pData[2], 0x0D);
  EXPECT_EQ(b->m_Cursor, 6);
}

// Each row gives the input, the stored bytes and the number read back. 1e12 is 0xE8D4A51000, so a
// U32 keeps 0xD4A51000 = 3567587328. The S16 drops the fraction towards zero, -2.9 to -2, and a
// Bool is true at 0.6 but not at 0.5. An F32 returns the nearest float, so 0.1 does not come back
// as the same double.
TEST_F(BufferTest, NumberConversionsOfEachDataType) {
  struct Case {
    int32_t type;
    double in;
    std::vector<int> bytes;
    double back;
  } cases[] = {
      {eBuffer_U8, -1, {255}, 255},        {eBuffer_S8, -1, {255}, -1},
      {eBuffer_U16, -1, {0, 0}, 0},        {eBuffer_S16, -2.9, {0xFE, 0xFF}, -2},
      // 32-bit items keep the low 32 bits; bytes saturate at the 32-bit ends first.
      {eBuffer_U32, 1e12, {0x00, 0x10, 0xA5, 0xD4}, 3567587328.0},
      {eBuffer_S32, -3e10, {0x00, 0x54, 0xDC, 0x03}, 64771072.0},
      {eBuffer_S32, 4286595264.0, {0xC0, 0x40, 0x80, 0xFF}, -8372032.0},
      {eBuffer_U32, -5, {0, 0, 0, 0}, 0},  {eBuffer_U8, 4286595264.0, {255}, 255},
      {eBuffer_Bool, 0.6, {1}, 1},         {eBuffer_Bool, 0.5, {0}, 0},
      {eBuffer_F32, 0.1, {0xCD, 0xCC, 0xCC, 0x3D}, double(0.1f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The buffer is exactly as large as the expected item, so a conversion that wrote more bytes
    // would be refused instead of returning 0.
    IBuffer* b = Make(int32_t(c.bytes.size()), eBuffer_Fixed, 1);
    EXPECT_EQ(Write(b, c.type, c.in), 0);
    EXPECT_EQ(Bytes(b), c.bytes);
    b->Seek(0, 0);
    EXPECT_EQ(Read(b, c.type), c.back);
  }
  IBuffer* b = Make(8, eBuffer_Fixed, 1);
  Write(b, eBuffer_U64, 5);
  b->Seek(0, 0);
  EXPECT_EQ(Read(b, eBuffer_U64), 5);
}

TEST_F(BufferTest, UnsupportedTypesAndReadsPastTheEnd) {
  IBuffer* b = Make(4, eBuffer_Fixed, 1);
  EXPECT_EQ(Write(b, eBuffer_F16, 1), -1);
  EXPECT_EQ(Write(b, 99, 1), -1);
  EXPECT_EQ(Write(b, eBuffer_F64, 1), -2);
  // This fits only because the refused eight-byte write before it left the cursor at 0.
  EXPECT_EQ(Write(b, eBuffer_U32, 1), 0);
  EXPECT_EQ(Write(b, eBuffer_U8, 1), -2);
  EXPECT_EQ(Read(b, eBuffer_U8), -3);
  // Base 2 counts back from the end, so the cursor is at 3 and a U16 would need bytes 3 and 4 of a
  // 4-byte buffer.
  b->Seek(2, 1);
  EXPECT_EQ(Read(b, eBuffer_U16), -3);
  Value out;
  b->Seek(0, 0);
  EXPECT_EQ(b->Read(eBuffer_F16, &out.v), -1);
  EXPECT_EQ(out.Real(), 0);
}

TEST_F(BufferTest, StringsReadUpToTheUsedSize) {
  IBuffer* b = Make(16, eBuffer_Grow, 1);
  // String reads stop at the used size, so it is set to zero here to make the count start from
  // nothing.
  b->m_UsedSize = 0;
  WriteText(b, eBuffer_Text, "abc");
  EXPECT_EQ(b->m_UsedSize, 3);
  b->Seek(0, 0);
  Value out;
  b->Read(eBuffer_String, &out.v);
  EXPECT_EQ(out.Text(), "abc");
  // The text was written without a terminator, yet the cursor moves past the place where one would
  // stand: three characters plus one.
  EXPECT_EQ(b->m_Cursor, 4);
  b->Seek(0, 0);
  // A null text still takes up a place of its own, otherwise the first read below would return
  // "hi". An empty string reads back as null, and a non-null result belongs to the caller, who
  // frees it.
  b->WriteString(nullptr);
  b->WriteString("hi");
  b->Seek(0, 0);
  EXPECT_EQ(b->ReadString(), nullptr);
  char* hi = b->ReadString();
  EXPECT_STREQ(hi, "hi");
  MemoryManager::Free(hi);
}

TEST_F(BufferTest, GrowBuffersNeverLoopAndRefuseHugeSizes) {
  IBuffer* b = Make(10, eBuffer_Grow, 1);
  // A grow buffer lets the cursor pass the end. The write at 1000 needs 1001 bytes, and doubling
  // from 10 passes 640 and stops at 1280.
  b->Seek(0, 1000);
  EXPECT_EQ(Write(b, eBuffer_U8, 1), 0);
  EXPECT_EQ(b->m_Size, 1280);
  // Zero cannot grow by doubling, so the size is taken from the need instead: 8 bytes for the F64.
  // That also shows that shrinking brought the cursor back from 1001 to 0.
  b->Resize(0);
  EXPECT_EQ(b->m_Size, 0);
  EXPECT_EQ(Write(b, eBuffer_F64, 1), 0);
  EXPECT_EQ(b->m_Size, 8);
  IBuffer* empty = Buffer_Get(Buffer_CreateEmpty());
  EXPECT_EQ(WriteText(empty, eBuffer_String, "abcdefghij"), 0);
  EXPECT_EQ(empty->m_Size, 11);
  IBuffer* wrap = Make(4, eBuffer_Wrap, 1);
  // Wrapping takes positions modulo the size, so a wrap buffer of size 0 needs its own answer in
  // each operation: refusal, position 0, or a fill that simply returns.
  wrap->Resize(0);
  EXPECT_EQ(Write(wrap, eBuffer_U8, 1), -2);
  EXPECT_EQ(Read(wrap, eBuffer_U8), -3);
  EXPECT_EQ(wrap->Seek(1, -5), 0);
  wrap->Fill(0, -1, eBuffer_U8, nullptr, -1, true);
  EXPECT_EQ(Buffer_Create(int32_t(kBufferMaxSize + 1), eBuffer_Fixed, 1), -1);
  EXPECT_EQ(b->Resize(int32_t(kBufferMaxSize + 1)), 0);
  EXPECT_EQ(b->m_Size, 8);
  // The end of this write would be INT32_MAX + 4, which does not fit in 32 signed bits. The sum
  // has to be refused, not allowed to turn negative and pass as small.
  b->Seek(0, INT32_MAX - 4);
  EXPECT_EQ(Write(b, eBuffer_F64, 1), -2);
}

// The request is cut to its low nine bits and then rounded up to a power of two, with 0 becoming
// 1. For example 600 & 511 = 88, which gives 128, while 512 and 1024 both leave 0 and give 1.
TEST_F(BufferTest, AlignmentIsALowNineBitPowerOfTwo) {
  const int32_t cases[][2] = {{0, 1}, {1, 1}, {3, 4}, {300, 512}, {512, 1}, {600, 128}, {1024, 1}};
  for (const auto& c : cases) EXPECT_EQ(Make(4, eBuffer_Fixed, c[0])->m_Alignment, c[1]) << c[0];
}

// Base 0 counts from the start, 1 from the cursor and 2 back from the end. In a fixed buffer a
// negative result becomes 0, but a position beyond the end, such as 30 of 10, is kept. A wrap
// buffer goes round instead: 0 - 3 gives 7, and 7 + 25 = 32 gives 2.
TEST_F(BufferTest, SeekBasesAndWrapPhase) {
  IBuffer* b = Make(10, eBuffer_Fixed, 1);
  EXPECT_EQ(b->Seek(0, -5), 0);
  EXPECT_EQ(b->Seek(1, 30), 30);
  EXPECT_EQ(b->Seek(1, -100), 0);
  EXPECT_EQ(b->Seek(2, 3), 7);
  EXPECT_EQ(b->Seek(2, 30), 0);
  EXPECT_EQ(b->Seek(9, 4), 0);
  IBuffer* w = Make(10, eBuffer_Wrap, 4);
  EXPECT_EQ(w->Seek(1, -3), 7);
  EXPECT_EQ(w->m_WrapPhase, 2);  // back by 10 mod 4
  EXPECT_EQ(w->Seek(1, 25), 2);
}

TEST_F(BufferTest, PeekAndPokeIgnoreBadOffsetsAndWrapInWrapBuffers) {
  IBuffer* b = Make(4, eBuffer_Fixed, 4);
  Value v(0x1234), out;
  b->Poke(3, eBuffer_U16, &v.v);
  b->Poke(-1, eBuffer_U8, &v.v);
  EXPECT_EQ(Bytes(b), (std::vector<int>{0, 0, 0, 0}));
  // Offsets are used as given: rounding 1 up to the grid of 4 would leave no room for the two
  // bytes. A bad offset is skipped by Poke and makes Peek give 0.
  b->Poke(1, eBuffer_U16, &v.v);
  b->Peek(1, eBuffer_U16, &out.v);
  EXPECT_EQ(out.Real(), 0x1234);
  b->Peek(3, eBuffer_U16, &out.v);
  EXPECT_EQ(out.Real(), 0);
  IBuffer* w = Make(4, eBuffer_Wrap, 1);
  // Offset 7 wraps to 3, so the low byte 0x34 lands there and 0x12 lands on byte 0.
  w->Poke(7, eBuffer_U16, &v.v);
  EXPECT_EQ(Bytes(w), (std::vector<int>{0x12, 0, 0, 0x34}));
  Value text("ab");
  w->Poke(1, eBuffer_Text, &text.v);
  EXPECT_EQ(w->m_pData[2], 'b');
}

TEST_F(BufferTest, FastBuffersTakeUnsignedBytesOnly) {
  // The alignment of 8 has no effect here: the second byte goes to index 1, where a grid of 8
  // would find no room.
  IBuffer* f = Make(2, eBuffer_Fast, 8);
  EXPECT_EQ(Write(f, eBuffer_U16, 1), -4);
  EXPECT_EQ(Write(f, eBuffer_U8, -1), 0);
  EXPECT_EQ(Write(f, eBuffer_U8, 2), 0);
  EXPECT_EQ(Write(f, eBuffer_U8, 3), -2);
  f->Seek(0, 0);
  EXPECT_EQ(Read(f, eBuffer_U8), 255);
  EXPECT_EQ(f->m_Cursor, 1);
}

TEST_F(BufferTest, RawTransfersStopAtTheEndOrWrap) {
  IBuffer* g = Make(2, eBuffer_Grow, 1);
  // The block grows to exactly the 5 bytes needed, unlike the typed write that doubles.
  EXPECT_EQ(g->WriteRaw("hello", 1, 5), 5);
  EXPECT_EQ(g->m_Size, 5);
  IBuffer* w = Make(3, eBuffer_Wrap, 1);
  EXPECT_EQ(w->WriteRaw("abcd", 1, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(w->m_pData), 3), "dbc");
  IBuffer* f = Make(3, eBuffer_Fixed, 1);
  char out[8] = {};
  // The result counts bytes, not items: two items of two bytes are asked for and three bytes fit.
  EXPECT_EQ(f->WriteRaw("abcd", 2, 2), 3);
  f->Seek(0, 1);
  EXPECT_EQ(f->ReadRaw(out, 1, 8), 2);
  EXPECT_STREQ(out, "bc");
}

// --- Range operations -------------------------------------------------------------------

TEST_F(BufferTest, CopyBetweenWrapBuffersWrapsEachSide) {
  IBuffer* src = Make(12, eBuffer_Wrap, 1);
  for (int i = 0; i < 12; i++) src->m_pData[i] = uint8_t(i + 1);
  IBuffer* dst = Make(6, eBuffer_Wrap, 1);
  // The result is the position after the last byte written, wrapped to the target: 4 + 10 = 14,
  // and 14 mod 6 = 2.
  EXPECT_EQ(src->Copy(5, 10, dst, 4), 2);
  // 6 7 | 8 9 10 11 12 | 1 | 2 3: the last writes land on 0..1 after the wraps.
  EXPECT_EQ(Bytes(dst), (std::vector<int>{2, 3, 10, 11, 12, 1}));
  IBuffer* grow = Make(4, eBuffer_Grow, 1);
  EXPECT_EQ(src->Copy(0, 3, grow, 10), 13);
  EXPECT_EQ(grow->m_Size, 13);
  uint8_t a[4] = {1, 2, 3, 4}, b[3] = {};
  // The source is read from index 2 as 3, 4, 1, 2 and written from index 1 of three bytes. The
  // final 2 lands on index 1 again and replaces the 3.
  EXPECT_EQ(Buffer_CopyWrapped(b, 3, a, 4, 2, 4, 1, true, true), 2);
  EXPECT_EQ(std::vector<int>(b, b + 3), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(Buffer_CopyWrapped(b, 0, a, 4, 0, 1, 0, false, false), -1);
}

TEST_F(BufferTest, FillPutsValuesOnTheGridAndZeroesTheGaps) {
  IBuffer* b = Make(10, eBuffer_Fixed, 4);
  // The filler makes gaps visible: a byte that Fill skipped would still be 0xAA.
  std::memset(b->m_pData, 0xAA, 10);
  Value v(0x0102);
  b->Fill(0, 10, eBuffer_U16, &v.v, -1, true);
  EXPECT_EQ(Bytes(b), (std::vector<int>{2, 1, 0, 0, 2, 1, 0, 0, 2, 1}));
  // A size of -1 runs to the end. The next grid place after 5 is 8, where four bytes do not fit,
  // so no value is stored, but bytes 5 to 9 are still zeroed.
  b->Fill(5, -1, eBuffer_U32, &v.v, -1, true);
  EXPECT_EQ(Bytes(b), (std::vector<int>{2, 1, 0, 0, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b->m_Cursor, 0);
}

TEST_F(BufferTest, DigestsAndBase64OfRanges) {
  IBuffer* b = Make(3, eBuffer_Fixed, 1);
  std::memcpy(b->m_pData, "abc", 3);
  Value md5, sha1, text;
  b->MD5(&md5.v, 0, -1);
  b->SHA1(&sha1.v, 0, -1);
  // Five bytes are asked for from offset 1, but the range is cut to the two that exist, "bc".
  b->Base64Encode(&text.v, 1, 5);
  EXPECT_EQ(md5.Text(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(sha1.Text(), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(text.Text(), "YmM=");
  IBuffer* w = Make(3, eBuffer_Wrap, 1);
  std::memcpy(w->m_pData, "cab", 3);
  w->MD5(&md5.v, 1, 3);
  EXPECT_EQ(md5.Text(), "900150983cd24fb0d6963f7d28e17f72");
  IBuffer* g = Buffer_Get(Buffer_CreateEmpty());
  EXPECT_EQ(g->Base64Decode("YWI=", 0, -1), 1);
  EXPECT_EQ(Bytes(g), (std::vector<int>{'a', 'b', 0, 0, 0, 0, 0}));
  EXPECT_EQ(g->Base64Decode(nullptr, 0, -1), 0);
}

class BufferFileTest : public BufferTest {
 protected:
  void SetUp() override { folders.Make("/tmp/buffer_test_XXXXXX"); }
  // Overrides the base teardown, so it has to call it to delete the buffers before the folders go.
  void TearDown() override {
    BufferTest::TearDown();
    folders.Remove();
  }
  HostFolders folders;
};

TEST_F(BufferFileTest, SaveAndLoadGoThroughTheLocalFolderThenThePackage) {
  IBuffer* b = Make(6, eBuffer_Fixed, 1);
  std::memcpy(b->m_pData, "abcdef", 6);
  EXPECT_EQ(b->Save("sub/out.bin", 2, 3), 1);
  EXPECT_EQ(ReadHostFile(folders.temp + "/local/sub/out.bin"), "cde");
  WriteHostFile(folders.temp + "/inst/shipped.bin", "XYZ");
  IBuffer* g = Buffer_Get(Buffer_CreateEmpty());
  // Skips one byte of the file, takes the rest and places it at offset 2, so the buffer grows to 4
  // with zeros in front. The refused loads below leave that content size alone.
  EXPECT_EQ(g->Load("shipped.bin", 1, -1, 2), 1);
  EXPECT_EQ(Bytes(g), (std::vector<int>{0, 0, 'Y', 'Z'}));
  EXPECT_EQ(g->Load("http://example.com/x", 0, -1, 0), 0);
  EXPECT_EQ(g->Load("missing", 0, -1, 0), 0);
  EXPECT_EQ(g->Load("../../etc/passwd", 0, -1, 0), 0);
  EXPECT_EQ(g->m_Size, 4);
}

// The fuzzing corpus of buffer_load and the buffer operations, replayed under
// the sanitizers: no input reads or writes outside a buffer.
TEST_F(BufferTest, FuzzCorpusStaysInsideTheBuffers) {
  // The count must be above zero, so a replay that finds no inputs fails instead of passing
  // silently.
  EXPECT_GT(corpus_replay::ForEachInput("Buffer", BufferFuzz_Run), 0);
}

}  // namespace

// Release mode binds the vertex builtins to their fast routines: each appends
// its values with no check but the growth of the block, and an index naming
// no buffer is ignored.
TEST(VertexBufferFast, FastWritersAppendAndCountWholeVertices) {
  Code_Function_Free();
  Function_Vertex_Register();
  Function_VertexFormat_Register();
  // Looks the name up on every call, so a routine rebound by Vertex_Register_Fast takes effect at
  // once. There is room for eight arguments. The number is taken before the result is freed.
  auto call = [](const char* name, std::initializer_list<double> values) {
    int32_t id = -1;
    EXPECT_EQ(Code_Function_Find(name, &id), 1) << name;
    RValue args[8] = {};
    int n = 0;
    for (double v : values) RValue_SetReal(&args[n++], v);
    RValue result{};
    Code_Function_Get(id)->routine(result, nullptr, nullptr, n, args);
    const double value = RValue_AsReal(&result);
    RValue_Free(&result);
    return value;
  };
  call("vertex_format_begin", {});
  call("vertex_format_add_position", {});
  call("vertex_format_add_custom", {6, 5});
  const double format = call("vertex_format_end", {});
  const double vb = call("vertex_create_buffer_ext", {10});
  EXPECT_EQ(call("vertex_get_buffer_size", {vb}), 256.0);
  // The format is attached here, before the switch to the fast routines. Position takes 8 bytes
  // and the four-byte element 4, so one vertex is 12 bytes.
  call("vertex_begin", {vb, format});
  Vertex_Register_Fast(true);
  for (int i = 0; i < 20; ++i) {
    call("vertex_position", {vb, double(i), 2});
    call("vertex_ubyte4", {vb, 1, 2, 258, -1});
  }
  call("vertex_ubyte4", {99, 1, 2, 3, 4});  // no such buffer: ignored
  const VertexBuffer* b = VertexBuffer_Get(int32_t(vb));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->used, 20u * 12u);
  EXPECT_EQ(b->vertexCount, 20);
  EXPECT_EQ(b->capacity, 256u);
  // Compares the first vertex's bytes after its position. Values keep their low 8 bits: 258
  // becomes 2 and -1 becomes 0xFF.
  EXPECT_EQ(std::memcmp(b->data + 8, "\x01\x02\x02\xFF", 4), 0);
  call("vertex_position", {vb, 1, 2});
  call("vertex_ubyte4", {vb, 1, 2, 3, 4});
  EXPECT_EQ(b->capacity, 256u);
  // Past 256 bytes the block grows by half plus one vertex.
  call("vertex_position", {vb, 1, 2});
  EXPECT_EQ(b->used, 260u);
  EXPECT_EQ(b->capacity, 256u + 12u + 128u);
  // The binding is global, so the ordinary routines are put back before the tables are freed.
  Vertex_Register_Fast(false);
  VertexBuffer_Free_All();
  VertexFormat_Free_All();
  Code_Function_Free();
}
