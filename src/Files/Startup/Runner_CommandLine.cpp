// The command line: on this platform always " -game game.win", parsed by the
// full switch parser.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Reads one token into the token buffer and returns the position after it;
// when only blanks remain the buffer is left empty and found is false (a
// token of two quotes is found, and empty).
int32_t CommandLine_ReadToken(int32_t position, const char* text, char* token, bool* found) {
  const int32_t length = int32_t(std::strlen(text));
  while (position < length && static_cast<unsigned char>(text[position]) < '!') position++;
  token[0] = '\0';
  *found = position < length;
  if (!*found) return position;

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
  return position;
}

}  // namespace

int32_t NextCommandLineToken(int32_t position, const char* text, char* token) {
  bool found = false;
  position = CommandLine_ReadToken(position, text, token, &found);
  if (found && g_CommandLine.parameterCount < kMaxParameters) {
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

// --- The switches ------------------------------------------------------------

namespace {

void Switch_Debug(const char* const*) {
  // Only before the game file is named.
  if (g_RunnerPaths.pGameFileName != nullptr) return;
  g_CommandLine.debugMode = true;
  g_CommandLine.debugOverlayFlags = 2;
  Physics_Init();
}
void Switch_Trace(const char* const*) { g_VMState.callTrace = 1; }
void Switch_Ext(const char* const*) { g_CommandLine.externalCallsOff = true; }
void Switch_NoErrors(const char* const*) { g_ErrorState.showErrors = 0; }
void Switch_OldExec(const char* const*) { g_Code.useVM = false; }
void Switch_NoAudio(const char* const*) { g_CommandLine.audioOn = false; }
void Switch_InAWindow(const char* const*) { g_InAWindow = true; }
void Switch_Game(const char* const* words) { CommandLine_Store(&g_RunnerPaths.pGameFileName, words[0]); }
// The argument is taken and not used on this platform.
void Switch_Ignored(const char* const*) {}
void Switch_Record(const char* const* words) {
  g_CommandLine.recordInput = true;
  CommandLine_Store(&g_CommandLine.pInputFileName, words[0]);
}
void Switch_Playback(const char* const* words) {
  g_CommandLine.playbackInput = true;
  CommandLine_Store(&g_CommandLine.pInputFileName, words[0]);
}
void Switch_Steam(const char* const*) { g_CommandLine.steamSwitch = true; }
void Switch_AudioDebug(const char* const*) { g_CommandLine.debugOverlayFlags |= 16; }
void Switch_NetworkDebug(const char* const*) { g_CommandLine.networkDebug = true; }
void Switch_ProfileDump(const char* const* words) {
  CommandLine_Store(&g_CommandLine.pProfileDumpFile, words[0]);
  g_CommandLine.profileDumpCount = std::atoi(words[1]);
}

// One switch: its name, the words it reads after it (one letter each: 'F' a
// file name inside the local folder, 'N' a whole number, 'W' any word), what
// those words are as a message names them, and what it sets.
struct RunnerSwitch {
  const char* name;
  const char* words;
  const char* needs;
  void (*apply)(const char* const* words);
};

constexpr RunnerSwitch kSwitches[] = {
    {"-debug", "", nullptr, Switch_Debug},
    {"-trace", "", nullptr, Switch_Trace},
    {"-ext", "", nullptr, Switch_Ext},
    {"-noerrors", "", nullptr, Switch_NoErrors},
    {"-oldexec", "", nullptr, Switch_OldExec},
    {"-noaudio", "", nullptr, Switch_NoAudio},
    {"-inawindow", "", nullptr, Switch_InAWindow},
    {"-game", "W", "a game file", Switch_Game},
    {"-exit", "W", "a word", Switch_Ignored},
    {"-dir", "W", "a folder", Switch_Ignored},
    {"-output", "W", "a file name", Switch_Ignored},
    {"-debugoutput", "W", "a file name", Switch_Ignored},
    {"-record", "F", "a file name", Switch_Record},
    {"-playback", "F", "a file name", Switch_Playback},
    {"-steam", "", nullptr, Switch_Steam},
    // Graphics choices of other platforms: nothing to do here.
    {"-software", "", nullptr, Switch_Ignored},
    {"-intel", "", nullptr, Switch_Ignored},
    {"-vanillaGFX", "", nullptr, Switch_Ignored},
    {"-audiodebug", "", nullptr, Switch_AudioDebug},
    {"-networkdebug", "", nullptr, Switch_NetworkDebug},
    {"-profiledump", "FN", "a file name and a number of seconds", Switch_ProfileDump},
};
constexpr size_t kMostSwitchWords = 2;

const RunnerSwitch* CommandLine_FindSwitch(const char* token) {
  for (const RunnerSwitch& s : kSwitches) {
    if (std::strcmp(token, s.name) == 0) return &s;
  }
  return nullptr;
}

bool CommandLine_IsLaunchTarget(const char* token) { return std::strncmp(token, "tqplayer:", 9) == 0; }

// A whole number of digits, as a count of seconds is written.
bool CommandLine_IsCount(const char* word) {
  if (*word == '\0') return false;
  for (const char* p = word; *p != '\0'; p++) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

// Whether a count's digits stay within the largest count, which the
// parser's integer conversion reads whole.
bool CommandLine_CountFits(const char* word) {
  while (*word == '0' && word[1] != '\0') word++;
  const std::string most = std::to_string(kMostProfileSeconds);
  const size_t length = std::strlen(word);
  return length < most.size() || (length == most.size() && std::strcmp(word, most.c_str()) <= 0);
}

}  // namespace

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
  char* words[kMostSwitchWords];
  for (char*& word : words) {
    word = static_cast<char*>(MemoryManager::Alloc(kCommandTokenSize, __FILE__, __LINE__, MemoryFill::Zero));
  }
  const int32_t length = int32_t(std::strlen(text));
  int32_t position = 0;
  while (position < length) {
    // An empty token ("") is kept and read past: the words after it count.
    position = NextCommandLineToken(position, text, token);
    if (const RunnerSwitch* s = CommandLine_FindSwitch(token)) {
      // A switch that takes words reads the next tokens as them ("" past
      // the end).
      for (size_t i = 0; i < std::strlen(s->words); i++) position = NextCommandLineToken(position, text, words[i]);
      s->apply(words);
    } else if (CommandLine_IsLaunchTarget(token)) {
      CommandLine_SetLaunchTarget(token);
    }
    // Every other token is only kept in the parameter list.
  }
  MemoryManager::Free(token);
  for (char* word : words) MemoryManager::Free(word);
}

bool RunnerCheckCommandLine(const char* text, RunnerFileNameCheck fileNameOk, void* context,
                            RunnerCommandLineFacts* facts, char* why, size_t whySize) {
  why[0] = '\0';
  *facts = RunnerCommandLineFacts{};
  if (text == nullptr) return true;
  std::string token(kCommandTokenSize, '\0');
  std::string word(kCommandTokenSize, '\0');
  const int32_t length = int32_t(std::strlen(text));
  int32_t position = 0;
  bool found = false;
  while (position < length) {
    position = CommandLine_ReadToken(position, text, token.data(), &found);
    if (token[0] == '\0') continue;
    if (CommandLine_IsLaunchTarget(token.c_str())) continue;
    const RunnerSwitch* s = CommandLine_FindSwitch(token.c_str());
    if (s == nullptr) {
      // The game's own word: only kept in the parameter list.
      if (token[0] == '-') {
        if (!facts->strangeWords.empty()) facts->strangeWords += ", ";
        facts->strangeWords += token.c_str();
      }
      continue;
    }
    if (s->apply == Switch_OldExec) facts->oldExec = true;
    if (s->apply == Switch_NoAudio) facts->noAudio = true;
    for (const char* kind = s->words; *kind != '\0'; kind++) {
      position = CommandLine_ReadToken(position, text, word.data(), &found);
      const char* const w = word.c_str();
      if (*w == '\0') {
        std::snprintf(why, whySize, "%s needs %s", s->name, s->needs);
        return false;
      }
      if (*kind == 'N' && !CommandLine_IsCount(w)) {
        std::snprintf(why, whySize, "%s takes a whole number of seconds, not '%s'", s->name, w);
        return false;
      }
      if (*kind == 'N' && !CommandLine_CountFits(w)) {
        std::snprintf(why, whySize, "%s takes at most %lld seconds, not %s", s->name,
                      static_cast<long long>(kMostProfileSeconds), w);
        return false;
      }
      if (*kind == 'F' && !fileNameOk(s->name, w, context)) {
        std::snprintf(why, whySize, "%s takes a file name inside the local folder, not %s", s->name, w);
        return false;
      }
    }
  }
  return true;
}
