// Code units as the packer holds them before the CODE, VARI and FUNC chunks
// are written: the bytecode words of a unit and the places in it that name a
// variable or a function. The VARI and FUNC writers chain those places per
// name through the code so the loader can patch them.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

struct PackRef {
  uint32_t offset = 0;        // byte offset, inside the unit, of the instruction word that names it
  std::string name;           // variable or function name (for strings: the text)
  int32_t instanceType = -1;  // for variables: the instance kind the instruction addresses (self, global, local...);
                              // kPackInstanceFromStack when the instance is taken from the stack
};

constexpr int32_t kPackInstanceFromStack = INT32_MIN;

// Where a stretch of a unit's source text was written: from byte `offset` of
// the text on, the project file `path` (relative to the project, "/"
// separators) from its line `line`.
struct PackSourceFile {
  uint32_t offset = 0;
  std::string path;
  uint32_t line = 1;
};

struct PackCodeUnit {
  std::string name;           // e.g. "tql_Object_obj_player_Step_0", "tql_Script_scr_add"
  std::vector<uint8_t> code;  // little-endian bytecode words
  uint32_t locals = 0;
  uint32_t arguments = 0;
  std::vector<PackRef> variables;
  std::vector<PackRef> functions;
  std::vector<PackRef> strings;  // push.s of a text: the CODE writer puts the text's STRG index in the operand
  std::string text;           // the code text, kept uncompiled when the game is written as code text
  std::vector<uint8_t> lines; // compiled code text: its line table (8-byte entries), for the debug file
  std::string source;         // code text: the text as the debug file holds it
  std::vector<PackSourceFile> files;  // code text: its project files, by offset
};

// Assembles the readable text form of bytecode (tools/pack/ASSEMBLY.md) into a
// unit. On failure returns false with a message naming the line.
bool PackAsm_Assemble(const std::string& unitName, const std::string& text, PackCodeUnit& out,
                      std::string& error);
