// Shared by the game-file tests: a small packed game with code that names
// variables and builtins, console capture, and the name lookups the loader
// needs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Startup/Runner_Load.h"
#include "Pack_Game.h"
#include "Memory/MemoryManager.h"

namespace gamefile_test {

using console_capture::CaptureConsole;
using console_capture::ConsoleText;

// Builtin variables "x" (0) and "y" (1); other names get ids from 100000 in
// order of first use, as the variable-name table gives them.
inline std::vector<std::string>& UserVariables() {
  static std::vector<std::string> names;
  return names;
}

inline int32_t FindVariable(const char* name) {
  if (std::strcmp(name, "x") == 0) return 0;
  if (std::strcmp(name, "y") == 0) return 1;
  if (std::strcmp(name, "nowhere") == 0) return -1;
  std::vector<std::string>& names = UserVariables();
  for (size_t i = 0; i < names.size(); i++)
    if (names[i] == name) return 100000 + static_cast<int32_t>(i);
  names.emplace_back(name);
  return 100000 + static_cast<int32_t>(names.size() - 1);
}

inline void NoRoutine(RValue&, CInstance*, CInstance*, int, RValue*) {}

// Builtins 0 "show_debug_message", 1 "instance_create", 2 "irandom".
inline void RegisterBuiltins() {
  Code_Function_Free();
  static const BuiltinRecord kRows[] = {
      {"show_debug_message", NoRoutine, 1},
      {"instance_create", NoRoutine, 3},
      {"irandom", NoRoutine, 1},
  };
  Code_Function_AddTable(kRows);
}

inline void PushWord(std::vector<uint8_t>& code, uint32_t word) {
  for (int i = 0; i < 4; i++) code.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

inline uint32_t WordAt(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint32_t WordAt(const std::vector<uint8_t>& b, size_t at) { return WordAt(b.data() + at); }

// Overwrites the little-endian word at a file offset.
inline void PutWord(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The NUL-terminated text at a file offset.
inline std::string TextAt(const std::vector<uint8_t>& b, size_t at) {
  return std::string(reinterpret_cast<const char*>(b.data() + at));
}

// Offset of the first chunk with the tag (its tag word), or -1.
inline int64_t FindChunk(const std::vector<uint8_t>& bytes, const char* tag) {
  for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + WordAt(bytes, at + 4))
    if (std::memcmp(bytes.data() + at, tag, 4) == 0) return static_cast<int64_t>(at);
  return -1;
}

// Offset of the body of the first chunk with the tag, or 0.
inline size_t ChunkBody(const std::vector<uint8_t>& bytes, const char* tag) {
  const int64_t at = FindChunk(bytes, tag);
  return at < 0 ? 0 : static_cast<size_t>(at) + 8;
}

// A variable push (reference flags in the operand's top bits) or a call; the
// reference is recorded at the instruction word.
inline void EmitPushVar(PackCodeUnit& unit, const std::string& name, uint32_t flags = 0xA0000000u) {
  unit.variables.push_back(PackRef{static_cast<uint32_t>(unit.code.size()), name, -1});
  PushWord(unit.code, VM_MakeWord(eVM_PUSH, eVMT_VARIABLE, 0, -1));
  PushWord(unit.code, flags);
}

inline void EmitCall(PackCodeUnit& unit, const std::string& name, int argc) {
  unit.functions.push_back(PackRef{static_cast<uint32_t>(unit.code.size()), name, -1});
  PushWord(unit.code, VM_MakeWord(eVM_CALL, eVMT_INT, 0, argc));
  PushWord(unit.code, 0);
}

inline void EmitPopz(PackCodeUnit& unit) { PushWord(unit.code, VM_MakeWord(eVM_POPZ, eVMT_VARIABLE, 0, 0)); }

// Two units: the first uses "score" twice (the second time with all three
// flag bits set), "x" and two calls of show_debug_message; the second uses
// "score", "lives" and instance_create.
inline PackGame SampleGame() {
  PackGame game;
  game.header.name = "Sample";
  game.header.projectName = "SampleProject";
  game.header.displayName = "Sample Game";
  game.header.config = "Release";
  game.header.gameId = 4242;
  game.header.lastInstanceId = 100123;
  game.header.lastTileId = 10000456;
  game.header.windowWidth = 1024;
  game.header.windowHeight = 768;
  game.header.graphicsFlags = 0x1002;
  game.header.debuggerPort = 6600;
  game.header.roomOrder = {2, 0, 1};
  game.options.constants = {{"VersionMajor", "2"}, {"VersionMinor", "15"}, {"MAXHP", "100"}};
  game.strings = {"hello", "world"};

  PackCodeUnit a;
  a.name = "tql_Object_obj_a_Create_0";
  EmitPushVar(a, "score");
  EmitCall(a, "show_debug_message", 1);
  EmitPopz(a);
  EmitPushVar(a, "score", 0xE0000000u);
  EmitPushVar(a, "x");
  EmitCall(a, "show_debug_message", 1);
  EmitPopz(a);
  PackCodeUnit b;
  b.name = "tql_Script_scr_b";
  EmitPushVar(b, "lives");
  EmitPushVar(b, "score");
  EmitCall(b, "instance_create", 3);
  EmitPopz(b);
  game.code = {a, b};
  return game;
}

// A small game and its file written out by hand, word by word, so that the
// packer and the loader are each checked against bytes neither produced.
inline PackGame HandGame() {
  PackGame game;
  game.header.version = 8;
  game.header.name = "G";
  game.header.config = "C";
  game.header.projectName = "P";
  game.header.gameId = 77;
  game.header.windowWidth = 640;
  game.header.windowHeight = 360;
  game.header.roomOrder = {2, 0};
  return game;
}

struct HandBytes {
  std::vector<uint8_t> b;
  HandBytes& W(uint32_t v) {
    PushWord(b, v);
    return *this;
  }
  HandBytes& Zeros(int words) {
    for (int i = 0; i < words; i++) W(0);
    return *this;
  }
  HandBytes& T(const char* tag) {
    b.insert(b.end(), tag, tag + 4);
    return *this;
  }
  HandBytes& B(std::initializer_list<uint8_t> bytes) {
    b.insert(b.end(), bytes);
    return *this;
  }
};

inline std::vector<uint8_t> HandGameBytes() {
  HandBytes e;
  e.T("FORM").W(236);
  e.T("GEN8").W(112);
  e.B({1, 8, 0, 0});     // flags (no debugging), version 8
  e.W(228);              // 4: name -> "G"
  e.W(234);              // 8: config -> "C"
  e.W(100000);           // 12: last instance id
  e.W(10000000);         // 16: last tile id
  e.W(77);               // 20: game id
  e.Zeros(4);            // 24: stored words
  e.W(240);              // 40: project name -> "P"
  e.Zeros(4);            // 44
  e.W(640).W(360).W(0x12);  // 60: window width, height, graphics flags (aspect kept)
  e.Zeros(6);            // 72
  e.W(0);                // 96
  e.W(2).W(2).W(0);      // 100: room order
  e.T("OPTN").W(64);
  e.W(0x80000000u).W(2);  // new layout, version 2
  e.W(0x14);              // new audio (bit 2), show cursor (bit 4)
  e.W(0).W(100).W(0xFFFFFF);
  e.Zeros(5).Zeros(2);    // 24..40, 44, 48
  e.W(0).W(1);            // 52 no text, 56
  e.W(0);                 // no constants
  e.T("STRG").W(36);
  e.W(3).W(224).W(230).W(236);
  e.W(1).B({'G', 0});
  e.W(1).B({'C', 0});
  e.W(1).B({'P', 0});
  e.B({0, 0});            // to a whole word
  return e.b;
}

// Copies bytes into a memory-manager block of exactly that size and makes it
// the game file image.
inline uint8_t* UseImage(const std::vector<uint8_t>& bytes) {
  auto* image = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(bytes.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
  if (image != nullptr) std::memcpy(image, bytes.data(), bytes.size());
  GameFile_SetImage(image, static_cast<uint32_t>(bytes.size()));
  return image;
}

// Both passes over an image, as the start-up runs them: 1 when the game loaded.
inline int LoadBoth(const std::vector<uint8_t>& bytes) {
  UseImage(bytes);
  const int scanned = Header_Scan(g_GameFile.pImage, g_GameFile.imageSize);
  const int loaded = LoadGameData();
  return scanned && loaded;
}

class GameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureConsole();
    UserVariables().clear();
    g_pRunnerVariableFind = FindVariable;
    // The header pass registers the runner's families after these, so these
    // keep ids 0 to 2 and are found first.
    RegisterBuiltins();
  }
  void TearDown() override {
    GameFile_Free();
    g_pRunnerVariableFind = nullptr;
    console_capture::ReleaseConsole();
  }
};

}  // namespace gamefile_test
