// The operations of IBuffer on whole byte ranges: copies, fills, digests,
// base64 text and files.
#include <cstring>

#include "Files/Base/Base64.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/Support_Hash.h"
#include "Memory/MemoryManager.h"

namespace {

// One side of a copy: offset and count settled by the clamping and wrapping
// rules; false when nothing can be copied.
bool Buffer_SettleSource(int64_t sourceSize, int64_t* offset, int64_t* count, bool* wrap) {
  // A negative count asks for the whole source, and the clamp below then cuts it: size 10, offset
  // 4, count -1 becomes 10 and then 6. A wrapping source keeps all 10 and reads 6 bytes, then 4
  // from the start.
  if (*count < 0) *count = sourceSize;
  if (!*wrap) {
    if (*offset < 0) *offset = 0;
    // An offset past the end is pulled back to the last byte, not refused: size 10, offset 25,
    // count 5 copies just byte 9. This needs a source of at least one byte, which both callers
    // check first.
    if (*offset > sourceSize - 1) *offset = sourceSize - 1;
    if (*count > sourceSize - *offset) *count = sourceSize - *offset;
  } else {
    *offset %= sourceSize;
    // The remainder keeps the sign in C++, so offset -3 in a size of 10 stays -3 and becomes 7
    // here.
    if (*offset < 0) *offset += sourceSize;
    if (*offset + *count <= sourceSize) *wrap = false;
  }
  return true;
}

// Stricter than the source side: an offset at or past the end of a destination that does not wrap
// refuses the copy. A wrapping one takes any offset, and a count above its size goes round and
// overwrites its own earlier bytes.
bool Buffer_SettleDest(int64_t destSize, int64_t* offset, int64_t* count, bool* wrap) {
  if (destSize < 1) return false;
  if (!*wrap) {
    if (*offset < 0) *offset = 0;
    if (*offset >= destSize) return false;
    if (*count > destSize - *offset) *count = destSize - *offset;
  } else {
    *offset %= destSize;
    if (*offset < 0) *offset += destSize;
    // Turning the wrap off when the range fits also keeps the end offset: size 10, offset 6, count
    // 4 returns 10, where the wrapping copy would return 0.
    if (*offset + *count <= destSize) *wrap = false;
  }
  return true;
}

// Copies count bytes in pieces that stop at whichever end comes first, each
// wrapping side restarting at 0; the destination offset after the last byte.
// raised (when not null) receives the highest destination end written.
int64_t Buffer_CopyPieces(uint8_t* dest, int64_t destSize, int64_t d, bool destWrap, const uint8_t* source,
                          int64_t sourceSize, int64_t s, bool sourceWrap, int64_t count, int64_t* raised) {
  // With a wrapping source of 10 bytes, s 8 and count 5, the first piece is 2 bytes, s goes back
  // to 0 and the second piece is 3. A side that does not wrap sets no limit here, so its range
  // must already be settled.
  while (count > 0) {
    int64_t piece = count;
    if (sourceWrap && piece > sourceSize - s) piece = sourceSize - s;
    if (destWrap && piece > destSize - d) piece = destSize - d;
    // A buffer can be copied into itself, where the two ranges of a piece may overlap, so memcpy
    // would not do.
    std::memmove(dest + d, source + s, size_t(piece));
    count -= piece;
    s += piece;
    d += piece;
    // Taken before d restarts at 0; otherwise a copy that reaches the end of a wrapping
    // destination would lose its highest position.
    if (raised != nullptr && d > *raised) *raised = d;
    if (sourceWrap && s >= sourceSize) s = 0;
    if (destWrap && d >= destSize) d = 0;
  }
  return d;
}

// The range of a digest: the whole buffer for a negative size; in a wrap
// buffer it runs on from 0 at the end (one turn at most); otherwise clamped.
void Buffer_DigestRange(const IBuffer* b, int32_t offset, int32_t size, int64_t* start, int64_t* count) {
  *start = 0;
  *count = 0;
  if (b->m_Size <= 0) return;
  int64_t o = offset;
  int64_t n = size < 0 ? b->m_Size : size;
  if (b->Wraps()) {
    o %= b->m_Size;
    if (o < 0) o += b->m_Size;
    // More than one turn would make the second piece of Buffer_ForDigestRange run past the block.
    if (n > b->m_Size) n = b->m_Size;
  } else {
    if (o < 0) o = 0;
    if (o > b->m_Size - 1) o = b->m_Size - 1;
    if (n > b->m_Size - o) n = b->m_Size - o;
  }
  *start = o;
  *count = n;
}

// Feeds the digest range to update in at most two pieces.
template <typename Update>
void Buffer_ForDigestRange(const IBuffer* b, int32_t offset, int32_t size, Update update) {
  int64_t start, count;
  Buffer_DigestRange(b, offset, size, &start, &count);
  // For size 10, start 7 and count 5 the first piece is the 3 bytes up to the end and the second
  // the 2 bytes at the start. An empty buffer gives no piece, so the digest is that of no data.
  const int64_t first = count < b->m_Size - start ? count : b->m_Size - start;
  if (first > 0) update(b->m_pData + start, size_t(first));
  if (count > first) update(b->m_pData, size_t(count - first));
}

void Buffer_SetHex(RValue* out, const uint8_t* bytes, int n) {
  static const char kHex[] = "0123456789abcdef";
  // Room for 40 digits and the NUL, the 20 bytes of a SHA-1; n must not be larger.
  char text[41];
  for (int i = 0; i < n; i++) {
    text[i * 2] = kHex[bytes[i] >> 4];
    text[i * 2 + 1] = kHex[bytes[i] & 15];
  }
  text[n * 2] = '\0';
  RValue_Free(out);
  RValue_SetString(out, text);
}

// The comparison is case-sensitive and looks only at the start of the name.
bool Buffer_IsWebName(const char* name) {
  return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

}  // namespace

int32_t Buffer_CopyWrapped(void* dest, int32_t destSize, const void* source, int32_t sourceSize,
                           int32_t sourceOffset, int32_t count, int32_t destOffset, bool destWrap, bool sourceWrap) {
  if (dest == nullptr || source == nullptr || destSize < 1 || sourceSize < 1) return -1;
  int64_t s = sourceOffset, n = count, d = destOffset;
  Buffer_SettleSource(sourceSize, &s, &n, &sourceWrap);
  if (!Buffer_SettleDest(destSize, &d, &n, &destWrap)) return -1;
  return int32_t(Buffer_CopyPieces(static_cast<uint8_t*>(dest), destSize, d, destWrap,
                                   static_cast<const uint8_t*>(source), sourceSize, s, sourceWrap, n, nullptr));
}

int32_t IBuffer::CopyFromMemory(const void* source, int32_t sourceSize, int32_t sourceOffset, int32_t count,
                                int32_t destOffset, bool grow, bool destWrap, bool sourceWrap) {
  if (source == nullptr || sourceSize < 1) return -1;
  int64_t s = sourceOffset, n = count, d = destOffset;
  Buffer_SettleSource(sourceSize, &s, &n, &sourceWrap);
  if (grow) {
    // A growing destination skips Buffer_SettleDest because an offset past the end is allowed
    // here: size 10, offset 12 and 4 bytes resize to 16, and Resize clears bytes 10 and 11.
    if (d < 0) d = 0;
    if (d + n > m_Size) {
      if (d + n > kBufferMaxSize || !Resize(int32_t(d + n))) return -1;
    }
    // The buffer now holds the whole range, so even an empty wrap buffer that was just resized is
    // written straight through.
    destWrap = false;
  } else if (!Buffer_SettleDest(m_Size, &d, &n, &destWrap)) {
    return -1;
  }
  int64_t raised = 0;
  const int64_t end = Buffer_CopyPieces(m_pData, m_Size, d, destWrap, static_cast<const uint8_t*>(source),
                                        sourceSize, s, sourceWrap, n, &raised);
  // RaiseUsed gets the highest end written and not the returned offset, which may have gone round
  // to a small number.
  RaiseUsed(raised);
  return int32_t(end);
}

void IBuffer::CopyRangeOut(uint8_t** out, int32_t* outLength, int32_t offset, int32_t size) {
  if (out == nullptr || outLength == nullptr) return;
  *out = nullptr;
  *outLength = 0;
  if (m_Size <= 0) return;
  // The range is clamped for wrap buffers too and never runs round: size 10, offset 7, size 5
  // gives 3 bytes. Base64Encode and Save take their bytes from here, so they follow the same rule.
  int64_t o = offset < 0 ? 0 : offset;
  if (o > m_Size - 1) o = m_Size - 1;
  int64_t n = size < 0 ? m_Size - o : size;
  if (n > m_Size - o) n = m_Size - o;
  if (n <= 0) return;
  *out = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(n), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(*out, m_pData + o, size_t(n));
  *outLength = int32_t(n);
}

int32_t IBuffer::WriteMemoryAt(const void* memory, int32_t length, int32_t sourceOffset, int32_t count,
                               int32_t destOffset) {
  // The result only tells whether there was memory to copy from; the end offset or -1 of the copy
  // is not passed on.
  if (memory == nullptr) return 0;
  CopyFromMemory(memory, length, sourceOffset, count, destOffset, m_Type == eBuffer_Grow || m_Size == 0,
                 m_Type == eBuffer_Wrap, false);
  return 1;
}

int32_t IBuffer::WriteResult(const void* memory, int32_t length, int32_t count, int32_t destOffset) {
  // Unlike WriteMemoryAt, an empty buffer of another type is not resized, so the copy finds no
  // room and gives -1.
  return CopyFromMemory(memory, length, 0, count, destOffset, m_Type == eBuffer_Grow, m_Type == eBuffer_Wrap, false);
}

int32_t IBuffer::Copy(int32_t offset, int32_t size, IBuffer* dest, int32_t destOffset) {
  if (dest == nullptr || m_pData == nullptr) return -1;
  return dest->CopyFromMemory(m_pData, m_Size, offset, size, destOffset,
                              dest->m_Type == eBuffer_Grow || dest->m_Size == 0, dest->m_Type == eBuffer_Wrap,
                              m_Type == eBuffer_Wrap);
}

// Writes the value at each position on the alignment grid and treats the bytes between as gaps;
// the stride argument is unnamed and has no effect. With alignment 4, a u8 value and the range 0
// to 8, bytes 0 and 4 get the value and the other six are cleared or left alone.
void IBuffer::Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t, bool zeroGaps) {
  if (m_Size <= 0 || type == eBuffer_F16 || type == eBuffer_U64) return;
  BufferValueBytes bytes;
  // The value is turned into bytes once for the whole fill. A length of 0, as an empty text may
  // give, has to stop here because the loop would never move on.
  if (Buffer_ValueBytes(type, value, &bytes) != 0 || bytes.length <= 0) return;
  int64_t o = offset;
  int64_t n = size < 0 ? m_Size : size;
  const bool wraps = Wraps();
  if (wraps) {
    o %= m_Size;
    if (o < 0) o += m_Size;
  } else {
    if (o < 0 || o >= m_Size) return;
    if (n > m_Size - o) n = m_Size - o;
  }
  // Positions run on through the range; in a wrap buffer the byte at position
  // p lies at p mod size, and the grid is counted from the buffer's start.
  const int64_t end = o + n;
  int64_t p = o;
  while (p < end) {
    const int64_t at = wraps ? p % m_Size : p;
    // A value that would pass the end of the range is not cut: its positions count as gaps. Five
    // bytes of u16 at alignment 1 give two values and one gap byte.
    if (at % m_Alignment == 0 && p + bytes.length <= end) {
      for (int64_t i = 0; i < bytes.length; i++) {
        const int64_t to = wraps ? (p + i) % m_Size : p + i;
        m_pData[to] = bytes.pBytes[i];
        RaiseUsed(to + 1);
      }
      p += bytes.length;
    } else {
      if (zeroGaps) {
        m_pData[at] = 0;
        // A gap raises the used size only when it is really written.
        RaiseUsed(at + 1);
      }
      p++;
    }
  }
}

void IBuffer::MD5(RValue* out, int32_t offset, int32_t size) {
  if (out == nullptr) return;
  MD5Context context;
  MD5_Init(&context);
  Buffer_ForDigestRange(this, offset, size, [&](const uint8_t* p, size_t n) { MD5_Update(&context, p, n); });
  uint8_t digest[16];
  MD5_Final(digest, &context);
  Buffer_SetHex(out, digest, 16);
}

void IBuffer::SHA1(RValue* out, int32_t offset, int32_t size) {
  if (out == nullptr) return;
  SHA1Context context;
  SHA1_Reset(&context);
  Buffer_ForDigestRange(this, offset, size, [&](const uint8_t* p, size_t n) { SHA1_Input(&context, p, n); });
  SHA1_Result(&context);
  uint8_t digest[20];
  for (int i = 0; i < 5; i++) {
    // The state words go out highest byte first: 0x12345678 becomes 12 34 56 78, the order in
    // which a SHA-1 is written.
    for (int j = 0; j < 4; j++) digest[i * 4 + j] = uint8_t(context.state[i] >> (24 - 8 * j));
  }
  Buffer_SetHex(out, digest, 20);
}

void IBuffer::Base64Encode(RValue* out, int32_t offset, int32_t size) {
  if (out == nullptr) return;
  uint8_t* block;
  int32_t length;
  CopyRangeOut(&block, &length, offset, size);
  // Four characters for each started group of three bytes, and the NUL: 4 bytes need 9, an empty
  // range needs 1.
  const uint32_t textSize = uint32_t((int64_t(length) + 2) / 3 * 4 + 1);
  char* text = static_cast<char*>(MemoryManager::Alloc(textSize, __FILE__, __LINE__, MemoryFill::Uninitialised));
  Base64_Encode(block, length, text);
  MemoryManager::Free(block);
  // The old value is released before its fields are overwritten; from here out owns the text, so
  // it is not freed in this method.
  RValue_Free(out);
  out->pString = text;
  out->kind = VALUE_STRING;
}

int32_t IBuffer::Base64Decode(const char* text, int32_t offset, int32_t size) {
  if (text == nullptr) return 0;
  // An upper bound with some spare room: 8 characters give 10, while base64 yields at most 6 bytes
  // from them. The block is zeroed because its full length, not the decoded length, is offered to
  // the copy.
  const int64_t blockSize = int64_t(std::strlen(text)) * 3 / 4 + 4;
  if (blockSize > kBufferMaxSize) return 0;
  const MemoryBlock<uint8_t[]> block(
      static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(blockSize), __FILE__, __LINE__, MemoryFill::Zero)));
  Base64_Decode(text, int(blockSize), block.get(), false);
  WriteMemoryAt(block.get(), int32_t(blockSize), 0, size, offset);
  return 1;
}

int32_t IBuffer::Save(const char* fileName, int32_t offset, int32_t size) {
  if (fileName == nullptr) return 0;
  uint8_t* block;
  int32_t length;
  CopyRangeOut(&block, &length, offset, size);
  const int32_t result = LoadSave_SaveFile(fileName, block, length);
  MemoryManager::Free(block);
  return result;
}

int32_t IBuffer::Load(const char* fileName, int32_t sourceOffset, int32_t size, int32_t destOffset) {
  // Web names are turned away before any file lookup; nothing is downloaded here.
  if (fileName == nullptr || Buffer_IsWebName(fileName)) return 0;
  int length = 0;
  MemoryBlock<uint8_t[]> block;
  // A file in the save area hides one of the same name in the bundle.
  if (LoadSave_SaveFileExists(fileName))
    block.reset(LoadSave_SaveLoadFile(fileName, &length));
  else if (LoadSave_BundleFileExists(fileName))
    block.reset(LoadSave_BundleLoadFile(fileName, &length));
  if (block == nullptr) return 0;
  WriteMemoryAt(block.get(), length, sourceOffset, size, destOffset);
  return 1;
}
