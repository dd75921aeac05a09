// The platform's file search behind FileFind: port/os lists a folder and
// gives each entry's attribute bits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Files/IO/FileFind.h"
#include "Files/Base/LoadSaveM.h"
#include "port/os/OS.h"

namespace {

// Read-only, hidden, system, directory and archive.
constexpr uint32_t kReportedAttributes = 0x37;

struct MatchContext {
  FileFindList* list;
  uint32_t filter;
  std::string localFolder;  // the searched folder's entry that is the local folder, or ""
};

bool FileFind_TakeFirst(const char*, uint32_t attributes, void* context) {
  *static_cast<uint32_t*>(context) = attributes & kReportedAttributes;
  return false;
}

bool FileFind_Offer(const char* name, uint32_t attributes, void* context) {
  const MatchContext* match = static_cast<const MatchContext*>(context);
  if (FileFind_AttributesMatch(attributes, match->filter) && match->localFolder != name) {
    FileFind_AddName(match->list, name);
  }
  return true;
}

// A number from game code as the C runtime's conversion to unsigned gives it
// for the values that have one; NaN and values out of range wrap or give 0
// instead of undefined behaviour.
uint32_t FileFind_FilterBits(double filter) {
  if (std::isnan(filter)) return 0;
  if (filter >= 9.2e18) return 0xFFFFFFFFu;
  if (filter <= -9.2e18) return 0;
  return uint32_t(int64_t(filter));
}

// The name under which the folder of a pattern lists the local folder, when
// the local folder lies directly in it (a local folder inside the package is
// no file of the package); else "".
std::string FileFind_LocalFolderEntry(const char* pattern) {
  const char* save = WinPhone_GetSaveDirectory();
  const char* cut = std::strrchr(pattern, '\\');
  if (save == nullptr || cut == nullptr) return std::string();
  const size_t folder = size_t(cut - pattern) + 1;
  if (std::strncmp(save, pattern, folder) != 0) return std::string();
  const char* rest = save + folder;
  if (rest[0] == '\0' || std::strchr(rest, '\\') != nullptr) return std::string();
  return rest;
}

}  // namespace

uint32_t FileFind_GetAttributes(const char* path) {
  uint32_t attributes = 0;
  if (path == nullptr || path[0] == '\0') return 0;
  OS_FindFiles(path, FileFind_TakeFirst, &attributes);
  return attributes;
}

int FileFind_AttributesMatch(uint32_t attributes, uint32_t filter) {
  const uint32_t bits = attributes & kReportedAttributes;
  if ((bits & kOSFileDirectory) != 0) return (filter & kOSFileDirectory) != 0 ? 1 : 0;
  if ((filter & ~kOSFileDirectory) == 0) return 1;
  return (bits & filter) != 0 ? 1 : 0;
}

void FileFind_ListMatches(FileFindList* list, const char* first, const char* second, double filter) {
  MatchContext context{list, FileFind_FilterBits(filter), std::string()};
  for (const char* pattern : {first, second}) {
    if (pattern == nullptr || pattern[0] == '\0') continue;
    context.localFolder = FileFind_LocalFolderEntry(pattern);
    OS_FindFiles(pattern, FileFind_Offer, &context);
  }
}
