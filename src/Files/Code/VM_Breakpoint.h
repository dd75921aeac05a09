// The virtual machine's debugger support: the breakpoint table, whose words
// the debugger link writes into the bytecode and takes out again, the stepping
// test of the dispatch loop, the trap that stops the game at a breakpoint or a
// step and then runs the instruction that was there, and the disassembler.
#pragma once

#include <cstdint>

#include "Files/Code/VM_Bytecode.h"  // kVMBreakpointWord, kVMStepTrapWord
#include "Files/Code/VMState.h"

struct tagIConsole;

// Slots of the table; only the first kVMBreakpointLimit are ever filled.
constexpr int32_t kVMBreakpointSlots = 256;
constexpr int32_t kVMBreakpointLimit = 255;

struct VMBreakpoint {
  uint32_t savedWord;
  uint8_t* pAddress;  // the instruction word in the bytecode; null when free
};
struct VMBreakpointTable {
  VMBreakpoint slots[kVMBreakpointSlots];
  int32_t count;  // used slots
  // A breakpoint was added while code ran (the game stopped in it): the runs
  // under way decoded their units without it, so the dispatch loop tests
  // every instruction against the table until the outermost run ends.
  bool addedInRun;
};
extern VMBreakpointTable g_VMBreakpoints;

// All slots free, no step under way (start-up).
void VM_Breakpoint_Init();
// Adds the instruction word at address (nothing when it is held already or the
// table is full); removes it; frees every slot.
void VM_Breakpoint_Add(uint8_t* address);
void VM_Breakpoint_Remove(uint8_t* address);
void VM_Breakpoint_Clear();
// Writes the breakpoint word at every used slot's address; writes every saved
// word back (last slot first). Both make the machine decode changed units again.
void VM_Breakpoint_InsertAll();
void VM_Breakpoint_RestoreAll();
// The instruction a breakpoint covers: true with its saved word when address
// holds one of the table's breakpoints.
bool VM_Breakpoint_SavedWord(const uint8_t* address, uint32_t* word);
// The word the unit holds at p, breakpoints seen through.
uint32_t VM_Breakpoint_WordAt(const uint8_t* p);
// A code unit goes (its bytecode [code, code + size), its source text and its
// name): each breakpoint in that bytecode has its word written back, while
// the bytes are still there, and leaves the table, and the debugger is told
// in a console line that its next update carries; a step begun in the unit
// forgets it (its line and source text), so that it stops at the next line
// that runs. bytesStay: another unit has the same bytes (a code entry of the
// game file that two units run), whose breakpoints then stay; textStays: the
// same for the source text.
void VM_Breakpoint_UnitGone(uint8_t* code, int32_t size, const char* sourceText, const char* name, bool bytesStay,
                            bool textStays);

// What the machine asks of the debugger link (installed by the link).
struct VMDebugHooks {
  bool attached;                 // a debugger is connected
  void (*suspendProfiler)(bool suspended);
  int (*waitWhilePaused)();      // blocks while the debugger holds the game
};
extern VMDebugHooks g_VMDebugHooks;

// The dispatch loop tests every instruction while this is true.
inline bool VM_Stepping() {
  return g_VMDebugHooks.attached &&
         (g_VMState.step.mode != -1 || g_VMState.breakRequest != 0 || g_VMBreakpoints.addedInRun);
}
// The stepping test for the instruction at ctx->position: true when the game
// stops there (the request is then cleared and the step ends), or when it is
// a breakpoint added since the running code was decoded.
bool VM_StepBreaks(const VMContext* ctx);
// The trap of a break instruction with immediate 0 (word: the breakpoint's or
// the stepping test's), run by the instruction's handler with ctx->position
// after it: stops the game while the debugger holds it, then runs the
// instruction that was at the trap's place. A breakpoint the debugger removed
// since the running code was decoded (while the game stood on it, say) no
// longer stops it: only its instruction runs. Returns the new stack pointer.
uint8_t* VM_BreakTrap(VMContext* ctx, uint8_t* sp, uint32_t word);

// Prints one line per instruction of the bytecode on the console: the offset,
// the instruction's bytes, its mnemonic with its types, and its operand (a
// number, a builtin's name, $variable$, a quoted text or a branch target).
// An instruction that runs past the end of the buffer ends the listing.
void VM_Disassemble(const VMBuffer* buffer, tagIConsole* console);
