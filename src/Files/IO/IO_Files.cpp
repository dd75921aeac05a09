/*
 * Serves a file from one memory block: a record from Open or OpenFromBytes owns the block, and
 * transfers start at m_Cursor and move it. Write enlarges the block through Reserve, which leaves
 * m_Size and the cursor to its caller. The cursor may stand beyond m_Size after a seek, so the
 * readers compare the two before they touch m_pData. Close and Drop both destroy the record, and
 * the caller's pointer is dead after either.
 */
#include "Files/IO/IO_Files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int64_t kMaxFileSize = kBufferedFileMaxSize;

// Characters the C runtime's number conversion may take after the white
// space: signs, digits, the point, exponents, hexadecimal digits and the words
// "inf", "infinity" and "nan(...)".
bool IsNumberChar(uint8_t c) {
  // The byte is taken as unsigned because isalnum is undefined for negative values other than EOF,
  // which a signed char above 0x7F would give.
  return std::isalnum(c) || c == '+' || c == '-' || c == '.' || c == '(' || c == ')' || c == '_';
}

}  // namespace

void* BufferedFile::operator new(std::size_t size) {
  return MemoryManager::Alloc(static_cast<uint32_t>(size), __FILE__, __LINE__, MemoryFill::Zero);
}

void BufferedFile::operator delete(void* p) { MemoryManager::Free(p); }

BufferedFile::~BufferedFile() {
  // Both blocks belong to the record, also when the content came from the loader in Open. Either
  // may still be null: no content was ever stored, or the file is read-only.
  MemoryManager::Free(m_pData);
  MemoryManager::Free(m_pPath);
}

bool BufferedFile::Reserve(int64_t size) {
  // A capacity that already suffices returns before the limit is looked at, so a zero-length
  // request succeeds even with m_pData null.
  if (size <= m_Capacity) return true;
  if (size > kMaxFileSize) return false;
  // Doubling keeps a file written a byte at a time from being copied at
  // every byte.
  const int64_t capacity = std::min<int64_t>(std::max<int64_t>(size, int64_t(m_Capacity) * 2), kMaxFileSize);
  // With a capacity of 100, a request for 101 bytes gives 200 and one for 500 gives 500. Resize
  // gets the address of m_pData and may replace it, so a pointer into the old block must not be
  // kept across this call.
  MemoryManager::Resize(&m_pData, uint32_t(capacity), __FILE__, __LINE__);
  m_Capacity = uint32_t(capacity);
  return true;
}

BufferedFile* BufferedFile::Open(const char* name, const char* mode) {
  if (name == nullptr || mode == nullptr) return nullptr;
  const bool text = std::strchr(mode, 't') != nullptr;
  const bool read = std::strchr(mode, 'r') != nullptr;
  const bool write = std::strchr(mode, 'w') != nullptr;
  const bool append = std::strchr(mode, 'a') != nullptr;
  const bool update = std::strchr(mode, '+') != nullptr;
  // A file that could never be saved (a link in the local folder) fails
  // at its open, not at its close.
  if ((update || append || write) && !LoadSave_SaveAllowed(name)) return nullptr;

  BufferedFile* file = nullptr;
  // '+' alone loads nothing: "r+" starts with the existing content, "w+" starts empty.
  if (read || append) {
    int size = 0;
    uint8_t* content = LoadSave_SaveLoadFile(name, &size);
    if (content == nullptr) content = LoadSave_BundleLoadFile(name, &size);
    if (content != nullptr) {
      file = new BufferedFile();
      file->m_pData = content;
      file->m_Size = uint32_t(std::max(size, 0));
      // The capacity is the block's own size rather than m_Size, so a later write can use spare
      // bytes before the block has to grow.
      file->m_Capacity = MemoryManager::GetSize(content);
      // Only the cursor passes the mark. Its three bytes stay in the block, so a writable file is
      // saved with them and a seek to 0 reaches them again.
      if (text && file->m_Size > 2 && content[0] == 0xEF && content[1] == 0xBB && content[2] == 0xBF)
        file->m_Cursor = 3;
    }
  }
  if (update || append || write) {
    // A missing file is no failure for a writable mode: "r+" on an unknown name gives an empty
    // record, while plain "r" returns null.
    if (file == nullptr)
      file = new BufferedFile();
    else if (append)
      file->m_Cursor = file->m_Size;
    file->m_pPath = MemoryManager_StrDup(name, __FILE__, __LINE__);
    file->m_Writable = 1;
  }
  if (file != nullptr) file->m_TextMode = text ? 1 : 0;
  return file;
}

BufferedFile* BufferedFile::OpenFromBytes(const void* bytes, int size) {
  BufferedFile* file = new BufferedFile();
  // Null or empty input still yields a record, one of size 0 that is at its end from the start.
  if (bytes != nullptr && size > 0 && file->Reserve(size)) {
    std::memcpy(file->m_pData, bytes, size_t(size));
    file->m_Size = uint32_t(size);
  }
  return file;
}

int BufferedFile::Close(BufferedFile* file) {
  // Closing nothing counts as success, and so does closing a read-only file. The record is
  // released even when its save fails, so the content cannot be saved a second time.
  if (file == nullptr) return 1;
  int result = 1;
  if (file->m_Writable && file->m_pPath != nullptr) {
    // A failed save reports itself.
    result = LoadSave_SaveFile(file->m_pPath, file->m_pData, int(file->m_Size));
  }
  delete file;
  return result;
}

void BufferedFile::Drop(BufferedFile* file) { delete file; }

int BufferedFile::Read(void* destination, int elementSize, int count, BufferedFile* file) {
  // The product is formed in 64 bits: 65536 x 65536 would overflow an int. The limit is in bytes,
  // not elements, so 3 elements of 4 bytes with 10 bytes left copy 10 bytes and return 10.
  const int64_t wanted = int64_t(elementSize) * count;
  if (file == nullptr || destination == nullptr || wanted <= 0 || file->m_Cursor >= file->m_Size) return 0;
  const int64_t bytes = std::min<int64_t>(wanted, int64_t(file->m_Size) - file->m_Cursor);
  std::memcpy(destination, file->m_pData + file->m_Cursor, size_t(bytes));
  file->m_Cursor += bytes;
  return int(bytes);
}

int BufferedFile::Write(const void* source, int elementSize, int count, BufferedFile* file) {
  const int64_t bytes = int64_t(elementSize) * count;
  // A seek can leave the cursor near INT64_MAX. Refusing such a cursor here keeps the sum on the
  // next line from overflowing, before Reserve judges it.
  if (file == nullptr || source == nullptr || bytes <= 0 || file->m_Cursor > kMaxFileSize) return 0;
  const int64_t end = file->m_Cursor + bytes;
  if (!file->Reserve(end)) return 0;
  std::memcpy(file->m_pData + file->m_Cursor, source, size_t(bytes));
  file->m_Cursor = end;
  // Overwriting inside the file leaves the size alone; it grows only when the write ends beyond
  // it.
  if (end > file->m_Size) file->m_Size = uint32_t(end);
  return int(bytes);
}

int BufferedFile::WriteText(BufferedFile* file, const char* text) {
  if (file == nullptr || text == nullptr || text[0] == '\0') return 0;
  const size_t length = std::strlen(text);
  // The first pass counts the carriage returns to add, so the block can be allocated at its exact
  // size. "a\nb\r\n" has 5 bytes and one bare line feed, so 6 bytes are written. Both passes must
  // use the same test, or the second would overrun the block. A carriage return written by an
  // earlier call is not seen.
  size_t added = 0;
  for (size_t i = 0; i < length; i++) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) added++;
  }
  if (int64_t(length + added) > kMaxFileSize) return 0;
  char* out = static_cast<char*>(MemoryManager::Alloc(uint32_t(length + added), __FILE__, __LINE__, MemoryFill::Uninitialised));
  size_t at = 0;
  for (size_t i = 0; i < length; i++) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out[at++] = '\r';
    out[at++] = text[i];
  }
  const int written = Write(out, 1, int(at), file);
  MemoryManager::Free(out);
  return written;
}

int64_t BufferedFile::Seek(BufferedFile* file, int64_t offset, int whence) {
  if (file == nullptr) return 0;
  switch (whence) {
    case 0:
      file->m_Cursor = std::max<int64_t>(offset, 0);
      break;
    case 1: {
      int64_t cursor;
      // A sum beyond 64 bits stops at INT64_MAX instead of wrapping to a negative cursor.
      if (__builtin_add_overflow(file->m_Cursor, offset, &cursor)) cursor = offset < 0 ? 0 : INT64_MAX;
      file->m_Cursor = std::max<int64_t>(cursor, 0);
      break;
    }
    case 2:
      // In a file of 100 bytes an offset of 10 gives 90, 250 gives 0, and a negative offset gives
      // the end, 100.
      file->m_Cursor = int64_t(file->m_Size) - std::clamp<int64_t>(offset, 0, file->m_Size);
      break;
    default:
      break;
  }
  return file->m_Cursor;
}

int64_t BufferedFile::GetPosition(const BufferedFile* file) { return file != nullptr ? file->m_Cursor : 0; }

int BufferedFile::Eof(const BufferedFile* file) {
  // A null file counts as ended, so a loop that reads until the end stops at once.
  return file == nullptr || file->m_Cursor >= int64_t(file->m_Size) ? 1 : 0;
}

int BufferedFile::ReadChar(BufferedFile* file) {
  if (file == nullptr) return -1;
  if (file->m_Cursor >= int64_t(file->m_Size)) {
    // The test stops the cursor at INT64_MAX, where one more step would overflow.
    if (file->m_Cursor < INT64_MAX) file->m_Cursor++;
    return -1;
  }
  // A byte 0xFF also comes back as -1, so a caller must ask Eof before the read to tell it from
  // the end.
  return int(static_cast<int8_t>(file->m_pData[file->m_Cursor++]));
}

int BufferedFile::Eoln(const BufferedFile* file) {
  // This must come first: past it the cursor is known to lie inside the block.
  if (Eof(file)) return 1;
  const uint8_t c = file->m_pData[file->m_Cursor];
  return c == '\r' || c == '\n' ? 1 : 0;
}

int BufferedFile::ReadReal(BufferedFile* file, double* value) {
  *value = 0.0;
  if (file == nullptr) return 0;
  const int64_t size = file->m_Size;
  int64_t at = file->m_Cursor;
  while (at < size && std::isspace(file->m_pData[at])) at++;
  // The conversion reads from a terminated copy of the characters it may
  // take, so it never runs past the file's last byte.
  int64_t end = at;
  while (end < size && IsNumberChar(file->m_pData[end])) end++;
  // From cursor 0, "  12.5abc" gives a span of 7, since letters pass IsNumberChar. The conversion
  // takes 4 of them, so 6 bytes are consumed and the cursor stops on 'a'.
  const size_t span = size_t(end - at);
  char local[64];
  // Up to 63 characters and the terminator fit in the local array; longer runs get a block of
  // their own.
  char* copy = span < sizeof local ? local
                                   : static_cast<char*>(MemoryManager::Alloc(uint32_t(span + 1), __FILE__, __LINE__, MemoryFill::Uninitialised));
  if (span > 0) std::memcpy(copy, file->m_pData + at, span);
  copy[span] = '\0';
  char* stop = copy;
  const double number = std::strtod(copy, &stop);
  // Taken before the copy is freed, because stop points into it.
  const int64_t taken = stop - copy;
  if (copy != local) MemoryManager::Free(copy);
  if (taken > 0) *value = number;
  // Skipped white space counts as consumed even when no number follows, and the cursor stays
  // behind it.
  const int64_t consumed = (at - file->m_Cursor) + taken;
  file->m_Cursor = at + taken;
  return int(consumed);
}
