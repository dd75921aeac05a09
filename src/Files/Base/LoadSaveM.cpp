#include "Files/Base/LoadSaveM.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/UTF16.h"
#include "port/os/OS.h"

namespace {

// One root as the runner sees it: the host's folder with "\\" separators,
// rebuilt (and logged again) only when the host's folder changes.
struct CachedRoot {
  std::string source;
  std::string path;
  bool valid = false;
};

const char* WinPhone_FetchRoot(CachedRoot& root, const char* hostFolder, const char* logFormat) {
  if (hostFolder == nullptr) {
    root.valid = false;
    return nullptr;
  }
  if (!root.valid || root.source != hostFolder) {
    root.source = hostFolder;
    root.path = hostFolder;
    for (char& c : root.path) {
      if (c == '/') c = '\\';
    }
    // The file-system root itself would end in a separator: keep it empty so
    // that root + "\\" + name stays one separator.
    if (root.path == "\\") root.path.clear();
    root.valid = true;
    char shown[kLoadSavePathSize];
    DebugConsole->Output(logFormat, LoadSave_ShownPath(root.path.c_str(), shown));
  }
  return root.path.c_str();
}

CachedRoot g_Bundle;
CachedRoot g_Save;

}  // namespace

const char* WinPhone_GetBundleDirectory() {
  return WinPhone_FetchRoot(g_Bundle, OS_GetInstalledFolder(), "Installed directory = %s\n");
}

const char* WinPhone_GetSaveDirectory() {
  return WinPhone_FetchRoot(g_Save, OS_GetLocalFolder(), "Storage directory = %s\n");
}

const char* WinPhone_GetProgramPath() { return nullptr; }

char* WinPhone_WideToUTF8(const char16_t* text) {
  if (text == nullptr) return nullptr;
  std::string out;
  char bytes[4];
  for (size_t i = 0; text[i] != 0;) {
    int32_t used = 1;
    const uint32_t code = UTF16_Decode(text[i], text[i + 1], &used);
    i += size_t(used);
    char* end = bytes;
    UTF8_PutChar(&end, code);
    out.append(bytes, size_t(end - bytes));
  }
  char* result = static_cast<char*>(std::malloc(out.size() + 1));
  if (result != nullptr) std::memcpy(result, out.c_str(), out.size() + 1);
  return result;
}
