// Extraction of a zip archive into the local folder (zip_unzip), through
// libzip.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the archive at a full path (failure: "Unable to open %s for
// decompression" on the console, result 0) and writes every entry that is not
// empty to the local folder as "<destination>/<entry name>", its folders
// created. Entries whose names are absolute or hold a ".." part are skipped,
// so every file lands inside the destination; an entry is read in pieces of
// bounded size, and one whose bytes do not match its stated size is not
// written. With a name table, the first tableLength file names are written
// into its slots of entrySize bytes each. The result is the number of entries
// in the archive, empty ones and directories included.
int32_t Command_Unzip(const char* archive, const char* destination, char* nameTable, int32_t tableLength,
                      int32_t entrySize);
// The same on an archive held in memory; -1 (and no message) when the bytes
// are no archive.
int32_t Command_UnzipBytes(const uint8_t* data, size_t size, const char* destination, char* nameTable,
                           int32_t tableLength, int32_t entrySize);
