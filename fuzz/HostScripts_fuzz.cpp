// Fuzz target: one input is one of the host's script files, its first byte
// choosing which (mod 5): 0 a touch script (each touch then turned into the
// page point the host hands over, on the headless surface and on a small
// window's), 1 a keyboard script, 2 a gamepad script, 3 an answers file, 4 an
// input playback file, played step by step into the input state that game
// code reads. The rest of the input is the file, written to a scratch folder
// of this process.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../host/HostDialogWindow.cpp"
#include "../host/HostDialogs.cpp"
#include "../host/HostScripts.cpp"
#include "../host/HostSignals.cpp"
#include "../host/HostWindow.cpp"
#include "Files/Base/CommandLine.h"
#include "Files/IO/Input/IO_Main.h"
#include "port/os/OS.h"

// The scratch folder of this process.
static const std::filesystem::path& HostScripts_FuzzRoot() {
  static const std::filesystem::path s_Root =
      std::filesystem::temp_directory_path() / ("tessarine_scripts_fuzz_" + std::to_string(getpid()));
  return s_Root;
}

static void HostScripts_Sink(int64_t value) {
  // Kept so that the reads are not optimised away.
  static volatile uint64_t s_Sink = 0;
  s_Sink = s_Sink + static_cast<uint64_t>(value);
}

static void HostScripts_Playback(const std::filesystem::path& root) {
  static char s_Name[] = "playback.rec";
  OS_SetLocalFolder(root.c_str());
  OS_SetInstalledFolder(root.c_str());
  g_CommandLine.playbackInput = true;
  g_CommandLine.recordInput = false;
  g_CommandLine.pInputFileName = s_Name;
  IO_Init();
  // Past the end of the file: the last whole step stays.
  const uintmax_t steps = std::filesystem::file_size(root / s_Name) / kInputStepRecordSize + 2;
  for (uintmax_t step = 0; step < steps; step++) {
    IO_Update();
    int64_t sum = int64_t{IO_GetLastChar()} + IO_GetKeyboardKey() + IO_GetLastKey();
    for (const char* p = IO_GetKeyboardString(); *p != '\0'; p++) sum += *p;
    for (int32_t key = -1; key <= kIOKeyCount; key++) {
      sum += IO_KeyDown(key);
      sum += IO_KeyPressed(key);
      sum += IO_KeyReleased(key);
      sum += IO_GetKeyMap(key);
    }
    for (int32_t device = -1; device <= kIODeviceCount; device++) {
      sum += IO_GetMouseButton(device);
      sum += IO_GetMouseLastButton(device);
      for (int32_t button = 0; button <= kIOButtonCount + 1; button++) {
        sum += IO_MouseButtonDown(button, device);
        sum += IO_MouseButtonPressed(button, device);
        sum += IO_MouseButtonReleased(button, device);
      }
    }
    HostScripts_Sink(sum);
  }
  IO_End();
  g_CommandLine.playbackInput = false;
  g_CommandLine.pInputFileName = nullptr;
  OS_SetLocalFolder(nullptr);
  OS_SetInstalledFolder(nullptr);
}

static int HostScripts_FuzzOne(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::filesystem::path& root = HostScripts_FuzzRoot();
  std::filesystem::create_directories(root);
  const int reader = data[0] % 5;
  const std::filesystem::path path = root / (reader == 4 ? "playback.rec" : "script.txt");
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
  } else {
    return 0;
  }
  std::string error;
  if (reader == 0) {
    std::vector<tessarine::TouchEvent> touches;
    tessarine::ReadTouchScript(path.c_str(), &touches, &error);
    for (const tessarine::TouchEvent& touch : touches) {
      int32_t x = 0, y = 0;
      tessarine::TouchPagePoint(touch, tessarine::kSurfaceWidth, tessarine::kSurfaceHeight,
                                tessarine::kHostOrientation, &x, &y);
      HostScripts_Sink(int64_t{x} + y);
      tessarine::TouchPagePoint(touch, 200, 333, tessarine::kHostOrientation, &x, &y);
      HostScripts_Sink(int64_t{x} + y);
    }
  } else if (reader == 1) {
    std::vector<tessarine::KeyEvent> keys;
    tessarine::ReadKeyScript(path.c_str(), &keys, &error);
  } else if (reader == 2) {
    std::vector<tessarine::PadEvent> pads;
    tessarine::ReadPadScript(path.c_str(), &pads, &error);
  } else if (reader == 3) {
    tessarine::HostDialogs dialogs;
    dialogs.ReadAnswers(path.c_str(), &error);
  } else {
    HostScripts_Playback(root);
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return 0;
}

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return HostScripts_FuzzOne(data, size); }
#endif
