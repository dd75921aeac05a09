// The command line: on this platform always " -game game.win", parsed by the
// full switch parser.
#include <cstdlib>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VMState.h"
#include "Files/Option/Option_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Startup/Runner_CommandLine.h"
#include "Memory/MemoryManager.h"


namespace {

void CommandLine_Store(char** slot, const char* text) {
  MemoryManager::Free(*slot);
  *slot = MemoryManager_StrDup(text, __FILE__, __LINE__);
}

// A "tqplayer:" target: the text after "tqplayer://" (or "tqplayer:"), one
// trailing "/" removed.
void CommandLine_SetLaunchTarget(const char* token) {
  const char* rest = token + std::strlen("tqplayer:");
  if (std::strncmp(rest, "//", 2) == 0) rest += 2;
  size_t length = std::strlen(rest);
  if (length > 0 && rest[length - 1] == '/') length--;
  MemoryManager::Free(g_CommandLine.pLaunchArgs);
  g_CommandLine.pLaunchArgs = MemoryManager_StrNDup(rest, length, __FILE__, __LINE__);
}

}  // namespace

int32_t NextCommandLineToken(int32_t position, const char* text, char* token) {
  const int32_t length = int32_t(std::strlen(text));
  while (position < length && static_cast<unsigned char>(text[position]) < '!') position++;
  token[0] = '\0';
  if (position >= length) return position;

  int32_t n = 0;
  bool quoted = false;
  while (position < length) {
    const char c = text[position];
    if (c == '"') {
      quoted = !quoted;
      position++;
      continue;
    }
    if (!quoted && static_cast<unsigned char>(c) < '!') break;
    if (n < kCommandTokenSize - 1) token[n++] = c;
    position++;
  }
  token[n] = '\0';
  if (g_CommandLine.parameterCount < kMaxParameters) {
    g_CommandLine.pParameters[g_CommandLine.parameterCount++] = MemoryManager_StrDup(token, __FILE__, __LINE__);
  }
  return position;
}

void RunnerFreeCommandLine() {
  for (int32_t i = 0; i < g_CommandLine.parameterCount; i++) {
    MemoryManager::Free(g_CommandLine.pParameters[i]);
    g_CommandLine.pParameters[i] = nullptr;
  }
  g_CommandLine.parameterCount = 0;
  char** owned[] = {&g_CommandLine.pLaunchArgs, &g_CommandLine.pInputFileName, &g_CommandLine.pProfileDumpFile};
  for (char** slot : owned) {
    MemoryManager::Free(*slot);
    *slot = nullptr;
  }
}

void RunnerParseCommandLine(const char* text) {
  g_CommandLine.debugMode = false;
  g_CommandLine.externalCallsOff = false;
  g_CommandLine.recordInput = false;
  g_CommandLine.playbackInput = false;
  g_ErrorState.showErrors = 1;
  g_Code.useVM = true;
  g_CommandLine.audioOn = true;
  g_InAWindow = false;
  g_CommandLine.debugOverlayFlags = 0;
  if (text == nullptr) return;

  char* token = static_cast<char*>(MemoryManager::Alloc(kCommandTokenSize, __FILE__, __LINE__, MemoryFill::Zero));
  char* argument = static_cast<char*>(MemoryManager::Alloc(kCommandTokenSize, __FILE__, __LINE__, MemoryFill::Zero));
  const int32_t length = int32_t(std::strlen(text));
  int32_t position = 0;
  // A switch that takes an argument reads the next token as it.
  auto next = [&]() -> const char* {
    position = NextCommandLineToken(position, text, argument);
    return argument;
  };
  while (position < length) {
    position = NextCommandLineToken(position, text, token);
    if (token[0] == '\0') break;
    if (std::strcmp(token, "-debug") == 0) {
      if (g_RunnerPaths.pGameFileName == nullptr) {
        g_CommandLine.debugMode = true;
        g_CommandLine.debugOverlayFlags = 2;
        Physics_Init();
      }
    } else if (std::strcmp(token, "-trace") == 0) {
      g_VMState.callTrace = 1;
    } else if (std::strcmp(token, "-ext") == 0) {
      g_CommandLine.externalCallsOff = true;
    } else if (std::strcmp(token, "-noerrors") == 0) {
      g_ErrorState.showErrors = 0;
    } else if (std::strcmp(token, "-oldexec") == 0) {
      g_Code.useVM = false;
    } else if (std::strcmp(token, "-noaudio") == 0) {
      g_CommandLine.audioOn = false;
    } else if (std::strcmp(token, "-inawindow") == 0) {
      g_InAWindow = true;
    } else if (std::strcmp(token, "-game") == 0) {
      CommandLine_Store(&g_RunnerPaths.pGameFileName, next());
    } else if (std::strcmp(token, "-exit") == 0 || std::strcmp(token, "-dir") == 0 ||
               std::strcmp(token, "-output") == 0 || std::strcmp(token, "-debugoutput") == 0) {
      next();  // the argument is taken and not used on this platform
    } else if (std::strcmp(token, "-record") == 0) {
      g_CommandLine.recordInput = true;
      CommandLine_Store(&g_CommandLine.pInputFileName, next());
    } else if (std::strcmp(token, "-playback") == 0) {
      g_CommandLine.playbackInput = true;
      CommandLine_Store(&g_CommandLine.pInputFileName, next());
    } else if (std::strcmp(token, "-steam") == 0) {
      g_CommandLine.steamSwitch = true;
    } else if (std::strcmp(token, "-software") == 0 || std::strcmp(token, "-intel") == 0 ||
               std::strcmp(token, "-vanillaGFX") == 0) {
      // Graphics choices of other platforms: nothing to do here.
    } else if (std::strcmp(token, "-audiodebug") == 0) {
      g_CommandLine.debugOverlayFlags |= 16;
    } else if (std::strcmp(token, "-networkdebug") == 0) {
      g_CommandLine.networkDebug = true;
    } else if (std::strcmp(token, "-profiledump") == 0) {
      CommandLine_Store(&g_CommandLine.pProfileDumpFile, next());
      g_CommandLine.profileDumpCount = std::atoi(next());
    } else if (std::strncmp(token, "tqplayer:", 9) == 0) {
      CommandLine_SetLaunchTarget(token);
    }
  }
  MemoryManager::Free(token);
  MemoryManager::Free(argument);
}
