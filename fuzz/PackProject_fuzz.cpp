// Fuzz target: one input is a project for the packer: project.json, then,
// after each 0 byte, the next of the code files a.code, b.code and c.code,
// written to a scratch project folder of this process. The project is read
// (its code compiled) as the packer reads it, and a project it accepts is
// laid out as the game file, the debug-information file and options.ini. A
// refusal is a PackError, or another standard exception that the packer's
// command turns into its message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <exception>
#include <filesystem>
#include <string>

#include "Pack_Game.h"

// The scratch project folder of this process.
static const std::filesystem::path& PackProject_FuzzRoot() {
  static const std::filesystem::path s_Root =
      std::filesystem::temp_directory_path() / ("tessarine_pack_fuzz_" + std::to_string(getpid()));
  return s_Root;
}

static int PackProject_FuzzOne(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::filesystem::path& root = PackProject_FuzzRoot();
  std::filesystem::create_directories(root);
  const char* const text = reinterpret_cast<const char*>(data);
  const char* const end = text + size;
  const char* part = static_cast<const char*>(std::memchr(text, 0, size));
  const std::string json(text, part != nullptr ? part : end);
  for (const char* name : {"a.code", "b.code", "c.code"}) {
    std::string code;
    if (part != nullptr) {
      const char* const start = part + 1;
      part = static_cast<const char*>(std::memchr(start, 0, static_cast<size_t>(end - start)));
      code.assign(start, part != nullptr ? part : end);
    }
    if (FILE* file = std::fopen((root / name).c_str(), "wb")) {
      std::fwrite(code.data(), 1, code.size(), file);
      std::fclose(file);
    }
  }
  try {
    const PackGame game = Pack_ParseProject(json, root.string());
    Pack_WriteGame(game);
    Pack_WriteDebugFile(game);
    Pack_WriteIni(game);
  } catch (const std::exception&) {
  }
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return PackProject_FuzzOne(data, size); }
#endif
