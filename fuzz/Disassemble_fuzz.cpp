// Fuzz target: one input is a unit of bytecode, listed by the disassembler as
// the machine lists a unit before it runs it when the disassembly switch is
// on. Every instruction, operand, variable reference, string index and call
// id comes from the input; the listing must stay inside the input's bytes.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "Files/Base/Console.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Register.h"

namespace disassemble_fuzz {

// Formats every piece as a console would, and counts the lines.
struct ListingConsole : tagIConsole {
  int lines = 0;
  int StartBuffering() override { return 1; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (text[0] == '\n') ++lines;
  }
};

void NoRoutine(RValue&, CInstance*, CInstance*, int, RValue*) {}

// A builtin, a builtin variable table, a user variable and a compiled string
// for the operands to name.
bool Setup() {
  if (g_Builtins.count == 0) Code_Function_Add("fuzz_builtin", NoRoutine, -1);
  Variable_InitBuiltins();
  Code_Variable_FindOrAdd("fuzz_variable");
  Code_String_Add("fuzz text");
  return true;
}

// The number of lines listed.
int FuzzOne(const uint8_t* data, size_t size) {
  static const bool s_Ready = Setup();
  (void)s_Ready;
  if (size > (1u << 20)) return 0;
  VMBuffer buffer(const_cast<uint8_t*>(data), int32_t(size), false);
  ListingConsole console;
  VM_Disassemble(&buffer, &console);
  return console.lines;
}

}  // namespace disassemble_fuzz

#ifndef TESS_CORPUS_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  disassemble_fuzz::FuzzOne(data, size);
  return 0;
}
#endif
