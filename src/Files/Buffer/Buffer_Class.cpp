/*
 * Stores typed values and raw bytes in a block of memory with a cursor, for fixed, growing and
 * wrapping buffers. IBuffer owns the storage and does resizing, seeking and raw copies;
 * Buffer_Standard adds aligned, typed access, and Buffer_Fast handles single unsigned bytes
 * without alignment. A typed write aligns the cursor, turns the value into bytes with
 * Buffer_ValueBytes, makes room if it may and then copies; a read aligns, copies out and decodes.
 * The cursor, the used size and, for wrapping buffers, a phase that keeps alignment steady across
 * turns are shared by these steps.
 */
#include "Files/Buffer/Buffer_Class.h"

#include <cmath>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_RValue.h"
#include "Memory/MemoryManager.h"

namespace {

// The requested alignment's low 9 bits rounded up to a power of two; 0 gives 1.
int32_t Buffer_PowerOfTwoAlignment(int32_t requested) {
  // A request of 3 gives 4 and 300 gives 512. The result has to be a power of two because Resize
  // and AlignCursor use it as a bit mask.
  const int32_t low = requested & 0x1FF;
  int32_t alignment = 1;
  while (alignment < low) alignment <<= 1;
  return alignment;
}

void Buffer_SetOut(RValue* out, double d) {
  // The old value is released first, since out may still hold a string from an earlier read.
  RValue_Free(out);
  RValue_SetReal(out, d);
}

// A value of a fixed-size type back from its little-endian bytes.
double Buffer_Decode(int32_t type, const uint8_t* p) {
  switch (type) {
    case eBuffer_U8:
    case eBuffer_Bool: return double(p[0]);
    case eBuffer_S8: return double(int8_t(p[0]));
    case eBuffer_U16: return double(uint16_t(p[0] | (p[1] << 8)));
    // The cast to int16_t brings back the sign: bytes FE FF make 0xFFFE, which is -2.
    case eBuffer_S16: return double(int16_t(uint16_t(p[0] | (p[1] << 8))));
    case eBuffer_U32: {
      uint32_t u;
      std::memcpy(&u, p, 4);
      return double(u);
    }
    case eBuffer_S32: {
      int32_t s;
      std::memcpy(&s, p, 4);
      return double(s);
    }
    case eBuffer_F32: {
      float f;
      std::memcpy(&f, p, 4);
      return double(f);
    }
    // Both types take the eight bytes as a double, matching what Buffer_ValueBytes stores for
    // them.
    case eBuffer_F64:
    case eBuffer_U64: {
      double d;
      std::memcpy(&d, p, 8);
      return d;
    }
    default: return 0.0;
  }
}

// The types peek reads and poke writes (poke also takes both text types).
bool Buffer_PeekType(int32_t type) {
  // The two ranges depend on the order of the type constants, so inserting or moving one changes
  // what peek and poke accept.
  return (type >= eBuffer_U8 && type <= eBuffer_S32) || (type >= eBuffer_F32 && type <= eBuffer_Bool);
}

}  // namespace

int32_t Buffer_SizeOf(int32_t type) {
  switch (type) {
    case eBuffer_U8:
    case eBuffer_S8:
    case eBuffer_Bool: return 1;
    case eBuffer_U16:
    case eBuffer_S16:
    // This type has a size but no conversion: Buffer_ValueBytes and Buffer_Standard::Read both
    // refuse it with -1.
    case eBuffer_F16: return 2;
    case eBuffer_U32:
    case eBuffer_S32:
    case eBuffer_F32: return 4;
    case eBuffer_F64:
    case eBuffer_U64: return 8;
    default: return 0;
  }
}

// Gives 0 with the bytes in out, or -1 when value and type do not match; text is not converted to
// a number, nor a number to text. For text, pBytes points into the value itself, so the result is
// good only while that value stays unchanged. For the other types it points at out's own scratch
// bytes.
int32_t Buffer_ValueBytes(int32_t type, const RValue* value, BufferValueBytes* out) {
  out->pBytes = out->scratch;
  out->length = Buffer_SizeOf(type);
  if (value == nullptr) return -1;
  if (type == eBuffer_String || type == eBuffer_Text) {
    if (RValue_Kind(value) != VALUE_STRING) return -1;
    const char* text = value->pString != nullptr ? value->pString : "";
    out->pBytes = reinterpret_cast<const uint8_t*>(text);
    // The string type counts its terminator and the text type does not: "ab" takes 3 bytes as one
    // and 2 as the other.
    out->length = int64_t(std::strlen(text)) + (type == eBuffer_String ? 1 : 0);
    return 0;
  }
  if (RValue_Kind(value) == VALUE_STRING) return -1;
  const double d = RValue_AsReal(value);
  uint8_t* const p = out->scratch;
  switch (type) {
    case eBuffer_U8:
    case eBuffer_S8: p[0] = Real_ItemByte(d); break;
    case eBuffer_U16: {
      const uint32_t u = Real_ItemUInt32(d);
      p[0] = uint8_t(u);
      p[1] = uint8_t(u >> 8);
      break;
    }
    case eBuffer_S16: {
      const uint32_t u = uint32_t(Real_BitsToInt32(d));
      p[0] = uint8_t(u);
      p[1] = uint8_t(u >> 8);
      break;
    }
    case eBuffer_U32: {
      const uint32_t u = Real_ItemUInt32(d);
      std::memcpy(p, &u, 4);
      break;
    }
    case eBuffer_S32: {
      const int32_t s = Real_BitsToInt32(d);
      std::memcpy(p, &s, 4);
      break;
    }
    case eBuffer_F32: {
      const float f = float(d);
      std::memcpy(p, &f, 4);
      break;
    }
    case eBuffer_F64:
    case eBuffer_U64: std::memcpy(p, &d, 8); break;
    // Anything above 0.5 is stored as 1, so exactly 0.5 is stored as 0.
    case eBuffer_Bool: p[0] = d > 0.5 ? 1 : 0; break;
    default: return -1;
  }
  return 0;
}

// --- IBuffer --------------------------------------------------------------------------

void* IBuffer::operator new(std::size_t size) {
  return MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Zero);
}

void IBuffer::operator delete(void* p) { MemoryManager::Free(p); }

// The alignment must be set before Resize runs, which pads the block by it. The whole zeroed block
// counts as used from the start.
IBuffer::IBuffer(int32_t size, int32_t type, int32_t alignment)
    : m_Alignment(Buffer_PowerOfTwoAlignment(alignment)), m_Type(type) {
  Resize(size);
  m_UsedSize = m_Size;
}

IBuffer::IBuffer() = default;

// Wraps memory that already exists, without copying or moving it, so the alignment here affects
// cursor positions and not the address. With owns set, the memory must be a memory-manager block,
// as it is released with MemoryManager::Free. Null memory or a size of 0 or less gives an empty
// buffer.
IBuffer::IBuffer(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns)
    : m_pStorage(static_cast<uint8_t*>(memory)),
      m_StorageSize(memory != nullptr && size > 0 ? size : 0),
      m_pData(static_cast<uint8_t*>(memory)),
      m_Size(memory != nullptr && size > 0 ? size : 0),
      m_Alignment(Buffer_PowerOfTwoAlignment(alignment)),
      m_Type(type),
      m_OwnsStorage(owns) {
  m_UsedSize = m_Size;
}

IBuffer::~IBuffer() {
  // The storage pointer is freed, not m_pData, which may lie a few bytes further on for alignment.
  if (m_OwnsStorage) MemoryManager::Free(m_pStorage);
}

// The used size only rises here and is held to the buffer's size; text reads stop at it.
void IBuffer::RaiseUsed(int64_t end) {
  if (end > m_Size) end = m_Size;
  if (end > m_UsedSize) m_UsedSize = int32_t(end);
}

// Moves the contents to a new zeroed block and gives 1, or gives 0 with the buffer unchanged when
// the size is above the limit. Earlier copies of m_pData are invalid after a success.
int32_t IBuffer::Resize(int32_t newSize) {
  if (newSize < 0) newSize = 0;
  if (newSize > kBufferMaxSize) return 0;
  uint8_t* storage = nullptr;
  uint8_t* data = nullptr;
  int32_t storageSize = 0;
  if (newSize > 0) {
    // The spare bytes leave room to move the start up. With alignment 16 and a block at 0x1008,
    // the data start at 0x1010.
    storageSize = newSize + m_Alignment;
    storage = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(storageSize), __FILE__, __LINE__, MemoryFill::Zero));
    const uintptr_t mask = uintptr_t(m_Alignment) - 1;
    data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage) + mask) & ~mask);
    const int32_t keep = newSize < m_Size ? newSize : m_Size;
    if (keep > 0 && m_pData != nullptr) std::memcpy(data, m_pData, size_t(keep));
  }
  // The old block goes only after its bytes are copied. Memory that was not owned is left to its
  // holder, and from here on the buffer owns its new block.
  if (m_OwnsStorage) MemoryManager::Free(m_pStorage);
  m_pStorage = storage;
  m_StorageSize = storageSize;
  m_pData = data;
  m_Size = newSize;
  m_OwnsStorage = true;
  // A cursor at or beyond the new end returns to the start, where the phase is 0 again.
  if (m_Cursor >= newSize) {
    m_Cursor = 0;
    m_WrapPhase = 0;
  }
  if (m_UsedSize > newSize) m_UsedSize = newSize;
  RaiseUsed(m_Cursor);
  return 1;
}

// Base 0 counts from the start, 1 from the cursor and 2 back from the end; another base leaves the
// cursor alone. Without wrapping, the cursor may be placed past the end.
int32_t IBuffer::Seek(int32_t base, int32_t offset) {
  switch (base) {
    case 0:
      m_Cursor = offset > 0 ? offset : 0;
      m_WrapPhase = 0;
      break;
    case 1: {
      int64_t cursor = int64_t(m_Cursor) + offset;
      if (Wraps()) {
        // Round by whole turns; each turn moves the phase by size mod alignment.
        int64_t turns = 0;
        // Size 10, alignment 4, cursor 8 and offset 5 give 13: one turn, cursor 3, phase 2. Going
        // back, cursor 2 and offset -5 give -3: the division rounds up to one turn back, so the
        // cursor is 7 and the phase again 2.
        if (cursor < 0)
          turns = -((-cursor + m_Size - 1) / m_Size);
        else if (cursor >= m_Size)
          turns = cursor / m_Size;
        cursor -= turns * m_Size;
        const int64_t step = (turns % m_Alignment) * (m_Size % m_Alignment);
        // The second remainder brings a negative phase back into 0 to alignment - 1.
        m_WrapPhase = int32_t(((m_WrapPhase + step) % m_Alignment + m_Alignment) % m_Alignment);
      } else if (cursor < 0) {
        cursor = 0;
      }
      m_Cursor = cursor > INT32_MAX ? INT32_MAX : int32_t(cursor);
      break;
    }
    case 2: {
      // In a buffer of 10, offset 3 lands on 7; a negative offset lands on the end itself.
      const int32_t back = offset < 0 ? 0 : (offset > m_Size ? m_Size : offset);
      m_Cursor = m_Size - back;
      m_WrapPhase = 0;
      break;
    }
    default: break;
  }
  return m_Cursor;
}

void IBuffer::WriteString(const char* text) {
  RValue value;
  // Null is stored as a one-character marker, which ReadString turns back into null; empty text
  // stays distinct from it.
  RValue_SetString(&value, text != nullptr ? text : "\x04");
  Write(eBuffer_String, &value);
  RValue_Free(&value);
}

// The caller owns the returned block and must free it. Null means the stored marker or that no
// text could be read.
char* IBuffer::ReadString() {
  RValue value;
  RValue_SetReal(&value, 0.0);
  Read(eBuffer_String, &value);
  char* text = nullptr;
  if (RValue_Kind(&value) == VALUE_STRING && value.pString != nullptr && std::strcmp(value.pString, "\x04") != 0) {
    text = value.pString;
    // Clearing the pointer keeps RValue_Free from releasing the text that is being handed over.
    value.pString = nullptr;
  }
  RValue_Free(&value);
  return text;
}

// Copies bytes at the cursor without alignment and gives the number of bytes written. A growing
// buffer grows to exactly the needed size, or writes nothing if it cannot; a fixed one takes only
// what fits.
int32_t IBuffer::WriteRaw(const void* source, int32_t elementSize, int32_t count) {
  if (source == nullptr || elementSize <= 0 || count <= 0) return 0;
  int64_t length = int64_t(elementSize) * count;
  const int64_t cursor = m_Cursor < 0 ? 0 : m_Cursor;
  if (m_Type == eBuffer_Grow && cursor + length > m_Size) {
    if (cursor + length > kBufferMaxSize || !Resize(int32_t(cursor + length))) return 0;
  }
  const uint8_t* src = static_cast<const uint8_t*>(source);
  if (Wraps()) {
    int64_t at = cursor % m_Size;
    int64_t done = 0;
    while (done < length) {
      // Each piece ends at the buffer's end at the latest. With size 10, cursor 8 and 5 bytes, 2
      // go to the end, 3 to the start, and the cursor ends at 3.
      const int64_t piece = length - done < m_Size - at ? length - done : m_Size - at;
      std::memcpy(m_pData + at, src + done, size_t(piece));
      RaiseUsed(at + piece);
      done += piece;
      at = (at + piece) % m_Size;
    }
    m_Cursor = int32_t(at);
    return int32_t(length);
  }
  if (cursor >= m_Size) return 0;
  if (cursor + length > m_Size) length = m_Size - cursor;
  std::memcpy(m_pData + cursor, src, size_t(length));
  m_Cursor = int32_t(cursor + length);
  RaiseUsed(m_Cursor);
  return int32_t(length);
}

// The counterpart of WriteRaw. It does not grow the buffer, and the limit is the buffer's size,
// not the used size.
int32_t IBuffer::ReadRaw(void* dest, int32_t elementSize, int32_t count) {
  if (dest == nullptr || elementSize <= 0 || count <= 0) return 0;
  int64_t length = int64_t(elementSize) * count;
  const int64_t cursor = m_Cursor < 0 ? 0 : m_Cursor;
  uint8_t* out = static_cast<uint8_t*>(dest);
  if (Wraps()) {
    int64_t at = cursor % m_Size;
    int64_t done = 0;
    while (done < length) {
      const int64_t piece = length - done < m_Size - at ? length - done : m_Size - at;
      std::memcpy(out + done, m_pData + at, size_t(piece));
      done += piece;
      at = (at + piece) % m_Size;
    }
    m_Cursor = int32_t(at);
    return int32_t(length);
  }
  if (cursor >= m_Size) return 0;
  if (cursor + length > m_Size) length = m_Size - cursor;
  std::memcpy(out, m_pData + cursor, size_t(length));
  m_Cursor = int32_t(cursor + length);
  return int32_t(length);
}

// --- Buffer_Standard ----------------------------------------------------------------------

void Buffer_Standard::AlignCursor() {
  const int64_t a = m_Alignment;
  // The phase is added before rounding and taken off afterwards, so alignment follows the distance
  // travelled, not the offset in the block. With alignment 4, cursor 3 and phase 2, the position 5
  // rounds to 8 and the cursor becomes 6.
  int64_t cursor = ((int64_t(m_Cursor) + a + m_WrapPhase - 1) & ~(a - 1)) - m_WrapPhase;
  if (Wraps() && cursor >= m_Size) {
    const int64_t turns = cursor / m_Size;
    cursor -= turns * m_Size;
    // Passing the end adds the size's remainder to the phase: size 10, alignment 4 and cursor 9
    // round to 12, giving cursor 2 and phase 2.
    m_WrapPhase = int32_t((m_WrapPhase + (turns % a) * (m_Size % a)) % a);
  }
  m_Cursor = cursor > INT32_MAX ? INT32_MAX : int32_t(cursor);
}

// Gives 0, -1 for a value that does not suit the type, or -2 when there is no room. The cursor is
// aligned before these checks, so a failed write can still have moved it.
int32_t Buffer_Standard::Write(int32_t type, const RValue* value) {
  if (value == nullptr) return -1;
  AlignCursor();
  const bool grow = m_Type == eBuffer_Grow;
  if (m_Cursor >= m_Size && !grow) return -2;
  BufferValueBytes bytes;
  if (Buffer_ValueBytes(type, value, &bytes) != 0) return -1;
  const int64_t end = int64_t(m_Cursor) + bytes.length;
  if (end > m_Size) {
    if (grow) {
      // Doubling from the value's own size when the buffer is empty.
      int64_t size = m_Size > 0 ? m_Size : (bytes.length > 0 ? bytes.length : 1);
      while (size < end) size *= 2;
      // When doubling overshoots the limit, the exact size needed is tried instead.
      if (size > kBufferMaxSize) size = end;
      if (size > kBufferMaxSize || !Resize(int32_t(size))) return -2;
    } else if (!Wraps()) {
      return -2;
    }
  }
  if (Wraps()) {
    int64_t done = 0;
    int64_t at = m_Cursor;
    while (done < bytes.length) {
      const int64_t piece = bytes.length - done < m_Size - at ? bytes.length - done : m_Size - at;
      std::memcpy(m_pData + at, bytes.pBytes + done, size_t(piece));
      RaiseUsed(at + piece);
      done += piece;
      at += piece;
      // The turn is made only while bytes remain. A value that ends exactly at the end leaves the
      // cursor there, and AlignCursor makes the turn and counts its phase on the next access.
      if (at >= m_Size && done < bytes.length) {
        at = 0;
        m_WrapPhase = (m_WrapPhase + m_Size % m_Alignment) % m_Alignment;
      }
    }
    m_Cursor = int32_t(at);
  } else {
    if (bytes.length > 0) std::memcpy(m_pData + m_Cursor, bytes.pBytes, size_t(bytes.length));
    m_Cursor = int32_t(end);
  }
  RaiseUsed(m_Cursor);
  return 0;
}

int32_t Buffer_Standard::Read(int32_t type, RValue* out) {
  if (out == nullptr) return -1;
  Buffer_SetOut(out, 0.0);
  AlignCursor();
  if (m_Cursor >= m_Size) {
    // Reading at the end is reported by the value -3 in out, with a result of 0; the caller has to
    // look at the value.
    Buffer_SetOut(out, -3.0);
    return 0;
  }
  if (type == eBuffer_String || type == eBuffer_Text) {
    // Text ends at the used size even without a terminator, and it does not continue round a
    // wrapping buffer.
    const int32_t limit = m_UsedSize < m_Size ? m_UsedSize : m_Size;
    const uint8_t* const start = m_pData + m_Cursor;
    int64_t length = 0;
    if (m_Cursor < limit) {
      const void* nul = std::memchr(start, 0, size_t(limit - m_Cursor));
      length = nul != nullptr ? static_cast<const uint8_t*>(nul) - start : limit - m_Cursor;
    }
    RValue_Free(out);
    out->pString = MemoryManager_StrNDup(reinterpret_cast<const char*>(start), size_t(length), __FILE__, __LINE__);
    out->kind = VALUE_STRING;
    // The extra 1 steps over the terminator: text from 4 with its zero at 7 has length 3 and
    // leaves the cursor at 8.
    const int64_t cursor = int64_t(m_Cursor) + length + 1;
    m_Cursor = cursor > INT32_MAX ? INT32_MAX : int32_t(cursor);
    return 0;
  }
  const int32_t length = Buffer_SizeOf(type);
  if (length == 0 || type == eBuffer_F16) return -1;
  uint8_t bytes[8];
  if (!Wraps()) {
    if (int64_t(m_Cursor) + length > m_Size) {
      Buffer_SetOut(out, -3.0);
      return 0;
    }
    std::memcpy(bytes, m_pData + m_Cursor, size_t(length));
    m_Cursor += length;
  } else {
    int32_t at = m_Cursor;
    for (int32_t i = 0; i < length; i++) {
      bytes[i] = m_pData[at++];
      if (at >= m_Size && i + 1 < length) {
        at = 0;
        m_WrapPhase = (m_WrapPhase + m_Size % m_Alignment) % m_Alignment;
      }
    }
    m_Cursor = at;
  }
  Buffer_SetOut(out, Buffer_Decode(type, bytes));
  return 0;
}

// Reads at an absolute offset without aligning or moving the cursor. A refused type or a range
// outside the buffer leaves 0 in out.
void Buffer_Standard::Peek(int32_t offset, int32_t type, RValue* out) {
  if (out == nullptr) return;
  Buffer_SetOut(out, 0.0);
  if (offset < 0 || !Buffer_PeekType(type)) return;
  const int32_t length = Buffer_SizeOf(type);
  uint8_t bytes[8];
  if (Wraps()) {
    int32_t at = offset % m_Size;
    for (int32_t i = 0; i < length; i++) {
      bytes[i] = m_pData[at];
      at = at + 1 >= m_Size ? 0 : at + 1;
    }
  } else {
    if (int64_t(offset) + length > m_Size) return;
    std::memcpy(bytes, m_pData + offset, size_t(length));
  }
  Buffer_SetOut(out, Buffer_Decode(type, bytes));
}

void Buffer_Standard::Poke(int32_t offset, int32_t type, const RValue* value) {
  if (value == nullptr || offset < 0) return;
  if (!Buffer_PeekType(type) && type != eBuffer_String && type != eBuffer_Text) return;
  BufferValueBytes bytes;
  if (Buffer_ValueBytes(type, value, &bytes) != 0) return;
  if (Wraps()) {
    int64_t at = offset % m_Size;
    for (int64_t i = 0; i < bytes.length; i++) {
      m_pData[at] = bytes.pBytes[i];
      RaiseUsed(at + 1);
      at = at + 1 >= m_Size ? 0 : at + 1;
    }
    return;
  }
  // A value that does not fit is dropped whole; unlike Write, Poke does not enlarge a growing
  // buffer.
  if (int64_t(offset) + bytes.length > m_Size) return;
  if (bytes.length > 0) std::memcpy(m_pData + offset, bytes.pBytes, size_t(bytes.length));
  RaiseUsed(int64_t(offset) + bytes.length);
}

// --- Buffer_Fast: unsigned bytes only -----------------------------------------------------

int32_t Buffer_Fast::Write(int32_t type, const RValue* value) {
  if (value == nullptr) return -1;
  if (type != eBuffer_U8) return -4;
  if (m_Cursor < 0 || m_Cursor >= m_Size) return -2;
  m_pData[m_Cursor++] = Real_ItemByte(RValue_AsReal(value));
  return 0;
}

// The end gives -2 with 0 in out, unlike the -3 value of Buffer_Standard::Read; other types give
// -4.
int32_t Buffer_Fast::Read(int32_t type, RValue* out) {
  if (out == nullptr) return -1;
  Buffer_SetOut(out, 0.0);
  if (type != eBuffer_U8) return -4;
  if (m_Cursor < 0 || m_Cursor >= m_Size) return -2;
  Buffer_SetOut(out, double(m_pData[m_Cursor++]));
  return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* out) {
  if (out == nullptr) return;
  Buffer_SetOut(out, 0.0);
  if (type == eBuffer_U8 && offset >= 0 && offset < m_Size) Buffer_SetOut(out, double(m_pData[offset]));
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const RValue* value) {
  if (value == nullptr || type != eBuffer_U8 || offset < 0 || offset >= m_Size) return;
  // Text is ignored, so the byte at the offset keeps its value.
  if (RValue_Kind(value) == VALUE_STRING) return;
  m_pData[offset] = Real_ItemByte(RValue_AsReal(value));
}
