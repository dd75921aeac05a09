// Binary buffers: a block of bytes that game code names by an integer id and
// reads and writes as typed values at a cursor, at offsets and as whole byte
// ranges. IBuffer holds the fields and the shared operations; Buffer_Standard
// (fixed, grow, wrap and vertex kinds) and Buffer_Fast (unsigned bytes only)
// give the typed ones. Values cross the boundary as game values: numbers as
// reals, texts as strings; an out value is set to the real 0 first.
//
// Sizes are 32-bit and signed; every size and end position is worked out in
// 64 bits, and no buffer's storage reaches 2 GiB (a resize or a grow past it
// is refused and changes nothing).
#pragma once

#include <cstdint>

#include "Files/Code/Code_RValue.h"

struct RValue;

enum BufferType : int32_t {
  eBuffer_Fixed = 0,
  eBuffer_Grow = 1,
  eBuffer_Wrap = 2,
  eBuffer_Fast = 3,
  eBuffer_VBuffer = 4,  // a fixed buffer in every operation here
};

enum BufferDataType : int32_t {
  eBuffer_U8 = 1,
  eBuffer_S8 = 2,
  eBuffer_U16 = 3,
  eBuffer_S16 = 4,
  eBuffer_U32 = 5,
  eBuffer_S32 = 6,
  eBuffer_F16 = 7,  // not supported
  eBuffer_F32 = 8,
  eBuffer_F64 = 9,
  eBuffer_Bool = 10,
  eBuffer_String = 11,  // the text and its NUL
  eBuffer_U64 = 12,     // the eight bytes of the double, unchanged
  eBuffer_Text = 13,    // the text without a NUL
};

// The largest size a buffer may have: size + alignment stays below 2 GiB.
constexpr int64_t kBufferMaxSize = 0x7FFFFFFF - 1024;

// Bytes of one value of a data type: 1, 2, 4 or 8; 0 for texts and unknown types.
int32_t Buffer_SizeOf(int32_t type);

class IBuffer {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  // A cleared buffer of size bytes (below 0 counts as 0; past kBufferMaxSize
  // the buffer is made empty). alignment: its low 9 bits rounded up to a power
  // of two, 0 giving 1.
  IBuffer(int32_t size, int32_t type, int32_t alignment);
  // Empty: size 0, a grow buffer, alignment 1, no storage.
  IBuffer();
  // Over memory that the caller hands in (unaligned); owns: freed with the buffer.
  IBuffer(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns);
  virtual ~IBuffer();
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  // Typed operations. Write → 0, -1 (type not supported), -2 (no room), -4
  // (a fast buffer and another type than u8). Read → 0 or -1 (type not
  // supported); past the end the value is the real -3.
  virtual int32_t Write(int32_t type, const RValue* value) = 0;
  virtual int32_t Read(int32_t type, RValue* out) = 0;
  // base 0 from the start, 1 relative, 2 from the end; the new cursor.
  int32_t Seek(int32_t base, int32_t offset);
  virtual void Peek(int32_t offset, int32_t type, RValue* out) = 0;
  virtual void Poke(int32_t offset, int32_t type, const RValue* value) = 0;

  // Whole ranges (Buffer_Range.cpp). Save/Load → 1 or 0.
  int32_t Save(const char* fileName, int32_t offset, int32_t size);
  int32_t Load(const char* fileName, int32_t sourceOffset, int32_t size, int32_t destOffset);
  void Base64Encode(RValue* out, int32_t offset, int32_t size);
  int32_t Base64Decode(const char* text, int32_t offset, int32_t size);
  void MD5(RValue* out, int32_t offset, int32_t size);
  void SHA1(RValue* out, int32_t offset, int32_t size);
  // Keeps the bytes up to the smaller size, clears the rest. A size below 0
  // counts as 0 (no storage); past kBufferMaxSize nothing changes (0 result).
  int32_t Resize(int32_t newSize);
  // Copies into dest; the end offset in dest, or -1.
  int32_t Copy(int32_t offset, int32_t size, IBuffer* dest, int32_t destOffset);
  void Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride, bool zeroGaps);
  // The pixels of a surface (R, G, B, A bytes), row after row from offset,
  // each row of width x 4 bytes followed by rowGap bytes left alone. Nothing
  // when the surface is missing or a row would leave the buffer. The mode is
  // not used (Buffer_Surface.cpp).
  void GetSurface(int32_t surface, int32_t mode, int32_t offset, int32_t rowGap);

  // The copier behind Copy, Load, Base64Decode and the asynchronous loads:
  // the end offset in this buffer, or -1.
  int32_t CopyFromMemory(const void* source, int32_t sourceSize, int32_t sourceOffset, int32_t count,
                         int32_t destOffset, bool grow, bool destWrap, bool sourceWrap);
  // A new memory-manager block (the caller frees it) with a copy of the
  // range; null and 0 for an empty buffer.
  void CopyRangeOut(uint8_t** out, int32_t* outLength, int32_t offset, int32_t size);
  // CopyFromMemory, growing grow buffers and empty ones, wrapping wrap buffers.
  int32_t WriteMemoryAt(const void* memory, int32_t length, int32_t sourceOffset, int32_t count,
                        int32_t destOffset);
  // The bytes of work that finished later (a download, an asynchronous load)
  // at destOffset: count bytes from the start of memory (-1 all). Only a grow
  // buffer grows; a fixed buffer keeps its size (what does not fit is left
  // out) and a wrap buffer wraps. The end offset, or -1 when nothing fits.
  int32_t WriteResult(const void* memory, int32_t length, int32_t count, int32_t destOffset);

  // A text as data type 11 (null as the text "\x04"), and back (a new
  // memory-manager text, null for "\x04").
  void WriteString(const char* text);
  char* ReadString();
  // Untyped transfers at the cursor; the bytes moved.
  int32_t WriteRaw(const void* source, int32_t elementSize, int32_t count);
  int32_t ReadRaw(void* dest, int32_t elementSize, int32_t count);

  bool Wraps() const { return m_Type == eBuffer_Wrap && m_Size > 0; }
  // Raises the used size to end, never past the size.
  void RaiseUsed(int64_t end);

  uint8_t* m_pStorage = nullptr;  // memory-manager block (or the caller's memory)
  int32_t m_StorageSize = 0;
  uint8_t* m_pData = nullptr;
  int32_t m_Size = 0;
  int32_t m_Alignment = 1;
  int32_t m_Type = eBuffer_Grow;
  int32_t m_Cursor = 0;
  int32_t m_UsedSize = 0;
  int32_t m_WrapPhase = 0;
  int32_t m_UseCount = 0;  // holders beyond one call; game code cannot delete while above 0
  // The runner let go of it (Buffer_DeleteHeld) while a holder still used it:
  // the last holder deletes it once done.
  bool m_Released = false;
  // The runner's own, lent to game code for an event and let go of after it
  // (Buffer_DeleteHeld).
  bool m_Lent = false;
  // Posted events that name the buffer and keep it until they are delivered:
  // a delete by the runner or by game code meanwhile only marks it released.
  int32_t m_EventHolds = 0;
  bool m_OwnsStorage = true;
  // Given by the buffer table, never twice in a run: a holder of an id tells
  // its own buffer from one made later with the same id (Buffer_Hold).
  int64_t m_Serial = 0;
};

class Buffer_Standard : public IBuffer {
 public:
  using IBuffer::IBuffer;
  int32_t Write(int32_t type, const RValue* value) override;
  int32_t Read(int32_t type, RValue* out) override;
  void Peek(int32_t offset, int32_t type, RValue* out) override;
  void Poke(int32_t offset, int32_t type, const RValue* value) override;

 private:
  // The cursor moved onto the alignment grid (and round, in a wrap buffer).
  void AlignCursor();
};

class Buffer_Fast : public IBuffer {
 public:
  using IBuffer::IBuffer;
  int32_t Write(int32_t type, const RValue* value) override;
  int32_t Read(int32_t type, RValue* out) override;
  void Peek(int32_t offset, int32_t type, RValue* out) override;
  void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// A buffer as a value stream: raw writes at its cursor, a grow buffer
// doubling as it fills; reads give nothing.
class BufferWriteStream : public IValueStream {
 public:
  explicit BufferWriteStream(IBuffer* buffer) : m_pBuffer(buffer) {}
  void WriteBytes(const void* data, uint32_t n) override {
    IBuffer* const b = m_pBuffer;
    const int64_t end = int64_t(b->m_Cursor < 0 ? 0 : b->m_Cursor) + n;
    if (b->m_Type == eBuffer_Grow && end > b->m_Size) {
      int64_t size = b->m_Size > 0 ? b->m_Size : 1;
      while (size < end) size *= 2;
      if (size > kBufferMaxSize) size = end;
      if (size <= kBufferMaxSize) b->Resize(int32_t(size));
    }
    b->WriteRaw(data, 1, int32_t(n));
  }
  uint32_t ReadBytes(void*, uint32_t) override { return 0; }

 private:
  IBuffer* m_pBuffer;
};

// The bytes of one value of a data type, as a typed write stores them.
struct BufferValueBytes {
  const uint8_t* pBytes;
  int64_t length;
  uint8_t scratch[8];
};
// 0 with the bytes filled; -1 for f16, unknown types and a value of the wrong
// kind (a text for a number type or a number for a text type).
int32_t Buffer_ValueBytes(int32_t type, const RValue* value, BufferValueBytes* out);

// The copier between two plain blocks (no growth, no used size): the end
// offset in dest, or -1.
int32_t Buffer_CopyWrapped(void* dest, int32_t destSize, const void* source, int32_t sourceSize,
                           int32_t sourceOffset, int32_t count, int32_t destOffset, bool destWrap, bool sourceWrap);
