// The run-time errors of the virtual machine: the error of a running unit, the
// fatal error that ends the game, malformed bytecode and stack underflow.
// Every error ends the unit at once.
#include <cstdarg>
#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_DispatchInternal.h"
#include "Files/Code/Variable_Main.h"

namespace {

// Size of the stack buffers the messages are built in. vsnprintf cuts a longer message to 1023
// characters and the terminator, so a long name can shorten a report but not overrun it.
constexpr int kVMErrorSize = 1024;

// "instance ID of OBJECT" for an instance of the world.
void InstanceWords(CInstance* inst, char* out, size_t size) {
  const VariableWorld* const world = g_pVariableWorld;
  // Both callbacks are called below, so both must be set; otherwise general words stand in and the
  // message still reads as a sentence.
  if (world == nullptr || world->instanceId == nullptr || world->objectIndex == nullptr) {
    std::snprintf(out, size, "the instance");
    return;
  }
  std::snprintf(out, size, "instance %d of %s", world->instanceId(inst), Code_ObjectName(world->objectIndex(inst)));
}

}  // namespace

// --- Errors routed from the value operations ------------------------------------------

void ReportFatalText(const char* text) { VM_ReportFatalError("%s", text); }

// --- Errors --------------------------------------------------------------------------------

void VM_Error(VMContext* context, const char* format, ...) {
  VMRunContext* const ctx = static_cast<VMRunContext*>(context);
  // While errors are captured, nothing is formatted or reported and the game goes on: the unit
  // stops and codeError carries the failure.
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
  // Loops of the fast paths end at their next branch (Step_Budget).
  g_VMBranchBudget = 0;
}

void VM_ReportFatalError(const char* format, ...) {
  // Under capture this path raises codeError and returns without touching the current context.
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
  // The caller passes no context, so the one recorded as current in g_VMState is stopped, after
  // the report.
  StopUnit(static_cast<VMRunContext*>(g_VMState.pCurrentContext));
  g_VMBranchBudget = 0;
}

// Cases that need no instance write their text and return; the others resolve inst and share the
// ending below. Each path fills out.
void VM_VariableGetWords(const VMRunContext* ctx, int32_t instance, const char* name, char* out, size_t size) {
  if (name == nullptr) name = "<unknown>";
  char who[160];
  CInstance* inst = nullptr;
  switch (instance) {
    case eVMI_GLOBAL:
      std::snprintf(out, size, "%s is read before it is set: there is no global variable %s", name, name);
      return;
    case eVMI_LOCAL:
      std::snprintf(out, size, "%s is read before it is set: this code has no local variable %s", name, name);
      return;
    // A globalvar or localvar read can fall back to self's variables, so self is the instance to
    // name.
    case eVMI_SELF:
    case eVMI_GLOBALVAR:
    case eVMI_LOCALVAR: inst = ctx->pSelf; break;
    case eVMI_OTHER: inst = ctx->pOther; break;
    case eVMI_ALL:
      std::snprintf(out, size, "%s is read before it is set: the first instance of all has no variable %s", name, name);
      return;
    default:
      // Codes 0 to 99999 are object indexes and those from 100000 instance ids: 5 is worded
      // through Code_ObjectName(5), 100005 is looked up with findById.
      if (instance >= 0 && instance < 100000) {
        std::snprintf(out, size, "%s is read before it is set: the first instance of %s has no variable %s", name,
                      Code_ObjectName(instance), name);
        return;
      }
      if (instance >= 100000 && g_pVariableWorld != nullptr && g_pVariableWorld->findById != nullptr)
        inst = g_pVariableWorld->findById(instance);
      break;
  }
  // Reached for a missing self or other, an id that was not found, and negative codes without a
  // case above.
  if (inst == nullptr) {
    std::snprintf(out, size, "%s is read, but there is no %s instance to read it from", name,
                  instance == eVMI_OTHER ? "other" : "such");
    return;
  }
  InstanceWords(inst, who, sizeof who);
  // A localvar read looks in two places, so the message names both the locals and the instance.
  if (instance == eVMI_LOCALVAR)
    std::snprintf(out, size, "%s is read before it is set: neither this code's local variables nor %s hold %s", name,
                  who, name);
  else
    std::snprintf(out, size, "%s is read before it is set: %s%s has no variable %s", name,
                  instance == eVMI_OTHER ? "the other instance, " : "", who, name);
}

// The position and bounds come from the shared ArrayIndexError, so call this before another
// failing access replaces them.
void VM_ArrayIndexWords(const char* name, char* out, size_t size) {
  if (name == nullptr) name = "<unknown>";
  const TArrayIndexError& e = ArrayIndexError;
  // A negative rowLength marks a row that does not exist, so the row count is given instead: row 3
  // of a one-row array ends "which has 1 row".
  if (e.rowLength < 0) {
    std::snprintf(out, size, "%s[%d,%d] lies outside the array %s, which has %d row%s", name, e.row, e.column, name,
                  e.rowCount, e.rowCount == 1 ? "" : "s");
  } else if (e.rowLength == 0) {
    // An empty row is worded apart because rowLength - 1 would name -1 as its last index.
    std::snprintf(out, size, "%s[%d,%d] lies outside the array %s, whose row %d is empty", name, e.row, e.column,
                  name, e.row);
  } else if (e.row == 0) {
    // Row 0 is written with a single index: column 7 with rowLength 4 gives "a[7]" and the range
    // "a[0] to a[3]".
    std::snprintf(out, size, "%s[%d] lies outside the array %s, whose elements are %s[0] to %s[%d]", name, e.column,
                  name, name, name, e.rowLength - 1);
  } else {
    std::snprintf(out, size, "%s[%d,%d] lies outside the array %s, whose row %d holds %s[%d,0] to %s[%d,%d]", name,
                  e.row, e.column, name, e.row, name, e.row, name, e.row, e.rowLength - 1);
  }
}

void VM_VariableTargetWords(int32_t instance, const char* name, char* out, size_t size) {
  if (name == nullptr) name = "<unknown>";
  // Codes other than all and noone share the general words; the number printed after them tells
  // them apart.
  const char* kind = instance == eVMI_ALL ? "all" : (instance == eVMI_NOONE ? "noone" : "no object or instance");
  std::snprintf(out, size, "%s is set on %s (%d), which no variable can be set on", name, kind, instance);
}

void VM_Malformed(VMRunContext* ctx, const char* what) {
  // The offset is worked out as an argument, before VM_Error stops the unit.
  VM_Error(ctx, "Malformed bytecode :: %s at offset %d in %s", what, VM_InstructionOffset(ctx),
           ctx->pUnit->pName != nullptr ? ctx->pUnit->pName : "<unknown>");
}

uint8_t* VM_Underflow(VMRunContext* ctx, uint8_t* sp) {
  VM_Malformed(ctx, "stack underflow");
  // sp comes back unchanged, so a caller can return this result as its own stack pointer.
  return sp;
}
