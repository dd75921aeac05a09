// The run-time errors of the virtual machine: the error of a running unit, the
// fatal error that ends the game, malformed bytecode and stack underflow.
// Every error ends the unit at once.
#include <cstdarg>
#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_DispatchInternal.h"

namespace {

constexpr int kVMErrorSize = 1024;

}  // namespace

// --- Errors routed from the value operations ------------------------------------------

void ReportFatalText(const char* text) { VM_ReportFatalError("%s", text); }

// --- Errors --------------------------------------------------------------------------------

void VM_Error(VMContext* context, const char* format, ...) {
  VMRunContext* const ctx = static_cast<VMRunContext*>(context);
  if (g_ErrorState.errorCapture) {
    StopUnit(ctx);
    g_ErrorState.codeError = 1;
    return;
  }
  char text[kVMErrorSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (g_ErrorState.errorCapture) {
    StopUnit(ctx);
    g_ErrorState.codeError = 1;
    return;
  }
  // The report reads the context as it stands: the position and the call
  // stack of the failing instruction.
  Code_RuntimeError(text, true);
  Code_EndGame(-1);
  StopUnit(ctx);
  // Loops of the fast paths end at their next branch (L_Budget).
  g_VMBranchBudget = 0;
}

void VM_ReportFatalError(const char* format, ...) {
  if (g_ErrorState.errorCapture) {
    g_ErrorState.codeError = 1;
    return;
  }
  char text[kVMErrorSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Code_RuntimeError(text, true);
  // A fatal error is a failure: the process never ends with 0 here.
  Code_EndGame(-1);
  StopUnit(static_cast<VMRunContext*>(g_VMState.pCurrentContext));
  g_VMBranchBudget = 0;
}

void VM_Malformed(VMRunContext* ctx, const char* what) {
  VM_Error(ctx, "Malformed bytecode :: %s at offset %d in %s", what, VM_InstructionOffset(ctx),
           ctx->pUnit->pName != nullptr ? ctx->pUnit->pName : "<unknown>");
}

uint8_t* VM_Underflow(VMRunContext* ctx, uint8_t* sp) {
  VM_Malformed(ctx, "stack underflow");
  return sp;
}
