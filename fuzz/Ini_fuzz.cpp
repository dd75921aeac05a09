// Fuzz target: one input is the text of an INI document, parsed as
// ini_open_from_string parses it, looked up and written back as text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Base/IniFile.h"
#include "Memory/MemoryManager.h"

static int Ini_FuzzOne(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  IniFile ini;
  ini.OpenFromString(text.c_str());
  ini.Parse();
  for (const IniSection* s = ini.Sections(); s != nullptr; s = s->pNext) {
    for (const IniKey* k = s->pKeys; k != nullptr; k = k->pNext) ini.ReadString(s->pName, k->pName, "");
  }
  ini.WriteString("fuzz", "key", "value");
  MemoryManager::Free(ini.Flush());
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Ini_FuzzOne(data, size); }
#endif
