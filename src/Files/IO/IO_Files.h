// BufferedFile: a file opened by the text-file and binary-file builtins or by
// the saved-game code. The whole file is held in memory from the moment it is
// opened; reads, writes and seeks work on that copy, and a writable file is
// written back to the local folder, whole, when it is closed.
//
// Reading looks in the local folder first and in the package second, as every
// other read of a game-visible name does, so a file the game has rewritten is
// read back as it was written. Everything here runs on the game thread.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest content a BufferedFile holds (a memory-manager block stays
// below 2 GiB); positions beyond it are never written.
constexpr int64_t kBufferedFileMaxSize = 0x7FFFFFF0;

class BufferedFile {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  // The mode string is searched for 't' (text), 'r' (read), 'w' (write), 'a'
  // (append) and '+'. With 'r' or 'a' the existing content is loaded (cursor
  // 0; in text mode past a leading UTF-8 byte-order mark); with '+', 'a' or
  // 'w' a file that was not loaded starts empty, 'a' moves the cursor to the
  // end, and the file becomes writable. Null when nothing was opened (a read
  // of a file found in neither root, or a writable file whose save the local
  // folder refuses: a symbolic link, reported as a failed save is).
  static BufferedFile* Open(const char* name, const char* mode);
  // A read-only file holding a copy of size bytes, with no path (never saved).
  static BufferedFile* OpenFromBytes(const void* bytes, int size);
  // Saves a writable file whole to the local folder under its name, then
  // releases the record (null is accepted). 1, or 0 when the save failed; a
  // failure is also reported on the console.
  static int Close(BufferedFile* file);
  // Releases the record without saving anything (null is accepted): the
  // file on disk stays as it was.
  static void Drop(BufferedFile* file);
  // elementSize x count bytes at the cursor; the bytes read (fewer at the
  // end, 0 when the cursor is at or past it).
  static int Read(void* destination, int elementSize, int count, BufferedFile* file);
  // elementSize x count bytes at the cursor, growing the file as needed; the
  // bytes written (0 when the file cannot grow that far).
  static int Write(const void* source, int elementSize, int count, BufferedFile* file);
  // The text with a carriage return put before every line feed that has
  // none; no terminator. The bytes written.
  static int WriteText(BufferedFile* file, const char* text);
  // whence 0 from the start (a negative offset gives 0), 1 from the cursor
  // (clamped at 0), 2 back from the end (the offset clamped to 0..size); any
  // other whence leaves the cursor. The new cursor.
  static int64_t Seek(BufferedFile* file, int64_t offset, int whence);
  static int64_t GetPosition(const BufferedFile* file);
  // 1 when the cursor is at or past the end.
  static int Eof(const BufferedFile* file);
  // The next byte as a signed value (-128..127), the cursor advanced by one;
  // -1 at the end, where the cursor still moves one further.
  static int ReadChar(BufferedFile* file);
  // 1 at the end or on a carriage return or line feed; the cursor stays.
  static int Eoln(const BufferedFile* file);
  // Skips white space, then reads a number with the C runtime's conversion
  // (never past the end of the file's bytes); 0 is stored when there is no
  // number. The bytes consumed.
  static int ReadReal(BufferedFile* file, double* value);

  // The file's bytes (a memory-manager block owned by the record), their
  // number and the cursor, which may lie past the end after a seek.
  uint8_t* m_pData = nullptr;
  uint32_t m_Size = 0;
  uint32_t m_Capacity = 0;
  int64_t m_Cursor = 0;
  uint8_t m_TextMode = 0;
  char* m_pPath = nullptr;  // the name (memory-manager copy), writable files only
  uint8_t m_Writable = 0;

 private:
  BufferedFile() = default;
  ~BufferedFile();
  // Makes room for size bytes (new ones zero); false beyond the largest file.
  bool Reserve(int64_t size);
};
