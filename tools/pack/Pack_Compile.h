// Code text of a project compiled into code units by the runner's own
// compiler (lexer, name resolution, parser, constant folding, bytecode
// generator). The names a unit uses become references that the VARI, FUNC
// and STRG writers resolve, exactly as for assembled units, so the runner's
// loader patches them the same way.
//
// Use: PackCompile_Begin with the project's names, PackCompile_Declare for
// every unit's text (so that every unit sees every globalvar declaration),
// PackCompile_Code for every unit, PackCompile_End.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Pack_Code.h"

// The names code text can refer to, each list in index order (the index the
// game file gives the resource), and the game's constants.
struct PackCompileNames {
  std::vector<std::string> objects;
  std::vector<std::string> sprites;
  std::vector<std::string> sounds;
  std::vector<std::string> backgrounds;
  std::vector<std::string> paths;
  std::vector<std::string> fonts;
  std::vector<std::string> timelines;
  std::vector<std::string> scripts;  // callable id 100000 + index
  std::vector<std::string> rooms;
  std::vector<std::pair<std::string, std::string>> constants;  // name, value text (OPTN order)
  // Functions of the extension packages: callable id 500000 + id; a call
  // passes exactly argCount arguments.
  struct ExtensionFunction {
    std::string name;
    int32_t id;
    int32_t argCount;
  };
  std::vector<ExtensionFunction> extensionFunctions;
};

// A game constant that PackCompile_Begin refused: its name, and whether the
// name itself is at fault (else its value).
struct PackRefusedConstant {
  std::string name;
  bool nameAtFault = false;
};

// Sets the compiler up for one project: builtin variables and constants, the
// resource and script names, the game's constants. The runner's builtin
// functions must be registered already (RunnerRegisterBuiltins). False with a
// message, and the constant in refused, when a constant is refused: a name
// the runner refuses, or a value that is not exactly one expression folding
// to one value (not empty, not only a comment, nothing after the first
// expression), which the runner would read as 0 or as its first expression.
bool PackCompile_Begin(const PackCompileNames& names, std::string& error, PackRefusedConstant* refused = nullptr);
// Declares the globalvar names of a unit's text. False with the compile error.
bool PackCompile_Declare(const std::string& unitName, const std::string& text, std::string& error);
// Compiles a program text into a unit. False with the compile error (the
// runner's text: "Error in code at line ..."). The user variables the text
// reads and sets are noted for PackCompile_Warnings; file names the text in
// them (the unit's name when empty).
bool PackCompile_Code(const std::string& unitName, const std::string& text, PackCodeUnit& out, std::string& error,
                      const std::string& file = "");
// Checks a compiled unit's bytecode as the runner checks every unit before it
// runs it: false with "UNIT: line N: the code compiles to bytecode the runner
// refuses (REASON at offset K) ..." (the line from the unit's line table and
// text) when the runner would refuse it.
bool PackCompile_CheckUnit(const std::string& unitName, const std::string& text, const PackCodeUnit& unit,
                           std::string& error);
// Compiles a unit kept as code text only to check its bytecode as the runner
// will check it once it compiles the text: false with a message naming the
// unit and line when the runner would refuse it. A mistake in the text
// itself passes (the runner reports it).
bool PackCompile_Check(const std::string& unitName, const std::string& text, std::string& error);
// Notes a variable as set by code the compiler does not see (assembled units).
void PackCompile_NoteSet(const std::string& name);
// One line for each variable that code reads but no code sets, at its first
// read in compile order: "FILE:LINE:COLUMN: warning: NAME is read but never
// set" (severity "error" for a strict pack). Such a name is neither a
// resource, a builtin variable nor a constant, so it is most likely a
// misspelling or a constant the runner does not know; a name one edit from a
// resource's name, or one with a resource's words after another prefix, adds
// "; did you mean RESOURCE?".
std::vector<std::string> PackCompile_Warnings(const char* severity = "warning");
// The candidate a misspelt name most likely stands for: one edit from it,
// else one with the same words after another prefix. Empty when none.
std::string PackCompile_Likely(const std::string& name, const std::vector<std::string>& candidates);
// Releases what PackCompile_Begin set up.
void PackCompile_End();
