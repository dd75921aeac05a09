// Shared by the unit tests: what the runner writes to the host console,
// gathered for the test to read, either as one text or one entry per text the
// console hands over.
#pragma once

#include <string>
#include <vector>

#include "Files/Base/Console.h"

namespace console_capture {

inline std::string& ConsoleText() {
  static std::string text;
  return text;
}

inline std::vector<std::string>& ConsoleTexts() {
  static std::vector<std::string> texts;
  return texts;
}

// Host output on, gathered into ConsoleText from empty.
inline void CaptureConsole() {
  ConsoleText().clear();
  g_HostDebugOutput = true;
  Console_SetHostSink([](const char* text) { ConsoleText() += text; });
}

// Host output on, gathered into ConsoleTexts from empty.
inline void CaptureConsoleTexts() {
  ConsoleTexts().clear();
  g_HostDebugOutput = true;
  Console_SetHostSink([](const char* text) { ConsoleTexts().emplace_back(text); });
}

// The host sink gone and host output off again.
inline void ReleaseConsole() {
  Console_SetHostSink(nullptr);
  g_HostDebugOutput = false;
}

}  // namespace console_capture
