// MemoryStream: a growable in-memory byte stream with a read/write position.
// Integers and reals are stored little-endian in their machine form, strings
// as a 32-bit length followed by their bytes (no terminator). It carries the
// hexadecimal text form of data structures, compressed blocks of the game file
// and files loaded whole into memory.
//
// The size is the extent of the data block, not a count of bytes written:
// writing grows the block ahead of the data (doubling), so the position after
// a series of writes from the start marks the end of what was written.
//
// Everything that comes from the data (lengths, counts, positions, hex text)
// is checked against what the block holds. A bad value never reads or writes
// outside the block: the operation gives its failure result (0, 0.0, null or
// a count of 0), the stream's error flag is set, and the first failure of a
// stream is reported on the console.
#pragma once

#include <cstddef>
#include <cstdint>

class MemoryStream {
 public:
  // Streams stay below 2 GiB: the largest size a block may have.
  static constexpr int64_t kMaxSize = 0x7FFFFFFF;

  // A stream of n zero bytes at position 0 (no block for 0). A size outside
  // 0..kMaxSize gives an empty stream with the error flag set.
  explicit MemoryStream(int64_t n = 0);
  // Frees the data block unless it is borrowed.
  ~MemoryStream();
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Stream objects themselves live in memory-manager blocks.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  int64_t GetSize() const { return m_Size; }
  int64_t GetPosition() const { return m_Position; }
  // The data block (null for an empty stream). Borrowed blocks belong to the
  // stream they were taken from; otherwise the stream owns it.
  uint8_t* GetData() const { return m_pData; }
  bool IsBorrowed() const { return m_Borrowed; }
  // Bytes between the position and the size (0 when the position lies
  // outside the block). Callers check counts read from the data against it.
  int64_t Remaining() const;
  // Set by any operation that met a bad length, count or position, or could
  // not grow the block; cleared when the content is replaced.
  bool HasError() const { return m_Error; }

  void SetPosition(int64_t p) { m_Position = p; }
  // whence 0: offset from the start, 1: from the position, 2: from the size.
  // Any other whence leaves the position. No clamping: a position outside
  // the block is kept, and reads there return nothing. Returns the position.
  int64_t Seek(int64_t offset, int whence);

  // Copies n bytes at the position, growing the block when fewer than n bytes
  // remain (new size: the larger of twice the size and position + n; new
  // bytes read as zero). Returns n, or 0 when n is not positive, source is
  // null, or the block cannot grow (borrowed, negative position, past 2 GiB).
  int64_t Write(const void* source, int64_t n);
  int64_t WriteInteger(int32_t value);  // 4 bytes, least significant first
  int64_t WriteReal(double value);      // the 8 bytes of the double
  // 32-bit byte length (0 for null), then the bytes without terminator.
  // Returns the bytes written: 4 + length, or 0 on failure.
  int64_t WriteString(const char* text);

  // Copies min(n, Remaining()) bytes and advances the position; 0 when the
  // destination is null or nothing remains.
  int64_t Read(void* destination, int64_t n);
  // 0 (position unchanged) at or past the size. With fewer than 4 bytes left,
  // the missing bytes read as zero and the position stops at the size.
  int32_t ReadInteger();
  // As ReadInteger, for the 8 bytes of a double.
  double ReadReal();
  // A 32-bit length L, then L bytes into a new NUL-terminated memory-manager
  // text that the caller frees; L = 0 gives null. A length past the end gives
  // the bytes that remain; a negative length, or one cut short, gives null.
  char* ReadString();

  // The bytes before the position as upper-case hex pairs in a new
  // memory-manager text (caller frees); null for a position of 0 or less or
  // one past the size.
  char* ToHexString() const;
  // Replaces the content with the bytes of hex text: the byte count is the
  // number of character pairs whose two characters are both hex digits, and
  // that many pairs are decoded from the start of the text. Position 0.
  void FromHexString(const char* text);

  // Replaces the content with the file's bytes from offset skip on, looked
  // up in the local folder, then in the package. The position is kept. A
  // missing file, or a skip outside the file, leaves the stream empty.
  // Returns 1 when the file was loaded.
  int LoadFromFile(const char* path, int64_t skip);

  // Sets destination's borrowed flag to borrow, then moves n bytes from the
  // source's position (n = 0: the source's whole size, from 0). Borrowing
  // points the destination into the source's block (size and position n);
  // copying writes at the destination's position. The source's position
  // advances by the count, which is returned. A count past the source's end
  // is cut to what remains (error flagged on the source).
  static int64_t CopyFrom(MemoryStream* destination, MemoryStream* source, int64_t n,
                          bool borrow);

  // Inflates the zlib data at input's position into output (appended at its
  // position). 0 on success, else a negative zlib result: -3 for corrupt or
  // truncated data, -4 for no memory, -1 when the output cannot grow.
  static int Inflate(MemoryStream* input, MemoryStream* output);

  // Maps count bytes from start (count 0 or less: to the size) through the
  // inverse of the byte permutation that seed gives. Returns 1, or 0 without
  // changing anything when the range lies outside the block.
  int Unscramble(int32_t seed, int64_t start, int64_t count);

 private:
  // Records a failure: sets the error flag and reports the stream's first one.
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Drops the data block (freed unless borrowed): empty, not borrowed.
  void Release();
  // Makes room for n bytes at the position; false when the block cannot grow.
  bool Reserve(int64_t n);
  // Copies n bytes (n <= 8) at the position into value, zeros past the size.
  bool ReadScalar(void* value, int n, const char* what);

  bool m_Borrowed = false;  // the block belongs to someone else
  int64_t m_Size = 0;       // bytes of the block the stream may use
  int64_t m_Position = 0;   // offset of the next read or write
  uint8_t* m_pData = nullptr;
  bool m_Error = false;
};

// Runs the destructor and releases the object; null is allowed.
void MemoryStream_Delete(MemoryStream* stream);

// The source holds, at its position, a 32-bit little-endian length L and L
// bytes of zlib data. Returns a new stream (caller deletes) holding the
// inflated bytes at position 0 (its size may exceed the inflated length), or
// null for a bad length or corrupt or truncated data.
MemoryStream* ZDecompressStream(MemoryStream* source);

// zlib's allocator: items x size zero-filled bytes from the memory manager.
void* MemoryStream_ZAlloc(void* opaque, unsigned items, unsigned size);
void MemoryStream_ZFree(void* opaque, void* address);

// The byte permutation of scrambled script text: table[plain] = scrambled.
void MemoryStream_MakeScrambleTable(int32_t seed, uint8_t table[256]);
