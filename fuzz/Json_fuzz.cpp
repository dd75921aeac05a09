// Fuzz target: one input is a JSON text, decoded as json_decode decodes it,
// written back as JSON and decoded into an existing map; every map made is
// destroyed again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Support/DS/DS_Json.h"
#include "Files/Support/DS/DS_Map.h"
#include "Memory/MemoryManager.h"

static int Json_FuzzOne(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int32_t index = DS_Json_Decode(text.c_str());
  if (index >= 0) {
    char* json = nullptr;
    DS_Map_ToJSON(index, &json);
    DS_Map_FromJSON(json, index);
    MemoryManager::Free(json);
    DS_Map_Destroy(index);
  }
  const int32_t direct = DS_Map_FromJSON(text.c_str(), -1);
  if (direct >= 0) DS_Map_Destroy(direct);
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Json_FuzzOne(data, size); }
#endif
