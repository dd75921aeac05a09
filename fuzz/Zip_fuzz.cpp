// Fuzz target: one input is a zip archive, extracted as zip_unzip extracts
// it into a folder of a scratch local folder, which is emptied afterwards.
// Nothing may be written outside that folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Files/Base/LoadSave.h"
#include "Files/Command/Command_Unzip.h"
#include "port/os/OS.h"

// The scratch folder of this process.
static const std::filesystem::path& Zip_FuzzRoot() {
  static const std::filesystem::path s_Root =
      std::filesystem::temp_directory_path() / ("tessarine_zip_fuzz_" + std::to_string(getpid()));
  return s_Root;
}

static int Zip_FuzzOne(const uint8_t* data, size_t size) {
  const std::filesystem::path& s_Root = Zip_FuzzRoot();
  std::filesystem::create_directories(s_Root / "local");
  std::filesystem::create_directories(s_Root / "game");
  OS_SetLocalFolder((s_Root / "local").c_str());
  OS_SetInstalledFolder((s_Root / "game").c_str());
  char target[kLoadSavePathSize];
  LoadSave_SavePath("out", target);
  char names[4 * 64];
  Command_UnzipBytes(data, size, target, names, 4, 64);
  std::error_code ignored;
  std::filesystem::remove_all(s_Root / "local" / "out", ignored);
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return Zip_FuzzOne(data, size); }
#endif
