// The handlers that move items: push and pop of variables and constants, dup,
// popz (which also runs break) and the branches.
#include <cstddef>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_DispatchInternal.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// --- Variables ----------------------------------------------------------------------

// The id of the instance running the code, for error reports (-1 without one).
int32_t SelfId(const VMRunContext* ctx) {
  const VariableWorld* const world = g_pVariableWorld;
  // Each of the three checks falls back to the self code, so an error report can be written even
  // when no world or no id lookup is set up.
  if (ctx->pSelf == nullptr || world == nullptr || world->instanceId == nullptr) return eVMI_SELF;
  return world->instanceId(ctx->pSelf);
}

// The instance a variable reference names, with the index and instance taken
// from the stack where the reference says so. False on a stack underflow.
struct VarRef {
  int32_t id;
  // ARRAY_INDEX_NO_INDEX when the reference carries no index.
  int32_t index;
  int32_t instance;
};
// Both flags decide how much is read from the stack. With neither set, the index lies at sp and
// the instance at sp + 4, and the stack pointer moves by 8; with both set nothing is taken. *psp
// is written only on success, so after a failure the caller still has the pointer it came with.
inline bool TakeVarRef(uint32_t word, uint32_t ref, uint8_t** psp, VMRunContext* ctx, VarRef* out) {
  uint8_t* sp = *psp;
  const ptrdiff_t need = ((ref & kVarRefNoIndex) ? 0 : 4) + ((ref & kVarRefImmediate) ? 0 : 4);
  // The stack grows downwards, so pFloor - sp is the number of bytes held. Checking the whole need
  // first means neither item is read unless both are there.
  if (ctx->pFloor - sp < need) return false;
  out->id = int32_t(ref & kVarRefIdMask);
  out->index = ARRAY_INDEX_NO_INDEX;
  if ((ref & kVarRefNoIndex) == 0) {
    out->index = VM_Load<int32_t>(sp);
    sp += 4;
  }
  if (ref & kVarRefImmediate) {
    out->instance = VM_RefInstance(word, ref);
  } else {
    out->instance = VM_Load<int32_t>(sp);
    sp += 4;
  }
  *psp = sp;
  return true;
}

// Takes the reference's operands off the stack, asks the place that the instance code names for
// the value, and pushes it as a 16-byte RValue. On failure it reports and returns with the
// operands gone and nothing pushed in their place.
uint8_t* PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx) {
  VarRef ref;
  if (!TakeVarRef(word, VM_Load<uint32_t>(operand), &sp, ctx, &ref)) return VM_Underflow(ctx, sp);
  // A valid real from the start, so that the failure path can free it even when no lookup has
  // written to it.
  RValue out = VM_RealValue(0.0);
  // Both flags are globals that outlive an instruction. They are cleared here because the choice
  // of error message below depends on them, and a flag left by an earlier access would select the
  // wrong one.
  VariableNotFound = 0;
  ArrayIndexError.flag = 0;
  int ok;
  switch (ref.instance) {
    case eVMI_SELF: ok = Variable_GetValue(ctx->pSelf, ref.id, ref.index, &out); break;
    case eVMI_OTHER: ok = Variable_GetValue(ctx->pOther, ref.id, ref.index, &out); break;
    case eVMI_GLOBAL: ok = Variable_GetGlobal(ref.id, ref.index, &out); break;
    case eVMI_GLOBALVAR:
      // An id that is not a known global is read from self instead; PopVariable makes the same
      // choice, so reads and writes of one name meet at the same variable.
      ok = Variable_IsGlobal(ref.id) == 1 ? Variable_GetGlobal(ref.id, ref.index, &out)
                                          : Variable_GetValue(ctx->pSelf, ref.id, ref.index, &out);
      break;
    case eVMI_LOCAL: ok = ctx->pLocals != nullptr ? ctx->pLocals->Get(ref.id, ref.index, &out) : 0; break;
    case eVMI_LOCALVAR: {
      // One lookup: a local the map holds is read as CVariableList::Get reads it.
      VariableEntry* const entry = ctx->pLocals != nullptr ? ctx->pLocals->Find(ref.id) : nullptr;
      // Self is tried both when the map has no such local and when the local is there but its
      // element cannot be read.
      ok = entry != nullptr && RValue_GetArrayElement(&out, &entry->value, ref.index);
      if (!ok) ok = Variable_GetValue(ctx->pSelf, ref.id, ref.index, &out);
      break;
    }
    // No lookup is made for this code; setting the flag by hand leads to the message about the
    // missing instance.
    case eVMI_NOONE:
      ok = 0;
      VariableNotFound = 1;
      break;
    default: ok = Variable_GetByTarget(ref.instance, ref.id, ref.index, &out); break;
  }
  if (!ok) {
    RValue_Free(&out);
    const char* name = Variable_GetName(ref.id);
    // The index flag is tested first because it gives the most exact message, with the bounds that
    // were missed; the general message is left for when neither flag is set.
    if (ArrayIndexError.flag) {
      char words[320];
      VM_ArrayIndexWords(name, words, sizeof words);
      VM_Error(ctx, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)\n%s",
               ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength,
               ref.instance, name, ref.id, ref.index, words);
    } else if (VariableNotFound) {
      VM_Error(ctx, "Unable to find any instance for object index '%d' name '%s'", ref.instance,
               Code_ObjectName(ref.instance));
    } else {
      // The message shows the running instance's id in place of the self code, while
      // VM_VariableGetWords still gets the code itself.
      const int32_t instance =
          ref.instance == eVMI_SELF ? SelfId(ctx) : ref.instance;
      char words[320];
      VM_VariableGetWords(ctx, ref.instance, name, words, sizeof words);
      VM_Error(ctx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)\n%s", instance, name, ref.id, ref.index,
               words);
    }
    return sp;
  }
  // The value passes to the stack as it is, without a copy, so out must not be freed after this;
  // whoever pops the item releases it.
  sp -= 16;
  VM_Store(sp, out);
  return sp;
}

// pop form 15: the top item of the second type changes place with the K bytes
// beneath it, then the stack pointer moves by the immediate's second byte.
uint8_t* StackExchange(uint32_t word, uint8_t* sp, VMRunContext* ctx) {
  const int32_t size = VM_ItemSize(VM_SecondType(word));
  // Both distances are signed bytes counted in units of 4 bytes: a low byte of 2 means 8 bytes
  // beneath the item, and 0xFF means -4, which is refused below.
  const int32_t below = int32_t(int8_t(word & 0xFF)) * 4;
  const int32_t move = int32_t(int8_t((word >> 8) & 0xFF)) * 4;
  if (below < 0) {
    VM_Malformed(ctx, "stack exchange over a negative distance");
    return sp;
  }
  VM_NEED(size + below);
  if (move > 0) VM_NEED(move);
  uint8_t saved[16];
  std::memcpy(saved, sp, size_t(size));
  // The two ranges overlap whenever below is larger than size, hence memmove. With a 16-byte item
  // and 8 bytes beneath it, bytes 16 to 23 move to 0 to 7, and the saved item then fills 8 to 23.
  std::memmove(sp, sp + size, size_t(below));
  std::memcpy(sp + below, saved, size_t(size));
  return sp + move;
}

// The first type selects the layout of the stack: eVMT_ERROR is the exchange, eVMT_INT has the
// value above the index and instance, and eVMT_VARIABLE has it beneath them. The second type is
// that of the value. Once MakeValue has succeeded, this function owns the value and has to release
// it on each way out.
uint8_t* PopVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx) {
  const uint8_t form = VM_FirstType(word);
  if (form == eVMT_ERROR) return StackExchange(word, sp, ctx);
  if (form != eVMT_VARIABLE && form != eVMT_INT) {
    VM_Error(ctx, "Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  const uint8_t valueType = VM_SecondType(word);
  const int32_t valueSize = VM_ItemSize(valueType);
  const uint32_t refWord = VM_Load<uint32_t>(operand);
  RValue value;
  bool made;
  VarRef ref;
  if (form == eVMT_INT) {  // the value first, then index and instance
    VM_NEED(valueSize);
    made = MakeValue(valueType, sp, &value);
    sp += valueSize;
    if (!TakeVarRef(word, refWord, &sp, ctx, &ref)) {
      // The value has already left the stack here, so nothing else would release it. The other
      // layout takes the reference first and has nothing to free when that fails.
      if (made) RValue_Free(&value);
      return VM_Underflow(ctx, sp);
    }
  } else {
    if (!TakeVarRef(word, refWord, &sp, ctx, &ref)) return VM_Underflow(ctx, sp);
    VM_NEED(valueSize);
    made = MakeValue(valueType, sp, &value);
    sp += valueSize;
  }
  if (!made) {
    VM_Error(ctx, "Pop :: Execution Engine");
    return sp;
  }

  ArrayIndexError.flag = 0;
  // Starts as success because the stores to globals and to the locals map give no result here; a
  // bad index in them shows only through ArrayIndexError.
  int ok = 1;
  switch (ref.instance) {
    case eVMI_SELF: ok = Variable_SetValue(ctx->pSelf, ref.id, ref.index, &value); break;
    case eVMI_OTHER: ok = Variable_SetValue(ctx->pOther, ref.id, ref.index, &value); break;
    case eVMI_GLOBAL: Variable_SetGlobal(ref.id, ref.index, &value); break;
    case eVMI_GLOBALVAR:
      if (Variable_IsGlobal(ref.id) == 1) Variable_SetGlobal(ref.id, ref.index, &value);
      else ok = Variable_SetValue(ctx->pSelf, ref.id, ref.index, &value);
      break;
    case eVMI_LOCAL:
      if (ctx->pLocals != nullptr) ctx->pLocals->Set(ref.id, ref.index, &value);
      else ok = 0;
      break;
    case eVMI_LOCALVAR: {
      // A local that the map already holds is written in place through its entry; a name it does
      // not hold goes to self, and no new local is created by this code.
      VariableEntry* const entry = ctx->pLocals != nullptr ? ctx->pLocals->Find(ref.id) : nullptr;
      if (entry != nullptr) RValue_SetIndexed(&entry->value, &value, ref.index);
      else if (ctx->pSelf != nullptr) ok = Variable_SetValue(ctx->pSelf, ref.id, ref.index, &value);
      break;
    }
    default:
      // A negative number without a case of its own cannot be a target, so it is refused before
      // Variable_SetByTarget sees it.
      if (ref.instance < 0) {
        char words[320];
        VM_VariableTargetWords(ref.instance, Variable_GetName(ref.id), words, sizeof words);
        VM_Error(ctx, "Pop :: Execution Error - Variable references invalid object (%d).%s\n%s", ref.instance,
                 Variable_GetName(ref.id), words);
        // This path returns before the common release at the end, so it needs its own.
        RValue_Free(&value);
        return sp;
      }
      ok = Variable_SetByTarget(ref.instance, ref.id, ref.index, &value);
      break;
  }
  // A store at a negative row or column stores nothing and says so only
  // through the flag.
  if (!ok || ArrayIndexError.flag) VM_PopFailed(ctx, ref.instance, ref.id, ref.index);
  VM_DropValue(&value);
  return sp;
}

}  // namespace

// Reads ArrayIndexError as the failed store left it, so call it before another variable access or
// anything else that clears the flag. The instance is printed as the code passed in, without the
// change to an id that PushVariable makes for self.
void VM_PopFailed(VMRunContext* ctx, int32_t instance, int32_t id, int32_t index) {
  if (ArrayIndexError.flag) {
    char words[320];
    VM_ArrayIndexWords(Variable_GetName(id), words, sizeof words);
    VM_Error(ctx, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)\n%s",
             ArrayIndexError.row, ArrayIndexError.column, ArrayIndexError.rowCount, ArrayIndexError.rowLength,
             instance, Variable_GetName(id), id, index, words);
  } else {
    VM_Error(ctx, "Pop :: Execution Error - Variable set failed %s - read only variable?", Variable_GetName(id));
  }
}

namespace {

// --- Push, dup and popz -------------------------------------------------------------

uint8_t* PushString(const char* text, uint8_t* sp) {
  sp -= sizeof(char*);
  // Each string item on the stack owns its text, because popz frees it; pushing the source pointer
  // itself would have that text freed with the item. A null text stays null.
  VM_Store(sp, text != nullptr ? NewText(text) : static_cast<char*>(nullptr));
  return sp;
}

}  // namespace

uint8_t* DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx) {
  switch (VM_FirstType(word)) {
    case eVMT_ERROR:
      // The value sits in the instruction word itself, and is widened to a 4-byte integer item.
      sp -= 4;
      VM_Store<int32_t>(sp, VM_Immediate(word));
      return sp;
    case eVMT_VARIABLE: return PushVariable(word, sp, operand, ctx);
    case eVMT_DOUBLE:
    case eVMT_LONG:
      sp -= 8;
      std::memcpy(sp, operand, 8);
      return sp;
    case eVMT_FLOAT:
    case eVMT_INT:
    case eVMT_BOOL:
      sp -= 4;
      std::memcpy(sp, operand, 4);
      return sp;
    case eVMT_STRING: {
      // Checked before the unit ran: the operand names a string of the game
      // file or of code compiled at run time.
      const char* text = Code_String_Text(VM_Load<uint32_t>(operand));
      // A string without text is pushed as an empty one, so this case does not hand PushString a
      // null.
      return PushString(text != nullptr ? text : "", sp);
    }
    case eVMT_DBGSTRING: {
      const uint32_t index = VM_Load<uint32_t>(operand);
      // This index is checked at each push, since the table is a global that may be absent or have
      // a different count by the time the code runs.
      if (g_VMDebugStrings.ppTexts == nullptr || index >= uint32_t(g_VMDebugStrings.count)) {
        VM_Malformed(ctx, "debugger string index out of range");
        return sp;
      }
      return PushString(g_VMDebugStrings.ppTexts[index], sp);
    }
    default:
      VM_Malformed(ctx, "push of an unknown type");
      return sp;
  }
}

uint8_t* DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  // The immediate is one less than the count, so 0 duplicates once. For the plain types the count
  // is a number of items copied as a block: with 1 and two integers A, B from the top, the result
  // is A, B, A, B. For variables and strings only the top item is repeated, that many times.
  const int32_t count = int32_t(VM_Immediate(word)) + 1;
  if (count < 1) return sp;
  const uint8_t t = VM_FirstType(word);
  switch (t) {
    case eVMT_DOUBLE:
    case eVMT_LONG:
    case eVMT_FLOAT:
    case eVMT_INT:
    case eVMT_BOOL: {
      const int32_t bytes = count * (t == eVMT_DOUBLE || t == eVMT_LONG ? 8 : 4);
      VM_NEED(bytes);
      // The stack pointer may come back changed, so use only the returned one and take no address
      // into the stack before this call. When the run was stopped, nothing is copied.
      sp = VM_EnsureStack(ctx, sp, bytes);
      if (ctx->stopped) return sp;
      std::memcpy(sp - bytes, sp, size_t(bytes));
      return sp - bytes;
    }
    case eVMT_VARIABLE: {
      VM_NEED(16);
      sp = VM_EnsureStack(ctx, sp, 16 * count);
      if (ctx->stopped) return sp;
      // Loaded only after VM_EnsureStack, for the same reason. Each duplicate is made with
      // RValue_Copy rather than copied as bytes, since each item is later released on its own.
      const RValue top = VM_Load<RValue>(sp);
      for (int32_t k = 0; k < count; ++k) {
        RValue copy;
        copy.flags = top.flags;
        RValue_Copy(&copy, &top);
        sp -= 16;
        VM_Store(sp, copy);
      }
      return sp;
    }
    case eVMT_STRING: {
      VM_NEED(sizeof(char*));
      sp = VM_EnsureStack(ctx, sp, int32_t(sizeof(char*)) * count);
      if (ctx->stopped) return sp;
      const char* const text = VM_Load<char*>(sp);
      for (int32_t k = 0; k < count; ++k) sp = PushString(text, sp);
      return sp;
    }
    default: return sp;
  }
}

uint8_t* DoPopz(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  // The handler table goes by the low 5 bits of the opcode, where break and popz meet, so the full
  // opcode has to tell them apart before the type is looked at.
  if (VM_Opcode(word) == eVM_BREAK) return DoBreak(word, sp, ctx);
  switch (VM_FirstType(word)) {
    case eVMT_DOUBLE:
    case eVMT_LONG: VM_NEED(8); return sp + 8;
    case eVMT_FLOAT:
    case eVMT_INT:
    case eVMT_BOOL: VM_NEED(4); return sp + 4;
    case eVMT_STRING:
      VM_NEED(sizeof(char*));
      // The item owned its text, so dropping the pointer alone would leak it.
      MemoryManager::Free(VM_Load<char*>(sp));
      return sp + sizeof(char*);
    case eVMT_VARIABLE: {
      VM_NEED(16);
      RValue v = VM_Load<RValue>(sp);
      VM_DropValue(&v);
      return sp + 16;
    }
    default: return sp;
  }
}

// --- Branches --------------------------------------------------------------------------

// Checked before the unit ran: the target is an instruction of the unit or its end.
uint8_t* DoB(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  VM_TakeBranch(word, ctx);
  return sp;
}
uint8_t* DoBt(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  VM_NEED(4);
  // The condition is a 4-byte item, and any bit set in it counts as true. It is popped whether or
  // not the branch is taken, so both paths go on with the same stack depth.
  if (VM_Load<uint32_t>(sp) != 0) VM_TakeBranch(word, ctx);
  return sp + 4;
}
uint8_t* DoBf(uint32_t word, uint8_t* sp, const uint8_t*, VMRunContext* ctx) {
  VM_NEED(4);
  if (VM_Load<uint32_t>(sp) == 0) VM_TakeBranch(word, ctx);
  return sp + 4;
}

// Gives the handler table a name it can reach, as PopVariable is local to this file; the stack
// exchange also comes in through here.
uint8_t* DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMRunContext* ctx) {
  return PopVariable(word, sp, operand, ctx);
}
