// The virtual machine: runs the bytecode of one code unit for a self and an
// other instance and leaves the unit's result in a value. Script calls keep
// their caller's state in a call frame on the value stack; with statements keep
// theirs in a with frame. Every unit is checked once before it first runs
// (VM_VerifyCode) and decoded once into the form the dispatch loop runs
// (VM_Program.h); the check proves what each instruction finds on the stack,
// and the handlers of the bytecode also check every pop against the stack's
// floor, so a malformed unit is a clear run-time error, never a read outside
// its code or its stack.
#pragma once

#include <cstdint>

#include "Files/Code/VMState.h"

class CCode;
class CInstance;
class CVariableList;
class VMBuffer;
struct RValue;

// Limits of a run.
constexpr int32_t kVMMaxCallDepth = 10000;  // script call frames of one run
constexpr int32_t kVMMaxNesting = 128;      // runs inside runs (code run by builtins)
constexpr int32_t kVMMaxArguments = 16;

// Installs the machine: Code_Execute runs bytecode through VM_Execute, fatal
// errors of the value operations and argument readers go to
// VM_ReportFatalError. Part of the start-up step "VM Init".
void VM_Init();
// Teardown: the locals pool's maps and the checked-unit cache.
void VM_Free();

// Runs the unit to its end. result (may be null) receives the value left on
// the stack, if any. Failure shows through the code-error flag.
void VM_Execute(const char* name, CInstance* self, CInstance* other, VMBuffer* bytecode, RValue* result,
                VMBuffer* debugInfo, const char* sourceText);
// VM_Execute of a code object's bytecode, for Code_Execute: the code has
// bytecode and the game has not ended. The decoded program is kept with the
// code object. Gives 1, as Code_Execute does for such code.
int VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result);

// A run error of the running code. With error capture on, the unit stops and
// the code-error flag is set; otherwise the error is reported as fatal, the
// game ends (Code_EndGame, exit code -1) and every run under way stops.
void VM_Error(VMContext* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A fatal error raised outside a handler (variable writes, builtins); the same
// two outcomes.
void VM_ReportFatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Branches taken by the decoded dispatch loop before a run stops with a run
// error: code that may never end (fuzzed code text) runs with a bound. Games
// run with the default, which no run reaches.
extern int64_t g_VMBranchBudget;

// The locals map of the next depth of the pool (emptied when reused).
CVariableList* VM_NewLocals();

// Checks a unit before it runs: every instruction is known and lies with its
// operand inside the code; branch targets land on an instruction or the end;
// string indices name strings of the table; calls have 0 to 16 arguments and
// name a builtin of the table (with its fixed argument count), a script id or
// an extension id; variable references name a builtin variable of the table or
// a user variable. Along every path, each instruction must find on the stack
// items of the kinds its types declare (numbers of the right width, texts,
// values, with frames), and every path into an instruction must bring the
// same kinds ("unbalanced stack" otherwise). 1 when sound; else 0 with the byte
// offset of the first bad instruction and a short reason.
// When codeEnd is given, it receives what the paths leave where they end (at
// the end of the code, an exit, or a return of the outermost code, whose item
// becomes a value).
enum VMCodeEnd : uint8_t {
  kVMEndPlain,  // nothing, or one value or number item: nothing misread or kept
  kVMEndText,   // one text item, at the end of the code only (made a value
                // by a conv.s.v appended to the code)
  kVMEndHeld,   // anything else: a run would leave texts or values behind
};
// When quantityConvs is given (size / 4 bytes, zeroed), the byte of each
// conversion to an integer (by its offset / 4) becomes 1 where some path
// takes the integer as a quantity: an array index check, a with, a dup.i (a
// repeat's count, a compound assignment's instance and index), or the
// instance or index of a variable access. Its other integers are bits.
int VM_VerifyCode(const uint8_t* code, int32_t size, int32_t* badOffset, const char** reason,
                  VMCodeEnd* codeEnd = nullptr, uint8_t* quantityConvs = nullptr);
// The same check of a unit the code generator wrote for a game file not yet
// loaded: its string, variable and callable operands are not looked up.
int VM_VerifyGenerated(const uint8_t* code, int32_t size, int32_t* badOffset, const char** reason);
// Forgets which units were checked and their decoded forms (a new game file
// is being loaded). Code that changes bytecode in place (breakpoints) calls it
// afterwards: units are recognised by their buffer and bytes, and a running
// call site keeps the decoded form of the script it last called until then.
void VM_ForgetVerified();

// --- Services of other areas -------------------------------------------------
// Installed by the areas that own them; each may stay empty (noted per entry).

// Extension function index: runs it with argc values and fills result (which
// starts as the real 0). Empty: nothing runs and the result stays 0.
using VMExtensionCall = void (*)(int32_t index, int argc, RValue* args, RValue* result);
extern VMExtensionCall g_pVMExtensionCall;
// The debugger's trap (a break instruction with immediate 0): given the
// context, stack pointer and the break word (a breakpoint's or the stepping
// test's), returns the new stack pointer. Empty: nothing.
using VMBreakTrap = uint8_t* (*)(VMContext* context, uint8_t* sp, uint32_t word);
extern VMBreakTrap g_pVMBreakTrap;
// The strings of code that the debugger link evaluates (type-7 pushes). An
// entry may be null. Empty: no such strings (an index is an error).
struct VMDebugStrings {
  const char* const* ppTexts;
  int32_t count;
};
extern VMDebugStrings g_VMDebugStrings;
