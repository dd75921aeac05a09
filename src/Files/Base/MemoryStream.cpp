/*
 * Moves typed values, hex text, file contents and zlib data in and out of one growable block with
 * a shared position. The typed writers end in Write, which has Reserve make room first, while the
 * typed readers go through ReadScalar, which fills missing bytes with zero. Release and Reserve
 * both consult m_Borrowed, so a block taken from another stream is neither freed nor reallocated
 * here. ZDecompressStream chains the pieces: it reads a length, borrows that many bytes into a
 * temporary stream, inflates them into a new one and rewinds it.
 */
#include "Files/Base/MemoryStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

namespace {

// Bytes per round of Inflate, used both for the input piece handed to zlib and for the output
// buffer on the stack.
constexpr int kInflateChunk = 16384;

// Narrows n to 32 bits, so callers must have checked it against kMaxSize first. Every block made
// through here is recorded under this one source line, not the caller's.
uint8_t* MemoryStream_AllocBlock(int64_t n, MemoryFill fill) {
  return static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(n), __FILE__, __LINE__, fill));
}

// Returns 0 to 15, or -1 for a character that is no hex digit, so callers can tell a bad character
// from '0'.
int MemoryStream_HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// A refused size leaves the in-class defaults in place: no block, size 0, and a stream that can
// still be written to.
MemoryStream::MemoryStream(int64_t n) {
  if (n < 0 || n > kMaxSize) {
    Fail("cannot make a stream of %lld bytes", static_cast<long long>(n));
    return;
  }
  if (n > 0) {
    m_pData = MemoryStream_AllocBlock(n, MemoryFill::Zero);
    m_Size = n;
  }
}

MemoryStream::~MemoryStream() { Release(); }

void* MemoryStream::operator new(std::size_t size) {
  return MemoryManager::Alloc(uint32_t(size), __FILE__, __LINE__, MemoryFill::Zero);
}

void MemoryStream::operator delete(void* p) { MemoryManager::Free(p); }

// The flag is set even when the report is suppressed. Operations that replace the content clear
// it, after which the next failure is reported again. Text beyond 511 characters is cut by
// vsnprintf.
void MemoryStream::Fail(const char* format, ...) {
  const bool first = !m_Error;
  m_Error = true;
  if (!first) return;  // one report per stream: a loop over bad data stays quiet
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text goes in as an argument, so a percent sign in it, say from a file path, is
  // not taken as a format.
  ErrorConsole->Output("MemoryStream: %s\n", text);
}

// Leaves m_Position and m_Error alone; callers that need them reset do so themselves. Clearing
// m_Borrowed matters because the next block the stream gets is normally its own.
void MemoryStream::Release() {
  if (!m_Borrowed) MemoryManager::Free(m_pData);
  m_pData = nullptr;
  m_Size = 0;
  m_Borrowed = false;
}

int64_t MemoryStream::Remaining() const {
  if (m_Position < 0 || m_Position >= m_Size) return 0;
  return m_Size - m_Position;
}

// The result may be negative or past the size; Write and the readers check the position when they
// use it.
int64_t MemoryStream::Seek(int64_t offset, int whence) {
  int64_t base;
  switch (whence) {
    case 0: base = 0; break;
    case 1: base = m_Position; break;
    case 2: base = m_Size; break;
    default: return m_Position;
  }
  int64_t target;
  // Signed overflow is undefined in C++, so the sum is checked. Position 10 with offset INT64_MAX
  // fails and stays at 10.
  if (__builtin_add_overflow(base, offset, &target)) {
    Fail("seek by %lld overflows", static_cast<long long>(offset));
    return m_Position;
  }
  m_Position = target;
  return m_Position;
}

// Expects n above 0, which Write ensures. On false, neither the block nor the position has
// changed; on true, m_pData may have moved, so pointers into the old block are stale.
bool MemoryStream::Reserve(int64_t n) {
  if (m_Position < 0) {
    Fail("write at position %lld", static_cast<long long>(m_Position));
    return false;
  }
  // Written as a subtraction because m_Position + n could overflow for a huge n. The position is
  // known to be non-negative here, so the right side cannot overflow.
  if (n > kMaxSize - m_Position) {
    Fail("write of %lld bytes at position %lld passes 2 GiB", static_cast<long long>(n),
         static_cast<long long>(m_Position));
    return false;
  }
  const int64_t end = m_Position + n;
  if (end <= m_Size) return true;
  if (m_Borrowed) {
    Fail("a borrowed block cannot grow");
    return false;
  }
  // Doubling keeps a run of small writes from reallocating each time: size 16, position 14 and n 4
  // need 18 bytes and get 32. An empty stream gets exactly what it needs, since twice 0 is 0.
  int64_t grown = std::max(m_Size * 2, end);
  // Near the limit doubling would overshoot, so the block grows to the exact end, which the check
  // above has kept within kMaxSize.
  if (grown > kMaxSize) grown = end;
  m_pData = static_cast<uint8_t*>(
      MemoryManager::ReAlloc(m_pData, uint32_t(grown), __FILE__, __LINE__));
  // ReAlloc keeps a block that is already large enough; bytes past the old
  // size may be left from earlier content, and new bytes must read as zero.
  std::memset(m_pData + m_Size, 0, size_t(grown - m_Size));
  // If the position was past the old size, the gap before the new data now lies inside the block
  // and reads as zero.
  m_Size = grown;
  return true;
}

// All or nothing: when Reserve refuses, no byte is copied and the position stays.
int64_t MemoryStream::Write(const void* source, int64_t n) {
  if (n <= 0 || source == nullptr) return 0;
  // A source inside our own block would be left behind when the block moves.
  const uintptr_t src = reinterpret_cast<uintptr_t>(source);
  // Compared as integers because ordering pointers into unrelated blocks has no defined result.
  // The offset has to be taken before Reserve, while the old base address is still valid; it is
  // meaningless, and unused, when the source lies elsewhere.
  const uintptr_t base = reinterpret_cast<uintptr_t>(m_pData);
  const bool inside = m_pData != nullptr && src >= base && src < base + uintptr_t(m_Size);
  const uintptr_t offset = src - base;
  if (!Reserve(n)) return 0;
  const void* from = inside ? m_pData + offset : source;
  // memmove, since a source inside the block may overlap the target range.
  std::memmove(m_pData + m_Position, from, size_t(n));
  m_Position += n;
  return n;
}

// Shifts fix the byte order whatever the machine's own: -2 is stored as FE FF FF FF.
int64_t MemoryStream::WriteInteger(int32_t value) {
  const uint32_t v = uint32_t(value);
  const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return Write(bytes, 4);
}

// memcpy takes the bit pattern without breaking aliasing rules. 1.0 is 0x3FF0000000000000, stored
// as six zero bytes, then F0 3F.
int64_t MemoryStream::WriteReal(double value) {
  uint64_t v;
  std::memcpy(&v, &value, sizeof v);
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(v >> (8 * i));
  return Write(bytes, 8);
}

int64_t MemoryStream::WriteString(const char* text) {
  const size_t length = text == nullptr ? 0 : std::strlen(text);
  // Keeps the length within int32_t and the whole record, prefix included, within the largest
  // block.
  if (length > size_t(kMaxSize) - 4) {
    Fail("string of %zu bytes is too long", length);
    return 0;
  }
  const int64_t start = m_Position;
  if (WriteInteger(int32_t(length)) == 0) return 0;
  // The text can fail after its length fitted: in a borrowed block of 10 bytes at position 0, an
  // 8-character text needs 12. The four length bytes stay in the block, but the position returns
  // to them.
  if (length > 0 && Write(text, int64_t(length)) == 0) {
    m_Position = start;  // no length without its text
    return 0;
  }
  return int64_t(4 + length);
}

int64_t MemoryStream::Read(void* destination, int64_t n) {
  if (destination == nullptr || n <= 0) return 0;
  if (m_Position < 0) {
    Fail("read at position %lld", static_cast<long long>(m_Position));
    return 0;
  }
  // Remaining gives 0 for a position past the size, so such a read ends below without setting the
  // error flag, unlike ReadScalar.
  const int64_t count = std::min(n, Remaining());
  if (count <= 0) return 0;
  std::memcpy(destination, m_pData + m_Position, size_t(count));
  m_Position += count;
  return count;
}

// Returns true only when all n bytes were there. A position outside the block is left unmoved; a
// short tail is consumed up to the size.
bool MemoryStream::ReadScalar(void* value, int n, const char* what) {
  // Clearing first is what makes a short read well defined: with only 01 02 left, ReadInteger
  // gives 513.
  std::memset(value, 0, size_t(n));
  if (m_Position < 0 || m_Position >= m_Size) {
    Fail("%s read at position %lld of a %lld-byte stream", what,
         static_cast<long long>(m_Position), static_cast<long long>(m_Size));
    return false;
  }
  const int64_t count = std::min<int64_t>(n, m_Size - m_Position);
  std::memcpy(value, m_pData + m_Position, size_t(count));
  m_Position += count;
  if (count < n) {
    Fail("%s cut short: %lld of %d bytes left", what, static_cast<long long>(count), n);
    return false;
  }
  return true;
}

// Ignores ReadScalar's result, so a failed read looks like a stored 0; HasError tells them apart.
int32_t MemoryStream::ReadInteger() {
  uint8_t b[4];
  ReadScalar(b, 4, "integer");
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                 uint32_t(b[3]) << 24);
}

double MemoryStream::ReadReal() {
  uint8_t b[8];
  ReadScalar(b, 8, "real");
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t(b[i]) << (8 * i);
  double value;
  std::memcpy(&value, &v, sizeof value);
  return value;
}

char* MemoryStream::ReadString() {
  // A length at or past the end, or cut short, gives no text.
  uint8_t b[4];
  // Calls ReadScalar rather than ReadInteger because a length cut short must be refused, not used
  // with its missing bytes as zero.
  if (!ReadScalar(b, 4, "string length")) return nullptr;
  const int32_t length = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 |
                                 uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  if (length == 0) return nullptr;
  if (length < 0) {
    Fail("negative string length %d", length);
    return nullptr;
  }
  const int64_t left = Remaining();
  // A length of 10 with 3 bytes left yields those 3 characters and sets the error flag. With
  // nothing left the result is an empty text, not null.
  const int64_t count = std::min<int64_t>(length, left);
  if (count < length) {
    Fail("string length %d past the end (%lld bytes left)", length,
         static_cast<long long>(left));
  }
  // The block is sized by what is there, not by the length the data claims.
  char* text = reinterpret_cast<char*>(MemoryStream_AllocBlock(count + 1, MemoryFill::Zero));
  // The extra byte of the zero-filled block is the terminator, so only the characters need
  // copying.
  if (count > 0) {
    std::memcpy(text, m_pData + m_Position, size_t(count));
    m_Position += count;
  }
  return text;
}

// The position, not the size, bounds the output because the block may have grown ahead of the
// data.
char* MemoryStream::ToHexString() const {
  if (m_Position <= 0) return nullptr;
  if (m_Position > m_Size) {
    // Fail changes the stream, so this const method casts constness away to record the error.
    const_cast<MemoryStream*>(this)->Fail("hex text of %lld bytes from a %lld-byte stream",
                                          static_cast<long long>(m_Position),
                                          static_cast<long long>(m_Size));
    return nullptr;
  }
  // The text takes two characters per byte plus the terminator, and that total must itself stay
  // within kMaxSize.
  if (m_Position > (kMaxSize - 1) / 2) {
    const_cast<MemoryStream*>(this)->Fail("hex text of %lld bytes is too long",
                                          static_cast<long long>(m_Position));
    return nullptr;
  }
  static const char kDigits[] = "0123456789ABCDEF";
  // May start uninitialised: the loop writes both characters of each pair and the terminator fills
  // the last byte.
  char* text = reinterpret_cast<char*>(MemoryStream_AllocBlock(2 * m_Position + 1, MemoryFill::Uninitialised));
  for (int64_t i = 0; i < m_Position; ++i) {
    text[2 * i] = kDigits[m_pData[i] >> 4];
    text[2 * i + 1] = kDigits[m_pData[i] & 15];
  }
  text[2 * m_Position] = '\0';
  return text;
}

// Null or empty text returns at once, keeping the old content, position and error flag. An odd
// last character is dropped by the division by two.
void MemoryStream::FromHexString(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  const size_t pairs = std::strlen(text) / 2;
  if (pairs > size_t(kMaxSize)) {
    Fail("hex text of %zu pairs is too long", pairs);
    return;
  }
  int64_t count = 0;
  for (size_t i = 0; i < pairs; ++i) {
    // Counting and decoding are separate passes: "1AZZ2B" has two valid pairs, so the first two
    // pairs are decoded, giving 1A 00, and 2B is not reached.
    if (MemoryStream_HexValue(text[2 * i]) >= 0 && MemoryStream_HexValue(text[2 * i + 1]) >= 0)
      ++count;
  }
  // Must come before ReAlloc, which would otherwise be handed a block that belongs to another
  // stream.
  if (m_Borrowed) Release();  // the new content is our own block
  m_pData = static_cast<uint8_t*>(
      MemoryManager::ReAlloc(m_pData, uint32_t(count), __FILE__, __LINE__));
  m_Size = count;
  m_Position = 0;
  m_Error = false;
  // Pairs are taken from the start of the text; a character that is not a
  // hex digit counts as 0.
  for (int64_t i = 0; i < count; ++i) {
    const int hi = MemoryStream_HexValue(text[2 * i]);
    const int lo = MemoryStream_HexValue(text[2 * i + 1]);
    m_pData[i] = uint8_t((hi < 0 ? 0 : hi) << 4 | (lo < 0 ? 0 : lo));
  }
}

int MemoryStream::LoadFromFile(const char* path, int64_t skip) {
  // The new block is our own whatever we held before.
  Release();
  m_Error = false;
  if (path == nullptr) return 0;
  int length = 0;
  uint8_t* data = static_cast<uint8_t*>(LoadSave_SaveLoadFile(path, &length));
  if (data == nullptr) data = static_cast<uint8_t*>(LoadSave_BundleLoadFile(path, &length));
  if (data == nullptr) return 0;
  // Runs before the block is attached, so data has to be freed here and the stream stays empty.
  if (length < 0 || skip < 0 || skip > length) {
    MemoryManager::Free(data);
    Fail("skip %lld outside the %d bytes of \"%s\"", static_cast<long long>(skip), length,
         path);
    return 0;
  }
  const int64_t n = length - skip;
  // Without a skip the loaded block is adopted as it is. With one, the rest is copied to a block
  // of its own, because freeing needs a pointer to a block's start. A skip equal to the length
  // gives an empty stream and still returns 1.
  if (skip == 0) {
    m_pData = data;
  } else {
    if (n > 0) {
      m_pData = MemoryStream_AllocBlock(n, MemoryFill::Uninitialised);
      std::memcpy(m_pData, data + skip, size_t(n));
    }
    MemoryManager::Free(data);
  }
  m_Size = n;
  return 1;
}

int64_t MemoryStream::CopyFrom(MemoryStream* destination, MemoryStream* source, int64_t n,
                               bool borrow) {
  if (destination == nullptr || source == nullptr) return 0;
  // Borrowing from itself would release the very block it is about to point into.
  if (destination == source) {
    source->Fail("copy of a stream into itself");
    return 0;
  }
  if (n < 0) {
    source->Fail("copy of %lld bytes", static_cast<long long>(n));
    return 0;
  }
  // Zero asks for everything, so the source is rewound even if it had been read part way; this
  // also discards a position outside the block.
  if (n == 0) {
    source->m_Position = 0;
    n = source->m_Size;
  }
  if (source->m_Position < 0 || source->m_Position > source->m_Size) {
    source->Fail("copy from position %lld of a %lld-byte stream",
                 static_cast<long long>(source->m_Position),
                 static_cast<long long>(source->m_Size));
    return 0;
  }
  const int64_t left = source->Remaining();
  const int64_t count = std::min(n, left);
  if (count < n) {
    source->Fail("copy of %lld bytes past the end (%lld bytes left)",
                 static_cast<long long>(n), static_cast<long long>(left));
  }
  // A borrowing destination holds a bare pointer, valid only while the source keeps its block: the
  // source must not grow, replace its content or be destroyed before the destination is done.
  if (borrow) {
    // The destination points into the source's block; its own block goes.
    destination->Release();
    destination->m_Error = false;
    if (count > 0) {
      destination->m_pData = source->m_pData + source->m_Position;
      destination->m_Size = count;
      destination->m_Borrowed = true;
    }
    // The position ends behind the borrowed bytes, so a caller that wants to read them must set it
    // back to 0.
    destination->m_Position = count;
  } else {
    if (destination->m_Borrowed) {
      // Take a copy of the borrowed bytes so that the block we write into,
      // and later free, is our own.
      uint8_t* own = nullptr;
      if (destination->m_Size > 0) {
        own = MemoryStream_AllocBlock(destination->m_Size, MemoryFill::Uninitialised);
        std::memcpy(own, destination->m_pData, size_t(destination->m_Size));
      }
      destination->m_pData = own;
      destination->m_Borrowed = false;
    }
    // A failed write is flagged on the destination, and the source's position is then left where
    // it was.
    if (count > 0 &&
        destination->Write(source->m_pData + source->m_Position, count) != count)
      return 0;
  }
  source->m_Position += count;
  return count;
}

void* MemoryStream_ZAlloc(void*, unsigned items, unsigned size) {
  // Multiplied in 64 bits so the product cannot wrap: 65536 items of 65536 bytes would come out as
  // 0 in 32 bits. zlib treats the null result as out of memory.
  const uint64_t total = uint64_t(items) * size;
  if (total == 0 || total > uint64_t(MemoryStream::kMaxSize)) return nullptr;
  return MemoryManager::Alloc(uint32_t(total), __FILE__, __LINE__, MemoryFill::Zero);
}

void MemoryStream_ZFree(void*, void* address) { MemoryManager::Free(address); }

// Output is written as it is produced, so after a failure the bytes inflated so far remain in it.
// Reading starts at the input's current position.
int MemoryStream::Inflate(MemoryStream* input, MemoryStream* output) {
  if (input == nullptr || output == nullptr || input == output) return Z_STREAM_ERROR;
  if (input->m_Position < 0 || input->m_Position > input->m_Size) {
    input->Fail("inflate from position %lld of a %lld-byte stream",
                static_cast<long long>(input->m_Position),
                static_cast<long long>(input->m_Size));
    return Z_DATA_ERROR;
  }
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  zs.zalloc = MemoryStream_ZAlloc;
  zs.zfree = MemoryStream_ZFree;
  zs.opaque = nullptr;
  // zlib compares the first character of the version and the structure size with its own, and
  // returns an error when they differ. zalloc, zfree and opaque must be set before this call.
  int result = inflateInit_(&zs, "1.2.3", int(sizeof(z_stream)));
  if (result != Z_OK) return result;

  uint8_t out[kInflateChunk];
  for (;;) {
    // New input is fetched only when the last piece is used up; until then the loop just drains
    // more output.
    if (zs.avail_in == 0) {
      const int64_t left = input->Remaining();
      if (left == 0) {  // the input ended before the compressed data did
        result = Z_DATA_ERROR;
        break;
      }
      const int64_t piece = std::min<int64_t>(left, kInflateChunk);
      zs.next_in = input->m_pData + input->m_Position;
      zs.avail_in = unsigned(piece);
      // Advanced by the whole piece now and corrected after the loop: if 100 bytes are handed over
      // and the compressed data ends after 90, avail_in is 10 and the position goes back by 10.
      input->m_Position += piece;
    }
    zs.next_out = out;
    zs.avail_out = kInflateChunk;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const int64_t produced = kInflateChunk - zs.avail_out;
    if (produced > 0 && output->Write(out, produced) != produced) {
      result = -1;
      break;
    }
    // Checked after the write above, since the final call can both produce bytes and report the
    // end.
    if (rc == Z_STREAM_END) {
      result = Z_OK;
      break;
    }
    // Z_BUF_ERROR means no progress was possible. With input used up it only asks for the next
    // piece; with input left and an empty output buffer, going on would loop forever.
    if (rc == Z_NEED_DICT || (rc == Z_BUF_ERROR && zs.avail_in != 0)) {
      result = Z_DATA_ERROR;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      result = rc;
      break;
    }
  }
  // Bytes handed to zlib but not used stay unread in the input.
  input->m_Position -= zs.avail_in;
  // Every exit from the loop is a break, so zlib's state is freed on failure too.
  inflateEnd(&zs);
  return result;
}

// Once the length is accepted, the source's position moves past the compressed bytes whether or
// not they inflate.
MemoryStream* ZDecompressStream(MemoryStream* source) {
  if (source == nullptr) return nullptr;
  const int32_t length = source->ReadInteger();
  const int64_t left = source->Remaining();
  // A length that could not be read in full is either 0 or larger than the nothing that remains,
  // so this test covers that as well.
  if (length <= 0 || length > left) {
    ErrorConsole->Output("ZDecompressStream: bad compressed length %d (%lld bytes left)\n",
                         length, static_cast<long long>(left));
    return nullptr;
  }
  MemoryStream compressed;
  // Borrowing avoids a copy and limits Inflate to the stated length, so it cannot run on into what
  // follows. The temporary's destructor leaves the source's block alone.
  MemoryStream::CopyFrom(&compressed, source, length, true);
  compressed.SetPosition(0);
  DebugConsole->Output("ZDecompressStream %d\n", length);
  MemoryStream* result = new MemoryStream(0);
  const int rc = MemoryStream::Inflate(&compressed, result);
  if (rc != Z_OK) {
    ErrorConsole->Output("ZDecompressStream: corrupt or truncated data (%d)\n", rc);
    MemoryStream_Delete(result);
    return nullptr;
  }
  DebugConsole->Output("Done ZDecompressStream\n");
  result->SetPosition(0);
  return result;
}

void MemoryStream_Delete(MemoryStream* stream) { delete stream; }

// The same seed must give the same table each time, so the multiplier, increment, shift and loop
// direction are part of the data format.
void MemoryStream_MakeScrambleTable(int32_t seed, uint8_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
  // Fisher-Yates shuffle driven by a 32-bit linear congruential generator.
  uint32_t state = uint32_t(seed);
  for (int i = 255; i > 0; --i) {
    // Unsigned arithmetic wraps modulo 2^32 by definition. The upper 16 bits pick the index
    // because the low bits of such a generator repeat quickly. Seed 0 gives state 1013904223,
    // upper half 15470, and 15470 % 256 = 110, so entries 255 and 110 swap first.
    state = state * 1664525u + 1013904223u;
    const int j = int((state >> 16) % uint32_t(i + 1));
    std::swap(table[i], table[j]);
  }
}

// Works in place and leaves the position alone. On a borrowed block the owner sees the changed
// bytes too.
int MemoryStream::Unscramble(int32_t seed, int64_t start, int64_t count) {
  if (start < 0 || start > m_Size) {
    Fail("unscramble from %lld of a %lld-byte stream", static_cast<long long>(start),
         static_cast<long long>(m_Size));
    return 0;
  }
  // Subtracting avoids overflow in start + count. A count of 0 or less passes here and is taken as
  // the rest of the block below.
  if (count > m_Size - start) {
    Fail("unscramble of %lld bytes from %lld of a %lld-byte stream",
         static_cast<long long>(count), static_cast<long long>(start),
         static_cast<long long>(m_Size));
    return 0;
  }
  const int64_t end = count <= 0 ? m_Size : start + count;
  uint8_t table[256], inverse[256];
  MemoryStream_MakeScrambleTable(seed, table);
  // Turns the table round: if table[5] is 200, inverse[200] is 5. The table is a permutation, so
  // each of the 256 entries is set exactly once.
  for (int i = 0; i < 256; ++i) inverse[table[i]] = uint8_t(i);
  for (int64_t i = start; i < end; ++i) m_pData[i] = inverse[m_pData[i]];
  return 1;
}
