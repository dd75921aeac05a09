// Calls, returns and exit: builtins, extension functions and scripts. A script
// call writes a call frame on the value stack below its arguments, which
// become the running call's argument slots, and switches the context to the
// script's code; a return puts the caller back from the frame.
#include <cstddef>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_Frames.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Script_Main.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// Releases n argument values from the stack and puts the result where they
// lay (one value in place of n).
uint8_t* ReplaceArguments(uint8_t* sp, RValue* args, int n, const RValue& result) {
  for (int k = 0; k < n; ++k) VM_DropValue(&args[k]);
  sp += 16 * n - 16;
  VM_Store(sp, result);
  return sp;
}

// The arguments as an array of values: in place when the stack pointer suits a
// value, else moved into the aligned scratch array.
RValue* ArgumentArray(uint8_t* sp, int n, RValue* scratch) {
  if (reinterpret_cast<uintptr_t>(sp) % alignof(RValue) == 0) return reinterpret_cast<RValue*>(sp);
  std::memcpy(static_cast<void*>(scratch), sp, size_t(16 * n));
  return scratch;
}

uint8_t* CallBuiltin(int32_t id, int n, uint8_t* sp, VMRunContext* ctx) {
  const BuiltinFunction* const function = &g_Builtins.pFunctions[id];
  // The argument readers name this builtin, also after code that it ran
  // called others; the caller's record comes back when it returns.
  const BuiltinFunction* const caller = g_VMState.pCurrentBuiltin;
  g_VMState.pCurrentBuiltin = function;
  if (g_VMState.callTrace) DebugConsole->Output("func call = %s\n", function->name);
  RValue result = VM_RealValue(0.0);
  alignas(16) RValue scratch[kVMMaxArguments];
  RValue* const args = ArgumentArray(sp, n, scratch);
  const bool profile = g_CodeEngines.ProfilerActive();
  if (profile) g_CodeEngines.pProfilerBegin(0, id);
  if (function->routine != nullptr) function->routine(result, ctx->pSelf, ctx->pOther, n, args);
  if (profile) g_CodeEngines.pProfilerEnd();
  g_VMState.pCurrentBuiltin = caller;
  return ReplaceArguments(sp, args, n, result);
}

uint8_t* CallExtension(int32_t index, int n, uint8_t* sp) {
  RValue result = VM_RealValue(0.0);
  alignas(16) RValue scratch[kVMMaxArguments];
  RValue* const args = ArgumentArray(sp, n, scratch);
  if (g_pVMExtensionCall != nullptr) g_pVMExtensionCall(index, n, args, &result);
  return ReplaceArguments(sp, args, n, result);
}

// A script's code, checked before its first run; null (after reporting) when
// it is malformed.
bool ScriptCodeIsSound(CScript* script, CCode* code, VMRunContext* ctx) {
  if (script->m_verified == 0) {
    int32_t at = 0;
    const char* why = nullptr;
    script->m_verified = VM_IsVerified(code->m_pVMInstructions, &at, &why) ? 1 : -1;
    if (script->m_verified < 0) {
      VM_Error(ctx, "Malformed bytecode :: %s at offset %d in %s", why, at,
               code->m_pName != nullptr ? code->m_pName : script->m_pName);
      return false;
    }
  }
  if (script->m_verified < 0) {
    VM_Error(ctx, "Malformed bytecode :: in %s", script->m_pName);
    return false;
  }
  return true;
}

uint8_t* CallScript(int32_t id, int n, uint8_t* sp, VMRunContext* ctx) {
  if (id == kCallableScriptExecute) {
    // script_execute: argument 0 names the script, the rest are its
    // arguments. A value that names no script is reported, not fatal, and
    // the call gives the real 0.
    alignas(16) RValue scratch[kVMMaxArguments];
    RValue* const args = ArgumentArray(sp, n, scratch);
    const int32_t index = Script_ExecuteTarget(n, args);
    if (index < 0) {
      Code_RuntimeError(kScriptExecuteMissing, false);
      return ReplaceArguments(sp, args, n, VM_RealValue(0.0));
    }
    RValue first = VM_Load<RValue>(sp);
    RValue_Free(&first);
    sp += 16;
    --n;
    id = kCallableScriptBase + index;
  }
  CScript* const script = id >= kCallableScriptBase ? Script_Get(id - kCallableScriptBase) : nullptr;
  if (script == nullptr) {
    VM_Error(ctx, "call to non-existent script\n");
    return sp;
  }
  CCode* const code = script->GetCode();
  if (code == nullptr || code->m_pVMInstructions == nullptr || code->m_pVMInstructions->m_size <= 0 ||
      code->m_pVMInstructions->m_pData == nullptr) {
    alignas(16) RValue scratch[kVMMaxArguments];
    return ReplaceArguments(sp, ArgumentArray(sp, n, scratch), n, VM_RealValue(0.0));
  }
  if (!ScriptCodeIsSound(script, code, ctx)) return sp;
  if (ctx->callDepth >= kVMMaxCallDepth) {
    VM_Error(ctx, "DoCall :: Script calls nested more than %d deep", kVMMaxCallDepth);
    return sp;
  }
  if (g_VMState.callTrace) DebugConsole->Output("script call = %s\n", script->m_pName);

  const VMProgram* const program = VM_ProgramOf(code->m_pVMInstructions, nullptr, nullptr);
  if (program == nullptr) {
    VM_Error(ctx, "Malformed bytecode :: in %s", script->m_pName);
    return sp;
  }
  const bool profile = g_CodeEngines.ProfilerActive();
  // The caller goes on at the operation after its call.
  const VMOp* const resume = ctx->pUnit->pProgram->At(ctx->position);
  sp = VM_EnterScript(VM_ScriptUnit(program, code), n, sp, ctx, resume, program->keepsArguments, true, profile);
  ctx->position = 0;
  if (profile) g_CodeEngines.pProfilerBegin(1, code->m_index);
  return sp;
}

}  // namespace

CVariableList* VM_NewLocals() {
  VMLocalsPool& pool = g_VMState.locals;
  if (pool.depth >= pool.capacity) {
    // Doubling keeps deep recursion from copying the array on every call.
    pool.capacity = pool.capacity * 2 > pool.depth + 1 ? pool.capacity * 2 : pool.depth + 1;
    pool.ppLists = static_cast<CVariableList**>(MemoryManager::ReAlloc(
        pool.ppLists, uint32_t(sizeof(CVariableList*)) * uint32_t(pool.capacity), __FILE__, __LINE__));
  }
  CVariableList*& entry = pool.ppLists[pool.depth];
  if (entry == nullptr) entry = new CVariableList();
  else if (entry->m_Count != 0) entry->Clear();
  ++pool.depth;
  return entry;
}

namespace {
CVariableList* LocalsOfUnit(const VMUnit* unit, CVariableList* locals) {
  const bool unreachable = unit != nullptr && unit->pProgram != nullptr && !unit->pProgram->usesLocals;
  return unreachable ? nullptr : locals;
}
}  // namespace

int32_t VM_ReturnPosition(const VMCallFrame* frame) {
  const VMCallRecord& record = *reinterpret_cast<const VMCallRecord*>(reinterpret_cast<const uint8_t*>(frame) -
                                                                     sizeof(VMCallRecord));
  return record.pResume != nullptr ? record.pResume->offset : 0;
}

CVariableList* VM_RunningLocals(const VMContext* context) { return LocalsOfUnit(context->pUnit, context->pLocals); }
CVariableList* VM_CallerLocals(const VMCallFrame* frame, CVariableList** map) {
  const VMCallRecord& record = *reinterpret_cast<const VMCallRecord*>(reinterpret_cast<const uint8_t*>(frame) -
                                                                     sizeof(VMCallRecord));
  if ((record.ends & kVMCallEndsLocals) != 0) *map = frame->pLocals;
  return LocalsOfUnit(frame->pUnit, *map);
}

void VM_Free() {
  VMLocalsPool& pool = g_VMState.locals;
  for (int32_t i = 0; i < pool.capacity; ++i) delete pool.ppLists[i];
  MemoryManager::Free(pool.ppLists);
  pool.ppLists = nullptr;
  pool.capacity = 0;
  pool.depth = 0;
  VM_ForgetVerified();
}

uint8_t* DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx) {
  if (VM_FirstType(word) != eVMT_INT) {
    VM_Error(ctx, "DoCall :: Execution Engine type error");
    return sp;
  }
  const int32_t id = VM_Load<int32_t>(operand);
  const int n = VM_Immediate(word);  // 0 to 16: checked before the unit ran
  if (ctx->pFloor - sp < ptrdiff_t(16 * n)) return VM_Underflow(ctx, sp);
  if (id < kCallableScriptBase) return CallBuiltin(id, n, sp, ctx);
  // Extension functions from 500000 on, extension 0 included.
  if (id >= kCallableExtensionBase) return CallExtension(id - kCallableExtensionBase, n, sp);
  return CallScript(id, n, sp, ctx);
}

uint8_t* VM_ReturnFromScript(uint8_t*, VMRunContext* ctx) { return VM_LeaveScript(ctx, VM_RealValue(0.0)); }

uint8_t* DoRet(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  const uint8_t type = VM_FirstType(word);
  const int32_t width = type <= eVMT_STRING ? VM_ItemSize(type) : 0;
  if (ctx->pFloor - sp < ptrdiff_t(width)) return VM_Underflow(ctx, sp);
  if (ctx->callDepth == 0 && (type == eVMT_VARIABLE || width == 0)) {
    // The value stays on top of the stack: the unit's result.
    ctx->position = VM_CodeSizeOf(ctx);
    return sp;
  }
  // The returned item as a value.
  RValue value = VM_RealValue(0.0);
  switch (type) {
    case eVMT_VARIABLE: value = VM_Load<RValue>(sp); break;
    case eVMT_DOUBLE: value.val = VM_Load<double>(sp); break;
    case eVMT_FLOAT: value.val = double(VM_Load<float>(sp)); break;
    case eVMT_INT: value.val = double(VM_Load<int32_t>(sp)); break;
    case eVMT_LONG: value.val = double(VM_Load<int64_t>(sp)); break;
    case eVMT_BOOL: value.val = VM_Load<uint32_t>(sp) != 0 ? 1.0 : 0.0; break;
    case eVMT_STRING:
      value.pString = VM_Load<char*>(sp);
      value.kind = VALUE_STRING;
      break;
    default: break;
  }
  if (ctx->callDepth == 0) {
    // The outermost code's result: the item becomes a value on top (a text
    // left as it was would be read by no one and never freed).
    sp = VM_EnsureStack(ctx, sp + width, 16) - 16;
    VM_Store<RValue>(sp, value);
    ctx->position = VM_CodeSizeOf(ctx);
    return sp;
  }
  return VM_LeaveScript(ctx, value);
}

uint8_t* DoExit(uint32_t, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  if (ctx->callDepth > 0) return VM_ReturnFromScript(sp, ctx);
  ctx->position = VM_CodeSizeOf(ctx);
  return sp;
}
