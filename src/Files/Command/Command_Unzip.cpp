/*
 * Unpacks a zip archive into a destination folder and can list the target paths in a table
 * supplied by the caller. The archive is read whole into memory, opened there through libzip, and
 * its entries are handled one at a time: path built, name listed, name checked, bytes read, file
 * saved. An entry that is skipped or fails does not stop the ones after it. The in-memory form
 * reports an archive that cannot be opened as -1, which the form taking a file name turns into a
 * console message and 0.
 */
#include "Files/Command/Command_Unzip.h"

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/IO/IO_Files.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr size_t kUnzipNameSize = 1024;  // "%s/%s", terminator included
constexpr zip_uint64_t kUnzipPiece = 65536;

// An entry name that would leave the destination: absolute (a leading
// separator or a drive), or with a ".." part.
bool Unzip_NameEscapes(const char* name) {
  // The second character is looked at only when the first is not the terminator, so an empty name
  // is not read past its end.
  if (name[0] == '/' || name[0] == '\\' || (name[0] != '\0' && name[1] == ':')) return true;
  const char* part = name;
  for (const char* p = name;; ++p) {
    // The terminator closes a part just as a separator does, so a trailing ".." is caught too.
    // "a/../b" is refused, while "a..b" is a single part of four characters and passes.
    if (*p == '/' || *p == '\\' || *p == '\0') {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return true;
      if (*p == '\0') break;
      part = p + 1;
    }
  }
  return false;
}

// The whole entry, read in bounded pieces into a memory-manager block that
// grows with the bytes that really arrive (a stated size is only a claim);
// null when it cannot be read or its bytes differ from its stated size.
uint8_t* Unzip_ReadEntry(zip_t* zip, zip_uint64_t index, zip_uint64_t size) {
  zip_file_t* file = zip_fopen_index(zip, index, 0);
  if (file == nullptr) return nullptr;
  uint8_t* data = nullptr;
  zip_uint64_t capacity = 0;
  zip_uint64_t got = 0;
  bool ok = true;
  while (got < size) {
    const zip_uint64_t want = size - got < kUnzipPiece ? size - got : kUnzipPiece;
    if (got + want > capacity) {
      // Doubles, but to no less than this piece needs and no more than the stated size. With full
      // reads a size of 200000 grows 65536, 131072, then 200000, as the doubled 262144 is cut.
      capacity = capacity * 2 > got + want ? capacity * 2 : got + want;
      if (capacity > size) capacity = size;
      MemoryManager::Resize(&data, uint32_t(capacity), __FILE__, __LINE__);
    }
    const zip_int64_t n = zip_fread(file, data + got, want);
    if (n < 0) {
      ok = false;
      break;
    }
    // A short read is only reported; the loop asks again for the rest until a read gives 0 bytes.
    if (zip_uint64_t(n) < want) DebugConsole->Output("read underflow detected");
    if (n == 0) break;
    got += zip_uint64_t(n);
  }
  // Catches data that ended early; the partial block is then freed and null returned.
  if (got != size) ok = false;
  zip_fclose(file);
  if (!ok) {
    MemoryManager::Free(data);
    return nullptr;
  }
  return data;
}

// An archive held in memory; null when the bytes are no archive.
zip_t* Unzip_Open(const uint8_t* data, size_t size) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the bytes with the caller, and libzip reads them in place, so they must outlive
  // the archive.
  zip_source_t* source = zip_source_buffer_create(data, zip_uint64_t(size), 0, &error);
  zip_t* zip = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  // The archive takes over the source only when opening succeeds; after a failure it must be freed
  // here.
  if (zip == nullptr && source != nullptr) zip_source_free(source);
  zip_error_fini(&error);
  return zip;
}

}  // namespace

int32_t Command_Unzip(const char* archive, const char* destination, char* nameTable, int32_t tableLength,
                      int32_t entrySize) {
  int size = 0;
  uint8_t* data = archive != nullptr && archive[0] != '\0' ? LoadSave_ReadFile(archive, &size) : nullptr;
  const int32_t result = data != nullptr ? Command_UnzipBytes(data, size_t(size), destination, nameTable, tableLength, entrySize) : -1;
  MemoryManager::Free(data);
  // An archive that opens but has no entries gives 0 without this message.
  if (result < 0) {
    char shown[kLoadSavePathSize];
    DebugConsole->Output("Unable to open %s for decompression", LoadSave_ShownPath(archive, shown));
    return 0;
  }
  return result;
}

int32_t Command_UnzipBytes(const uint8_t* data, size_t size, const char* destination, char* nameTable,
                           int32_t tableLength, int32_t entrySize) {
  zip_t* zip = data != nullptr ? Unzip_Open(data, size) : nullptr;
  if (zip == nullptr) return -1;
  if (destination == nullptr) destination = "";
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  int32_t named = 0;
  for (zip_int64_t i = 0; i < count; i++) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0) continue;
    char target[kUnzipNameSize];
    const int length = std::snprintf(target, sizeof target, "%s/%s", destination, st.name);
    // snprintf returns the length the full path needs, so 1024 or more means it was cut. Such an
    // entry is skipped before it takes a table slot.
    if (length < 0 || size_t(length) >= sizeof target) continue;
    if (nameTable != nullptr && named < tableLength && entrySize > 0) {
      // Slots lie entrySize bytes apart and fill without gaps, since named counts listed entries,
      // not archive positions. A longer path is cut to entrySize - 1 characters.
      std::snprintf(nameTable + size_t(named) * size_t(entrySize), size_t(entrySize), "%s", target);
      named++;
    }
    if (Unzip_NameEscapes(st.name)) continue;
    // An unstated size counts as 0, and entries of 0 bytes, such as folders, write nothing.
    const zip_uint64_t bytes = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
    if (bytes == 0 || bytes > zip_uint64_t(kBufferedFileMaxSize)) continue;
    uint8_t* entry = Unzip_ReadEntry(zip, zip_uint64_t(i), bytes);
    if (entry == nullptr || !LoadSave_SaveFile(target, entry, int(bytes))) {
      DebugConsole->Output("UNZIP: Failed to write compressed file entry :o");
    }
    MemoryManager::Free(entry);
  }
  // Closes the archive without writing anything back.
  zip_discard(zip);
  // The number of entries in the archive, skipped and failed ones included, held to the int32_t
  // maximum.
  return count > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(count);
}
