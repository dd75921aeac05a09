// Breakpoints are written into the bytecode as break words while game code
// runs between two services of the debugger link; the table keeps the words
// they covered. The machine's check and decoder see through them (the unit is
// checked as its own instructions), and the trap runs the covered instruction
// after the debugger lets the game go on.
#include "Files/Code/VM_Breakpoint.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_LineTable.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_Program.h"

VMBreakpointTable g_VMBreakpoints{};
VMDebugHooks g_VMDebugHooks = {false, nullptr, nullptr};

namespace {

uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
void StoreWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, sizeof w); }

void FreeAll() {
  g_VMBreakpoints = VMBreakpointTable{};
}

// The line of the instruction at position in the running unit; -1 without
// source.
int32_t LineAt(const VMContext* ctx, int32_t position) {
  const VMDebugEntry* const entry = VM_FindDebugEntry(ctx->pUnit->pDebugInfo, position);
  return VM_GetSourceLine(entry, ctx->pUnit->pSourceText, nullptr);
}

}  // namespace

void VM_Breakpoint_Init() {
  FreeAll();
  g_VMState.step = VMStepState{-1, -1, nullptr, 0};
  g_VMState.breakRequest = 0;
}

void VM_Breakpoint_Clear() { FreeAll(); }

void VM_Breakpoint_Add(uint8_t* address) {
  if (address == nullptr) return;
  int32_t free = -1;
  for (int32_t i = 0; i < kVMBreakpointLimit; ++i) {
    if (g_VMBreakpoints.slots[i].pAddress == address) return;
    if (free < 0 && g_VMBreakpoints.slots[i].pAddress == nullptr) free = i;
  }
  if (free < 0) return;  // full: the request is dropped
  g_VMBreakpoints.slots[free] = VMBreakpoint{LoadWord(address), address};
  ++g_VMBreakpoints.count;
  if (g_VMPrograms.runsUnderway > 0) g_VMBreakpoints.addedInRun = true;
}

void VM_Breakpoint_Remove(uint8_t* address) {
  for (int32_t i = 0; i < kVMBreakpointLimit; ++i) {
    if (g_VMBreakpoints.slots[i].pAddress == address && address != nullptr) {
      g_VMBreakpoints.slots[i] = VMBreakpoint{0, nullptr};
      --g_VMBreakpoints.count;
      return;
    }
  }
}

void VM_Breakpoint_InsertAll() {
  if (g_VMBreakpoints.count == 0) return;
  for (VMBreakpoint& slot : g_VMBreakpoints.slots) {
    if (slot.pAddress != nullptr) StoreWord(slot.pAddress, kVMBreakpointWord);
  }
  VM_ForgetVerified();
}

void VM_Breakpoint_RestoreAll() {
  if (g_VMBreakpoints.count == 0) return;
  for (int32_t i = kVMBreakpointSlots - 1; i >= 0; --i) {
    if (g_VMBreakpoints.slots[i].pAddress != nullptr) StoreWord(g_VMBreakpoints.slots[i].pAddress, g_VMBreakpoints.slots[i].savedWord);
  }
  VM_ForgetVerified();
}

bool VM_Breakpoint_SavedWord(const uint8_t* address, uint32_t* word) {
  if (g_VMBreakpoints.count == 0) return false;
  for (const VMBreakpoint& slot : g_VMBreakpoints.slots) {
    if (slot.pAddress == address) {
      *word = slot.savedWord;
      return true;
    }
  }
  return false;
}

uint32_t VM_Breakpoint_WordAt(const uint8_t* p) {
  uint32_t word = LoadWord(p);
  if (word == kVMBreakpointWord) VM_Breakpoint_SavedWord(p, &word);
  return word;
}

void VM_Breakpoint_UnitGone(uint8_t* code, int32_t size, const char* sourceText, const char* name, bool bytesStay,
                            bool textStays) {
  VMStepState& step = g_VMState.step;
  if (!textStays && sourceText != nullptr && step.pSourceText == sourceText) {
    step.pSourceText = nullptr;
    step.line = -1;
  }
  if (g_VMBreakpoints.count == 0 || bytesStay || code == nullptr || size <= 0) return;
  bool removed = false;
  for (int32_t i = 0; i < kVMBreakpointSlots; ++i) {
    VMBreakpoint& slot = g_VMBreakpoints.slots[i];
    if (slot.pAddress == nullptr || slot.pAddress < code || slot.pAddress >= code + size) continue;
    // The unit's bytes may outlive it (a code entry of the game file): they
    // keep their own instruction.
    StoreWord(slot.pAddress, slot.savedWord);
    DebugConsole->Output("Breakpoint at %s+%d removed: its code was freed\n", name != nullptr ? name : "<null>",
                         int32_t(slot.pAddress - code));
    slot = VMBreakpoint{0, nullptr};
    --g_VMBreakpoints.count;
    removed = true;
  }
  if (removed) VM_ForgetVerified();
}

bool VM_StepBreaks(const VMContext* ctx) {
  uint32_t saved = 0;
  if (g_VMBreakpoints.addedInRun && ctx->position >= 0 && ctx->position + 4 <= VM_CodeSizeOf(ctx) &&
      VM_Breakpoint_SavedWord(VM_CodeOf(ctx) + ctx->position, &saved)) {
    return true;
  }
  VMStepState& step = g_VMState.step;
  bool stop = false;
  const char* const sourceText = ctx->pUnit->pSourceText;
  if (step.mode != -1 && sourceText != nullptr) {
    // The line of the instruction about to run: a line's entry starts at its
    // first instruction, so the next word may already be the next line's.
    const int32_t line = LineAt(ctx, ctx->position);
    const bool sameUnit = sourceText == step.pSourceText;
    if (!(sameUnit && line == step.line)) {
      switch (step.mode) {
        case 0: stop = true; break;
        case 1: stop = ctx->callDepth <= step.callDepth; break;
        case 2: stop = ctx->callDepth <= step.callDepth && !sameUnit; break;
        default: break;
      }
    }
  }
  if (!stop && g_VMState.breakRequest == 0) return false;
  g_VMState.breakRequest = 0;
  step.mode = -1;
  return true;
}

uint8_t* VM_BreakTrap(VMContext* context, uint8_t* sp, uint32_t trapWord) {
  VMRunContext* const ctx = static_cast<VMRunContext*>(context);
  // Back to the trapped instruction.
  ctx->position -= 4 + ctx->operandSize;
  ctx->operandSize = 0;
  // A run decodes its unit once: a breakpoint taken out of the table since
  // then is still a trap in the running code, but stops nothing any more.
  uint32_t saved = 0;
  if (trapWord == kVMBreakpointWord && ctx->position >= 0 && ctx->position + 4 <= VM_CodeSizeOf(ctx) &&
      !VM_Breakpoint_SavedWord(VM_CodeOf(ctx) + ctx->position, &saved)) {
    return VM_RunInstructionAt(sp, ctx);
  }
  if (g_VMDebugHooks.suspendProfiler != nullptr) g_VMDebugHooks.suspendProfiler(true);
  VM_Breakpoint_RestoreAll();
  if (g_VMDebugHooks.attached && g_VMDebugHooks.waitWhilePaused != nullptr) g_VMDebugHooks.waitWhilePaused();
  if (ctx->position < 0 || ctx->position + 4 > VM_CodeSizeOf(ctx)) {
    VM_Breakpoint_InsertAll();
    return sp;
  }
  // The instruction now at the place, as the dispatch loop runs it; a break
  // word that is no breakpoint of the table is passed over.
  const uint32_t word = LoadWord(VM_CodeOf(ctx) + ctx->position);
  if (VM_Opcode(word) == eVM_BREAK && (word & 0xFFFF) == 0) {
    ctx->position += 4;
  } else {
    sp = VM_RunInstructionAt(sp, ctx);
  }
  VM_Breakpoint_InsertAll();
  return sp;
}
