#include "Files/Base/LoadSaveM.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/LoadSave.h"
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
  for (size_t i = 0; text[i] != 0; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  char* result = static_cast<char*>(std::malloc(out.size() + 1));
  if (result != nullptr) std::memcpy(result, out.c_str(), out.size() + 1);
  return result;
}
