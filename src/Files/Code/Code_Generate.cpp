/*
 * Turns a parse tree into bytecode words for a stack machine. Expression code pushes a value at
 * run time and its type on a compile-time type stack, which later steps read to choose
 * conversions. Jumps go through labels that are patched once their position is known, and a list
 * of open stack items tells jumps out of a construct what to clean up. A context goes through
 * VMCodeGen_Init, VMCodeGen_CreateBuffers, generation, VMCodeGen_Finish and VMCodeGen_Free in that
 * order. With pReferences set, uses of variables, strings and functions are also recorded by code
 * offset.
 */
#include "Files/Code/Code_Generate.h"

#include <cmath>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Lex.h"
#include "Files/Code/Code_Parse.h"
#include "Files/Code/Code_TextTable.h"
#include "Files/Base/GameFile.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kTypeStackStart = 1024;
// Subtracted from instance ids so that they fit the immediate: 100005 travels as 5 with
// kVarRefInstanceId set.
constexpr int32_t kInstanceIdBase = 100000;

// --- Words and operands ------------------------------------------------------------

int32_t Here(const VMCodeGenContext* c) { return VMWriteBuffer_Length(c->pCode); }

void Word(VMCodeGenContext* c, uint32_t word) { VMWriteBuffer_AppendWord(c->pCode, word); }

void Emit(VMCodeGenContext* c, uint8_t op, int type, int32_t immediate = 0) {
  Word(c, VM_MakeWord(op, uint8_t(type), 0, immediate));
}
void Emit2(VMCodeGenContext* c, uint8_t op, int first, int second, int32_t immediate = 0) {
  Word(c, VM_MakeWord(op, uint8_t(first), uint8_t(second), immediate));
}

// --- The type stack -----------------------------------------------------------------

void PushType(VMCodeGenContext* c, int32_t type) {
  // Grows from 1024 entries to 2048 and so on. The stack exists only while generating; a step that
  // emits code leaving a value behind has to push that value's type here.
  if (c->typeStackTop == c->typeStackCapacity) {
    c->typeStackCapacity *= 2;
    MemoryManager::Resize(&c->pTypeStack, uint32_t(c->typeStackCapacity) * sizeof(int32_t), __FILE__, __LINE__);
  }
  c->pTypeStack[c->typeStackTop++] = type;
  if (c->typeStackTop > c->typeStackMax) c->typeStackMax = c->typeStackTop;
}

int32_t PopType(VMCodeGenContext* c) { return c->typeStackTop > 0 ? c->pTypeStack[--c->typeStackTop] : eVMT_ERROR; }

int32_t TopType(const VMCodeGenContext* c) {
  return c->typeStackTop > 0 ? c->pTypeStack[c->typeStackTop - 1] : eVMT_ERROR;
}

// Converts the top item to type.
void ConvertTop(VMCodeGenContext* c, int32_t type) {
  // Works on the top item only, so an operand has to be converted before the next one is pushed
  // over it. Equal types emit nothing.
  const int32_t from = PopType(c);
  if (from != type) Emit2(c, eVM_CONV, from, type);
  PushType(c, type);
}

// --- Labels -------------------------------------------------------------------------

void InitLabel(VMCodeLabel* label, const char* name) {
  label->pNext = nullptr;
  label->name = name;
  label->position = 0;
  label->pPending = nullptr;
  label->placed = 0;
  label->useCount = 0;
  label->openDepth = 0;
}

void Branch(VMCodeGenContext* c, uint8_t op, VMCodeLabel* label) {
  const int32_t here = Here(c);
  // Distances count words from the branch's own word. A placed label lies behind the branch: label
  // at byte 8, branch at byte 40 gives (8 - 40) / 4 = -8.
  if (label->placed) {
    Word(c, VM_MakeBranch(op, (label->position - here) / 4));
    return;
  }
  // The target is not known yet, so a branch with distance 0 is written and its byte offset is
  // queued on the label for PlaceLabel to fill in.
  auto* pending = static_cast<VMCodeLabelBranch*>(
      MemoryManager::Alloc(sizeof(VMCodeLabelBranch), __FILE__, __LINE__, MemoryFill::Uninitialised));
  pending->position = here;
  pending->pNext = label->pPending;
  label->pPending = pending;
  Word(c, VM_MakeBranch(op, 0));
}

void PlaceLabel(VMCodeGenContext* c, VMCodeLabel* label) {
  // Fixes the label at the current end of the code and completes the branches waiting for it: a
  // branch at byte 12 and a label at byte 40 give distance 7, with the opcode kept. The waiting
  // records are freed here, so a label that was branched to must be placed before it goes out of
  // scope.
  label->position = Here(c);
  label->placed = 1;
  VMCodeLabelBranch* pending = label->pPending;
  while (pending != nullptr) {
    uint8_t* at = c->pCode->m_pData + pending->position;
    const uint32_t word = VM_ReadWord(at);
    VM_WriteWord(at, VM_MakeBranch(VM_Opcode(word), (label->position - pending->position) / 4));
    VMCodeLabelBranch* next = pending->pNext;
    MemoryManager::Free(pending);
    pending = next;
  }
  label->pPending = nullptr;
}

// The list links label objects that live on the generating function's own C++ stack, so a push
// needs its pop before that function returns.
void PushBreak(VMCodeGenContext* c, VMCodeLabel* label) {
  label->pNext = c->pBreakLabels;
  c->pBreakLabels = label;
}
void PopBreak(VMCodeGenContext* c) { c->pBreakLabels = c->pBreakLabels->pNext; }
void PushContinue(VMCodeGenContext* c, VMCodeLabel* label) {
  // Remembers how many stack items are open at this point; Continue drops only those opened later.
  // Repeat therefore opens its counter before this call, so that the counter survives a continue.
  label->openDepth = c->openCount;
  label->pNext = c->pContinueLabels;
  c->pContinueLabels = label;
}
void PopContinue(VMCodeGenContext* c) { c->pContinueLabels = c->pContinueLabels->pNext; }

// --- Variable references ---------------------------------------------------------------

void RecordVariable(VMCodeGenContext* c, int32_t offset, int32_t id, int32_t instance) {
  // The offset has to be that of the instruction word, so callers take Here before they emit it.
  // INT32_MIN as the instance marks a variable whose instance comes from the stack.
  if (c->pReferences != nullptr) c->pReferences->variables.push_back({offset, id, instance});
}

// A constant target that the immediate can carry: -32768 to 32767, or an
// instance id from 100000 up to 100000 + 32767.
bool TargetFitsImmediate(int32_t target) {
  return (target >= -32768 && target <= 32767) || (target >= kInstanceIdBase && target - kInstanceIdBase <= 32767);
}

// The instance of a kind-8 node. In a game file every globalvar declaration is
// known when the code is written, so such variables are addressed as globals.
int32_t ConstantTarget(const VMCodeGenContext* c, const ParseNode* node) {
  if (c->pReferences != nullptr && node->target == kNodeTargetNone && Variable_IsGlobal(node->id))
    return eVMI_GLOBAL;
  return node->target;
}

bool UsesImmediateTarget(const VMCodeGenContext* c, const ParseNode* node) {
  return node->kind == eNODE_VARIABLE_CONST_TARGET && TargetFitsImmediate(ConstantTarget(c, node));
}

void Expr(VMCodeGenContext* c, const ParseNode* node);

// One array index as an integer, checked (0 .. 31999) before a row and a
// column are packed into one number, so that no index reaches a neighbour's
// element. A constant that converts to a legal index needs no check.
void ArrayIndex(VMCodeGenContext* c, const ParseNode* index) {
  Expr(c, index);
  ConvertTop(c, eVMT_INT);
  // The bounds allow for the conversion cutting off the fraction: -0.5 becomes 0 and 31999.7
  // becomes 31999, so neither needs the check, while -1 or 32000 gets it at run time.
  const bool legal = index->kind == eNODE_CONSTANT && index->value.kind == VALUE_REAL && index->value.val > -1.0 &&
                     index->value.val < double(ARRAY_INDEX_ROW_SIZE);
  if (!legal) Emit(c, eVM_BREAK, eVMT_ERROR, kVMBreakArrayCheck);
}

// The instance and index items of a variable whose instance comes from the
// stack; returns the reference word.
uint32_t StackedReference(VMCodeGenContext* c, const ParseNode* node) {
  if (node->kind == eNODE_VARIABLE_CONST_TARGET) {
    // A constant target beyond the immediate's range goes through the stack.
    const int32_t target = ConstantTarget(c, node);
    if (target >= -32768 && target <= 32767) {
      Emit(c, eVM_PUSH, eVMT_ERROR, target);
    } else {
      Emit(c, eVM_PUSH, eVMT_INT);
      VMWriteBuffer_AppendInt(c->pCode, target);
    }
    return (uint32_t(node->id) & kVarRefIdMask) | kVarRefNoIndex;
  }
  uint32_t reference = uint32_t(node->id) & kVarRefIdMask;
  const ParseNode* target = &node->pChildren[0];
  if (c->pReferences != nullptr && target->kind == eNODE_CONSTANT && target->value.kind == VALUE_REAL &&
      target->value.val == double(kNodeTargetNone) && Variable_IsGlobal(node->id)) {
    Emit(c, eVM_PUSH, eVMT_ERROR, eVMI_GLOBAL);
    PushType(c, eVMT_INT);
  } else {
    Expr(c, target);
    ConvertTop(c, eVMT_INT);
  }
  if (node->childCount == 2) {
    ArrayIndex(c, &node->pChildren[1]);
  } else if (node->childCount >= 3) {
    ArrayIndex(c, &node->pChildren[1]);
    // Packs row and column as row * 32000 + column: [2, 5] becomes 64005. The two index types on
    // the type stack shrink to one, because the add leaves a single number.
    Emit(c, eVM_PUSH, eVMT_INT);
    VMWriteBuffer_AppendInt(c->pCode, ARRAY_INDEX_ROW_SIZE);
    Emit2(c, eVM_MUL, eVMT_INT, eVMT_INT);
    ArrayIndex(c, &node->pChildren[2]);
    Emit2(c, eVM_ADD, eVMT_INT, eVMT_INT);
    PopType(c);
  }
  // The types leave the type stack although the items stay on the machine's stack, where an
  // instruction emitted by the caller consumes them. kVarRefNoIndex tells that instruction that
  // only the instance is there.
  if (node->childCount < 2) reference |= kVarRefNoIndex;
  if (node->childCount >= 2) PopType(c);  // the index
  PopType(c);                             // the target
  return reference;
}

// Immediate and reference of a kind-8 variable.
void ImmediateReference(const VMCodeGenContext* c, const ParseNode* node, int32_t* immediate, uint32_t* reference) {
  int32_t target = ConstantTarget(c, node);
  *reference = (uint32_t(node->id) & kVarRefIdMask) | kVarRefImmediate | kVarRefNoIndex;
  if (target >= kInstanceIdBase) {
    target -= kInstanceIdBase;
    *reference |= kVarRefInstanceId;
  }
  *immediate = target;
}

// Pushes the variable's value.
void PushVariable(VMCodeGenContext* c, const ParseNode* node) {
  if (UsesImmediateTarget(c, node)) {
    int32_t immediate = 0;
    uint32_t reference = 0;
    ImmediateReference(c, node, &immediate, &reference);
    RecordVariable(c, Here(c), node->id, ConstantTarget(c, node));
    Emit(c, eVM_PUSH, eVMT_VARIABLE, immediate);
    VMWriteBuffer_AppendWord(c->pCode, reference);
  } else {
    const uint32_t reference = StackedReference(c, node);
    RecordVariable(c, Here(c), node->id, INT32_MIN);
    Emit(c, eVM_PUSH, eVMT_VARIABLE, 0);
    VMWriteBuffer_AppendWord(c->pCode, reference);
  }
  PushType(c, eVMT_VARIABLE);
}

// Stores the top item (of the type on top of the type stack) into the variable.
void StoreVariable(VMCodeGenContext* c, const ParseNode* node) {
  // The value's type is read first, since StackedReference works on the type stack too. It takes
  // its own entries off again, so the last PopType removes the value's.
  const int32_t type = TopType(c);
  if (UsesImmediateTarget(c, node)) {
    int32_t immediate = 0;
    uint32_t reference = 0;
    ImmediateReference(c, node, &immediate, &reference);
    RecordVariable(c, Here(c), node->id, ConstantTarget(c, node));
    Emit2(c, eVM_POP, eVMT_VARIABLE, type, immediate);
    VMWriteBuffer_AppendWord(c->pCode, reference);
  } else {
    const uint32_t reference = StackedReference(c, node);
    RecordVariable(c, Here(c), node->id, INT32_MIN);
    Emit2(c, eVM_POP, eVMT_VARIABLE, type, 0);
    VMWriteBuffer_AppendWord(c->pCode, reference);
  }
  PopType(c);
}

// --- Expressions ---------------------------------------------------------------------

void Constant(VMCodeGenContext* c, const ParseNode* node) {
  const RValue& v = node->value;
  if (v.kind == VALUE_REAL) {
    const double d = v.val;
    // Whole numbers take the shortest form that holds them: 5 fits the immediate, 40000 takes an
    // int operand, 3000000000 a long. The first two tests keep infinities, NaN and values beyond
    // 64 bits away from the integer conversion; these and fractions such as 2.5 are pushed as
    // doubles.
    if (std::isfinite(d) && std::fabs(d) < 9223372036854775808.0 && d == std::trunc(d)) {
      const int64_t n = Real_ToInt64(d);
      if (n >= -32768 && n <= 32767) {
        Emit(c, eVM_PUSH, eVMT_ERROR, int32_t(n));
        PushType(c, eVMT_INT);
      } else if (n >= INT32_MIN && n <= INT32_MAX) {
        Emit(c, eVM_PUSH, eVMT_INT);
        VMWriteBuffer_AppendInt(c->pCode, int32_t(n));
        PushType(c, eVMT_INT);
      } else {
        Emit(c, eVM_PUSH, eVMT_LONG);
        VMWriteBuffer_AppendLong(c->pCode, n);
        PushType(c, eVMT_LONG);
      }
    } else {
      Emit(c, eVM_PUSH, eVMT_DOUBLE);
      VMWriteBuffer_AppendDouble(c->pCode, d);
      PushType(c, eVMT_DOUBLE);
    }
    return;
  }
  if (v.kind == VALUE_STRING) {
    const char* text = v.pString != nullptr ? v.pString : "";
    uint32_t operand = 0;
    // With pReferences the text is recorded with the offset of the push and the operand stays 0;
    // otherwise the operand names an entry of the run-time string table.
    if (c->pReferences != nullptr)
      c->pReferences->strings.push_back({Here(c), text});
    else
      operand = Code_String_Add(text);
    Emit(c, eVM_PUSH, eVMT_STRING);
    VMWriteBuffer_AppendWord(c->pCode, operand);
    PushType(c, eVMT_STRING);
  }
}

void Call(VMCodeGenContext* c, const ParseNode* node) {
  // Arguments are emitted last to first, so f(1, 2) pushes 2 and then 1, which leaves the first
  // argument on top. They are passed as variable values, and the call replaces them by one result.
  for (int32_t k = node->childCount - 1; k >= 0; --k) {
    Expr(c, &node->pChildren[k]);
    ConvertTop(c, eVMT_VARIABLE);
  }
  for (int32_t k = 0; k < node->childCount; ++k) PopType(c);
  if (c->pReferences != nullptr) c->pReferences->calls.push_back({Here(c), node->id});
  Emit(c, eVM_CALL, eVMT_INT, node->childCount);
  VMWriteBuffer_AppendInt(c->pCode, node->id);
  PushType(c, eVMT_VARIABLE);
}

bool IsNumericOrValue(int32_t type) {
  return type == eVMT_DOUBLE || type == eVMT_FLOAT || type == eVMT_INT || type == eVMT_LONG || type == eVMT_VARIABLE;
}

void Unary(VMCodeGenContext* c, const ParseNode* node) {
  Expr(c, &node->pChildren[0]);
  const int32_t type = TopType(c);
  switch (node->id) {
    case eTOKEN_NOT:
      // A numeric operand becomes a truth value first. The opcode eVM_NOT also serves
      // eTOKEN_BITNEGATE, so the type in the word is what separates the logical from the bitwise
      // form.
      if (IsNumericOrValue(type)) {
        ConvertTop(c, eVMT_BOOL);
        Emit(c, eVM_NOT, eVMT_BOOL);
      } else {
        Emit(c, eVM_NOT, type);
      }
      break;
    case eTOKEN_MINUS:
      Emit(c, eVM_NEG, type);
      break;
    case eTOKEN_BITNEGATE:
      if (type == eVMT_DOUBLE || type == eVMT_FLOAT || type == eVMT_VARIABLE) {
        ConvertTop(c, eVMT_INT);
        Emit(c, eVM_NOT, eVMT_INT);
      } else {
        Emit(c, eVM_NOT, type);
      }
      break;
    default:  // unary plus
      break;
  }
}

// The conversion that an operator asks of each operand.
void OperandConversion(VMCodeGenContext* c, int32_t op) {
  const int32_t type = TopType(c);
  switch (op) {
    case eTOKEN_AND:
    case eTOKEN_OR:
    case eTOKEN_XOR:
      // Logical and bitwise operators share opcodes, so the conversion decides the meaning: 3 && 4
      // combines two truth values, 3 & 4 two ints.
      if (type != eVMT_BOOL) ConvertTop(c, eVMT_BOOL);
      break;
    case eTOKEN_PLUS:
    case eTOKEN_MINUS:
    case eTOKEN_TIMES:
    case eTOKEN_DIVIDE:
    case eTOKEN_DIV:
    case eTOKEN_MOD:
      if (type == eVMT_BOOL) ConvertTop(c, eVMT_INT);
      break;
    case eTOKEN_BITOR:
    case eTOKEN_BITAND:
    case eTOKEN_BITXOR:
    case eTOKEN_SHIFTLEFT:
    case eTOKEN_SHIFTRIGHT:
      if (type != eVMT_INT) ConvertTop(c, eVMT_INT);
      break;
    default:
      break;
  }
}

// Opcode of a binary operator, and whether it compares.
uint8_t BinaryOpcode(int32_t op, bool* compares) {
  *compares = false;
  // The opcode names do not follow the operators' names: / gives eVM_DIV, div gives eVM_REM and
  // mod gives eVM_MOD.
  switch (op) {
    case eTOKEN_AND: case eTOKEN_BITAND: return eVM_AND;
    case eTOKEN_OR: case eTOKEN_BITOR: return eVM_OR;
    case eTOKEN_XOR: case eTOKEN_BITXOR: return eVM_XOR;
    case eTOKEN_PLUS: return eVM_ADD;
    case eTOKEN_MINUS: return eVM_SUB;
    case eTOKEN_TIMES: return eVM_MUL;
    case eTOKEN_DIVIDE: return eVM_DIV;
    case eTOKEN_DIV: return eVM_REM;
    case eTOKEN_MOD: return eVM_MOD;
    case eTOKEN_SHIFTLEFT: return eVM_SHL;
    case eTOKEN_SHIFTRIGHT: return eVM_SHR;
    default: break;
  }
  *compares = true;
  switch (op) {
    case eTOKEN_LESS: return eVM_SLT;
    case eTOKEN_LESSEQUAL: return eVM_SLE;
    case eTOKEN_NOTEQUAL: return eVM_SNE;
    case eTOKEN_GREATEREQUAL: return eVM_SGE;
    case eTOKEN_GREATER: return eVM_SGT;
    default: return eVM_SEQ;  // "==" and "=" in an expression
  }
}

void Binary(VMCodeGenContext* c, const ParseNode* node) {
  Expr(c, &node->pChildren[0]);
  OperandConversion(c, node->id);
  Expr(c, &node->pChildren[1]);
  OperandConversion(c, node->id);
  const int32_t right = PopType(c);
  const int32_t left = PopType(c);
  bool compares = false;
  const uint8_t opcode = BinaryOpcode(node->id, &compares);
  // The word names the right operand's type first, as that operand is on top. An arithmetic result
  // takes the type with the larger stack size, or the left type when the sizes are equal.
  Emit2(c, opcode, right, left);
  if (compares)
    PushType(c, eVMT_BOOL);
  else
    PushType(c, VM_StackSize(right) > VM_StackSize(left) ? right : left);
}

void Expr(VMCodeGenContext* c, const ParseNode* node) {
  switch (node->kind) {
    case eNODE_CONSTANT:
      Constant(c, node);
      break;
    case eNODE_FUNCTION:
      Call(c, node);
      break;
    case eNODE_VARIABLE:
    case eNODE_VARIABLE_CONST_TARGET:
      PushVariable(c, node);
      break;
    case eNODE_UNARY:
      if (node->childCount == 1) Unary(c, node);
      break;
    case eNODE_BINARY:
      if (node->childCount == 2) Binary(c, node);
      break;
    default:
      break;
  }
}

// --- Statements ----------------------------------------------------------------------

void Statement(VMCodeGenContext* c, const ParseNode* node);

void Condition(VMCodeGenContext* c, const ParseNode* node) {
  Expr(c, node);
  ConvertTop(c, eVMT_BOOL);
}

// A branch that pops the truth value on top.
void BranchOnTruth(VMCodeGenContext* c, uint8_t op, VMCodeLabel* label) {
  Branch(c, op, label);
  PopType(c);
}

void Assignment(VMCodeGenContext* c, const ParseNode* node) {
  const ParseNode* target = &node->pChildren[0];
  const ParseNode* value = &node->pChildren[1];
  if (node->id == eTOKEN_ASSIGN) {
    Expr(c, value);
    StoreVariable(c, target);
    return;
  }
  // A target from the stack is worked out once: its instance and index
  // items are doubled, one copy for the read and one for the store (the
  // value-first form, which finds the value above them).
  const bool stacked = !UsesImmediateTarget(c, target);
  uint32_t reference = 0;
  if (stacked) {
    reference = StackedReference(c, target);
    // An immediate of 0 doubles one item, the instance; 1 doubles two, instance and index. The
    // doubled items have no entries on the type stack.
    Emit(c, eVM_DUP, eVMT_INT, (reference & kVarRefNoIndex) != 0 ? 0 : 1);
    RecordVariable(c, Here(c), target->id, INT32_MIN);
    Emit(c, eVM_PUSH, eVMT_VARIABLE, 0);
    VMWriteBuffer_AppendWord(c->pCode, reference);
    PushType(c, eVMT_VARIABLE);
  } else {
    PushVariable(c, target);
  }
  Expr(c, value);
  const int32_t type = TopType(c);
  uint8_t opcode = eVM_ADD;
  switch (node->id) {
    case eTOKEN_ASSIGN_PLUS: opcode = eVM_ADD; break;
    case eTOKEN_ASSIGN_MINUS: opcode = eVM_SUB; break;
    case eTOKEN_ASSIGN_TIMES: opcode = eVM_MUL; break;
    case eTOKEN_ASSIGN_DIVIDE: opcode = eVM_DIV; break;
    case eTOKEN_ASSIGN_OR: opcode = eVM_OR; break;
    case eTOKEN_ASSIGN_AND: opcode = eVM_AND; break;
    default: opcode = eVM_XOR; break;
  }
  // The variable's old value lies under the new one and can no longer be converted, so only the
  // value on top is adapted: bitwise forms want an integer, and arithmetic ones take a truth value
  // as an int.
  if (opcode == eVM_OR || opcode == eVM_AND || opcode == eVM_XOR) {
    if (type != eVMT_INT && type != eVMT_LONG) ConvertTop(c, eVMT_INT);
  } else if (type == eVMT_BOOL) {
    ConvertTop(c, eVMT_INT);
  }
  const int32_t valueType = PopType(c);
  PopType(c);
  Emit2(c, opcode, valueType, eVMT_VARIABLE);
  if (stacked) {
    RecordVariable(c, Here(c), target->id, INT32_MIN);
    // The first type eVMT_INT, where StoreVariable writes eVMT_VARIABLE, marks the form that
    // expects the value above the instance and index.
    Emit2(c, eVM_POP, eVMT_INT, eVMT_VARIABLE, 0);
    VMWriteBuffer_AppendWord(c->pCode, reference);
    return;
  }
  PushType(c, eVMT_VARIABLE);
  StoreVariable(c, target);
}

// An entry of the items open on the value stack (pOpenItems).
void PushOpen(VMCodeGenContext* c, int32_t entry) {
  // An entry is kVMGenWithFrame, kVMGenRepeatCount or, for a switch, the type of its value, so
  // that DropOpen knows how to pop it. The block starts out null and grows to 16 entries, then 32
  // and so on.
  if (c->openCount == c->openCapacity) {
    c->openCapacity = c->openCapacity > 0 ? 2 * c->openCapacity : 16;
    MemoryManager::Resize(&c->pOpenItems, uint32_t(c->openCapacity) * sizeof(int32_t), __FILE__, __LINE__);
  }
  c->pOpenItems[c->openCount++] = entry;
}

// Drops an open switch value or repeat counter from the value stack.
void DropOpen(VMCodeGenContext* c, int32_t entry) {
  // Only emits code: openCount stays as it is, since the drop belongs to the path that jumps away,
  // and code generated after it still has the item open.
  Emit(c, eVM_POPZ, entry == kVMGenRepeatCount ? int32_t(eVMT_INT) : entry);
}

void If(VMCodeGenContext* c, const ParseNode* node) {
  VMCodeLabel elseLabel, endLabel;
  InitLabel(&elseLabel, "Else");
  InitLabel(&endLabel, "End");
  Condition(c, &node->pChildren[0]);
  BranchOnTruth(c, eVM_BF, &elseLabel);
  if (node->childCount > 1) Statement(c, &node->pChildren[1]);
  if (node->childCount > 2) {
    Branch(c, eVM_B, &endLabel);
    PlaceLabel(c, &elseLabel);
    Statement(c, &node->pChildren[2]);
    PlaceLabel(c, &endLabel);
  } else {
    PlaceLabel(c, &elseLabel);
  }
}

void While(VMCodeGenContext* c, const ParseNode* node) {
  VMCodeLabel endLabel, repeatLabel;
  InitLabel(&endLabel, "End");
  InitLabel(&repeatLabel, "Repeat");
  PushBreak(c, &endLabel);
  PushContinue(c, &repeatLabel);
  PlaceLabel(c, &repeatLabel);
  Condition(c, &node->pChildren[0]);
  BranchOnTruth(c, eVM_BF, &endLabel);
  Statement(c, &node->pChildren[1]);
  Branch(c, eVM_B, &repeatLabel);
  PlaceLabel(c, &endLabel);
  PopBreak(c);
  PopContinue(c);
}

void DoUntil(VMCodeGenContext* c, const ParseNode* node) {
  VMCodeLabel endLabel, repeatLabel, continueLabel;
  InitLabel(&endLabel, "End");
  InitLabel(&repeatLabel, "Repeat");
  // The body is generated before the condition, so a continue needs a label of its own in front of
  // the until test; a jump to repeatLabel would skip that test.
  InitLabel(&continueLabel, "Repeat");
  PushBreak(c, &endLabel);
  PushContinue(c, &continueLabel);
  PlaceLabel(c, &repeatLabel);
  Statement(c, &node->pChildren[0]);
  PlaceLabel(c, &continueLabel);
  Condition(c, &node->pChildren[1]);
  BranchOnTruth(c, eVM_BF, &repeatLabel);
  PlaceLabel(c, &endLabel);
  PopBreak(c);
  PopContinue(c);
}

void For(VMCodeGenContext* c, const ParseNode* node) {
  VMCodeLabel endLabel, repeatLabel, startLabel;
  InitLabel(&endLabel, "End");
  InitLabel(&repeatLabel, "Repeat");
  InitLabel(&startLabel, "Start");
  // The children are start, condition, step and body. The start statement is generated before the
  // labels are pushed, so a break or continue in it would belong to an outer construct. The body
  // is generated ahead of the step, which is where a continue lands.
  Statement(c, &node->pChildren[0]);
  PushBreak(c, &endLabel);
  PushContinue(c, &repeatLabel);
  PlaceLabel(c, &startLabel);
  Condition(c, &node->pChildren[1]);
  BranchOnTruth(c, eVM_BF, &endLabel);
  Statement(c, &node->pChildren[3]);
  PlaceLabel(c, &repeatLabel);
  Statement(c, &node->pChildren[2]);
  Branch(c, eVM_B, &startLabel);
  PlaceLabel(c, &endLabel);
  PopBreak(c);
  PopContinue(c);
}

void Repeat(VMCodeGenContext* c, const ParseNode* node) {
  VMCodeLabel endLabel, repeatLabel, continueLabel;
  InitLabel(&endLabel, "End");
  InitLabel(&repeatLabel, "Repeat");
  InitLabel(&continueLabel, "Repeat");
  Expr(c, &node->pChildren[0]);
  ConvertTop(c, eVMT_INT);
  // The counter stays on the value stack for the whole loop.
  Emit(c, eVM_DUP, eVMT_INT, 0);
  // A count of 3 fails this <= 0 test and runs the body with the counter at 3, 2 and 1; the
  // subtraction then gives 0, which ends the loop. Since a count of 0 or less skips the loop here,
  // the closing test need only ask for nonzero.
  Emit(c, eVM_PUSH, eVMT_INT);
  VMWriteBuffer_AppendInt(c->pCode, 0);
  Emit2(c, eVM_SLE, eVMT_INT, eVMT_INT);
  PushType(c, eVMT_BOOL);
  BranchOnTruth(c, eVM_BT, &endLabel);
  PushOpen(c, kVMGenRepeatCount);
  PushBreak(c, &endLabel);
  PushContinue(c, &continueLabel);
  PlaceLabel(c, &repeatLabel);
  Statement(c, &node->pChildren[1]);
  --c->openCount;
  PlaceLabel(c, &continueLabel);
  Emit(c, eVM_PUSH, eVMT_INT);
  VMWriteBuffer_AppendInt(c->pCode, 1);
  Emit2(c, eVM_SUB, eVMT_INT, eVMT_INT);
  Emit(c, eVM_DUP, eVMT_INT, 0);
  Emit2(c, eVM_CONV, eVMT_INT, eVMT_BOOL);
  Branch(c, eVM_BT, &repeatLabel);
  PlaceLabel(c, &endLabel);
  // The early skip, the last round and a break all arrive with the counter still on the stack, so
  // one pop serves them.
  Emit(c, eVM_POPZ, eVMT_INT);
  PopType(c);
  PopBreak(c);
  PopContinue(c);
}

void With(VMCodeGenContext* c, const ParseNode* node) {
  VMCodeLabel endLabel, popEnvLabel, startLabel, cleanUpLabel;
  InitLabel(&endLabel, "End");
  InitLabel(&popEnvLabel, "PopEnv");
  InitLabel(&startLabel, "Start");
  InitLabel(&cleanUpLabel, "CleanUpEnd");
  Expr(c, &node->pChildren[0]);
  ConvertTop(c, eVMT_INT);
  PushBreak(c, &endLabel);
  PushContinue(c, &popEnvLabel);
  // eVM_PUSHENV points forward to eVM_POPENV, which points back to the start of the body for
  // another round. A continue lands on eVM_POPENV too, and so moves on to the next round.
  Branch(c, eVM_PUSHENV, &popEnvLabel);
  PopType(c);  // the target became the with frame
  PushOpen(c, kVMGenWithFrame);
  PlaceLabel(c, &startLabel);
  Statement(c, &node->pChildren[1]);
  --c->openCount;
  PlaceLabel(c, &popEnvLabel);
  Branch(c, eVM_POPENV, &startLabel);
  // A break leaves while the frame is still open, so its landing point unwinds the frame, and the
  // normal way out jumps over that word. useCount is raised by break statements alone; without one
  // the extra code is left out.
  if (endLabel.useCount > 0) {
    Branch(c, eVM_B, &cleanUpLabel);
    PlaceLabel(c, &endLabel);
    Word(c, kVMPopEnvUnwind);
    PlaceLabel(c, &cleanUpLabel);
  } else {
    PlaceLabel(c, &endLabel);
  }
  PopBreak(c);
  PopContinue(c);
}

bool IsClause(const ParseNode* node) {
  return node->kind == eNODE_CASE || node->kind == eNODE_CONSTANT_CASE || node->kind == eNODE_DEFAULT;
}

// A return stands somewhere inside a with under the node.
bool ReturnsFromWith(const ParseNode* node, bool inWith) {
  // Switch starts the search with inWith false even when it stands in a with itself: only frames
  // opened inside the switch lie above its value. For a return outside such a with, LeaveSwitches
  // can drop the value directly.
  if (inWith && node->kind == eNODE_RETURN) return true;
  const bool with = inWith || node->kind == eNODE_WITH;
  for (int32_t k = 0; k < node->childCount; ++k) {
    if (ReturnsFromWith(&node->pChildren[k], with)) return true;
  }
  return false;
}

void Switch(VMCodeGenContext* c, const ParseNode* node) {
  Expr(c, &node->pChildren[0]);
  // A return inside a with cannot reach the switch value under the with's
  // frame, so a value that may hold a text is traded for the real 0 once a
  // clause is chosen (again on each clause a body falls into: the same 0). A
  // text item becomes a value first, which compares with the cases alike.
  const bool dropValue = ReturnsFromWith(node, false);
  if (dropValue && TopType(c) == eVMT_STRING) ConvertTop(c, eVMT_VARIABLE);
  const int32_t switchType = TopType(c);
  VMCodeLabel endLabel;
  InitLabel(&endLabel, "End");
  PushBreak(c, &endLabel);
  PushOpen(c, switchType);

  // One label per clause, indexed like the children.
  const int32_t count = node->childCount;
  auto* labels = static_cast<VMCodeLabel*>(
      MemoryManager::Alloc(uint32_t(count) * sizeof(VMCodeLabel), __FILE__, __LINE__, MemoryFill::Zero));
  for (int32_t k = 1; k < count; ++k) {
    const ParseNode* clause = &node->pChildren[k];
    if (clause->kind == eNODE_CASE || clause->kind == eNODE_CONSTANT_CASE) {
      InitLabel(&labels[k], "Switch Clause");
      Emit(c, eVM_DUP, switchType, 0);
      PushType(c, switchType);
      if (clause->childCount > 0) Expr(c, &clause->pChildren[0]);
      const int32_t labelType = PopType(c);
      PopType(c);
      Emit2(c, eVM_SEQ, labelType, switchType);
      PushType(c, eVMT_BOOL);
      BranchOnTruth(c, eVM_BT, &labels[k]);
    } else if (clause->kind == eNODE_DEFAULT) {
      InitLabel(&labels[k], "Switch Default");
      Branch(c, eVM_B, &labels[k]);
    }
  }
  Branch(c, eVM_B, &endLabel);

  int32_t unplaced = 1;  // clauses before this index are placed
  for (int32_t k = 1; k < count; ++k) {
    const ParseNode* child = &node->pChildren[k];
    if (IsClause(child)) continue;
    bool placed = false;
    // Catches up on the clauses since the last statement. With case 1 and case 2 in front of one
    // statement, both labels land on the same position; a body without a break runs on into the
    // next.
    for (; unplaced < k; ++unplaced) {
      if (IsClause(&node->pChildren[unplaced])) {
        PlaceLabel(c, &labels[unplaced]);
        placed = true;
      }
    }
    if (placed && dropValue && switchType == eVMT_VARIABLE) {
      Emit(c, eVM_POPZ, eVMT_VARIABLE);
      Emit(c, eVM_PUSH, eVMT_INT);
      VMWriteBuffer_AppendInt(c->pCode, 0);
      PushType(c, eVMT_INT);
      ConvertTop(c, eVMT_VARIABLE);
      PopType(c);
    }
    Statement(c, child);
  }
  // Clauses after the last statement lead straight to the end. They still have to be placed,
  // because PlaceLabel frees their waiting branches, which hang on the label array freed below.
  for (; unplaced < count; ++unplaced) {
    if (IsClause(&node->pChildren[unplaced])) PlaceLabel(c, &labels[unplaced]);
  }
  PlaceLabel(c, &endLabel);
  // The jump for no match, a break and the end of the last body all arrive with the switch value
  // on the stack, and it is dropped here once.
  Emit(c, eVM_POPZ, switchType);
  PopType(c);
  MemoryManager::Free(labels);
  --c->openCount;
  PopBreak(c);
}

void Continue(VMCodeGenContext* c) {
  VMCodeLabel* label = c->pContinueLabels;
  if (label == nullptr) return;
  // The values of the switches between here and the loop leave the stack
  // first (a with or repeat between them has its own continue label).
  for (int32_t k = c->openCount - 1; k >= label->openDepth; --k) {
    // For a switch inside a while, openDepth is 0 and openCount 1, so the switch value is dropped.
    // For a continue inside a with, the frame's own entry lies at openDepth; it is kept because
    // eVM_POPENV at the label still needs the frame.
    if (c->pOpenItems[k] != kVMGenWithFrame) DropOpen(c, c->pOpenItems[k]);
  }
  Branch(c, eVM_B, label);
}

// Before an exit, and before a return's value is computed: the values of the
// open switches leave the stack, or a text switched on would never be freed
// (the end of a script drops what lies above its frame unread), and with them
// every repeat counter above one. An exit also ends the with frames above the
// outermost switch to reach its value; a return's value must be computed
// inside its with frames, so it drops only what lies above the innermost
// with: the switch values below it hold the real 0 by then (see Switch), and
// the frames end with the script as they always have.
void LeaveSwitches(VMCodeGenContext* c, bool withValue) {
  // With the open items repeat, switch, with, switch, the outermost switch is at index 1. An exit
  // drops the inner value, unwinds the with and drops the outer value; a return drops the inner
  // value and stops at the with. The repeat counter at index 0 stays, and when no switch is open
  // nothing is emitted.
  int32_t lowest = -1;
  for (int32_t k = 0; k < c->openCount && lowest < 0; ++k) {
    if (c->pOpenItems[k] != kVMGenWithFrame && c->pOpenItems[k] != kVMGenRepeatCount) lowest = k;
  }
  if (lowest < 0) return;
  for (int32_t k = c->openCount - 1; k >= lowest; --k) {
    if (c->pOpenItems[k] != kVMGenWithFrame) {
      DropOpen(c, c->pOpenItems[k]);
    } else if (withValue) {
      return;
    } else {
      Word(c, kVMPopEnvUnwind);
    }
  }
}

// A line-table entry: the statement's code position and the position of its
// first token. A statement that made no code gives its entry to the next.
void LineEntry(VMCodeGenContext* c, const ParseNode* node) {
  VMWriteBuffer* table = c->pDebugInfo;
  if (!c->lineTable || table == nullptr || node->kind == eNODE_BLOCK) return;
  const int32_t code = int32_t(c->pCode->m_pCurrent - c->pCode->m_pData);
  const int32_t written = int32_t(table->m_pCurrent - table->m_pData);
  // An entry takes 8 bytes, two ints. If the last one has the same code position it is
  // overwritten: the opening assignment of a for begins at the same word as the for itself and so
  // takes over its entry.
  if (written >= 8 && VM_ReadWord(table->m_pCurrent - 8) == uint32_t(code)) table->m_pCurrent -= 8;
  VMWriteBuffer_AppendInt(table, code);
  VMWriteBuffer_AppendInt(table, node->position);
}

void Statement(VMCodeGenContext* c, const ParseNode* node) {
  LineEntry(c, node);
  switch (node->kind) {
    case eNODE_BLOCK:
      for (int32_t k = 0; k < node->childCount; ++k) Statement(c, &node->pChildren[k]);
      break;
    case eNODE_FUNCTION:
      Call(c, node);
      Emit(c, eVM_POPZ, PopType(c));
      break;
    case eNODE_ASSIGN:
      if (node->childCount == 2) Assignment(c, node);
      break;
    case eNODE_IF:
      if (node->childCount >= 1) If(c, node);
      break;
    case eNODE_WHILE:
      if (node->childCount == 2) While(c, node);
      break;
    case eNODE_DO:
      if (node->childCount == 2) DoUntil(c, node);
      break;
    case eNODE_FOR:
      if (node->childCount == 4) For(c, node);
      break;
    case eNODE_REPEAT:
      if (node->childCount == 2) Repeat(c, node);
      break;
    case eNODE_WITH:
      if (node->childCount == 2) With(c, node);
      break;
    case eNODE_SWITCH:
      if (node->childCount >= 1) Switch(c, node);
      break;
    case eNODE_BREAK:
      if (c->pBreakLabels != nullptr) {
        ++c->pBreakLabels->useCount;
        Branch(c, eVM_B, c->pBreakLabels);
      }
      break;
    case eNODE_CONTINUE:
      Continue(c);
      break;
    case eNODE_EXIT:
      LeaveSwitches(c, false);
      Emit(c, eVM_EXIT, eVMT_INT);
      break;
    case eNODE_RETURN:
      if (node->childCount == 1) {
        // The drops have to come first: once the return value is computed, it lies on top of the
        // switch values and they can no longer be popped.
        LeaveSwitches(c, true);
        Expr(c, &node->pChildren[0]);
        ConvertTop(c, eVMT_VARIABLE);
        Emit(c, eVM_RET, PopType(c));
      }
      break;
    case eNODE_GLOBALVAR:
      // Takes effect while the code is generated and emits nothing, so it does not matter whether
      // the statement would be reached at run time.
      for (int32_t k = 0; k < node->childCount; ++k) Variable_DeclareGlobal(node->pChildren[k].id);
      break;
    default:  // var, no-ops and clause labels outside a switch
      break;
  }
}

// --- The run-time string table ------------------------------------------------------------

CodeTextTable g_CompiledStrings;

}  // namespace

// Overwrites the pointers without freeing what they held, so it is for a context that owns no
// blocks; a second call would lose the first type stack.
void VMCodeGen_Init(VMCodeGenContext* context) {
  context->pCode = nullptr;
  context->pDebugInfo = nullptr;
  context->typeStackCapacity = kTypeStackStart;
  context->pTypeStack = static_cast<int32_t*>(
      MemoryManager::Alloc(uint32_t(kTypeStackStart) * sizeof(int32_t), __FILE__, __LINE__, MemoryFill::Zero));
  context->typeStackTop = 0;
  context->typeStackMax = 0;
  context->pContinueLabels = nullptr;
  context->pBreakLabels = nullptr;
  context->pOpenItems = nullptr;
  context->openCount = 0;
  context->openCapacity = 0;
  context->pReferences = nullptr;
  context->lineTable = false;
}

void VMCodeGen_Free(VMCodeGenContext* context) {
  MemoryManager::Free(context->pTypeStack);
  context->pTypeStack = nullptr;
  MemoryManager::Free(context->pOpenItems);
  context->pOpenItems = nullptr;
  context->openCapacity = 0;
  delete context->pCode;
  delete context->pDebugInfo;
  context->pCode = nullptr;
  context->pDebugInfo = nullptr;
}

// Starts a new piece of code in a context that VMCodeGen_Init has set up. Old buffers are deleted,
// while the type stack and the open items keep their blocks and count from empty again.
// pReferences and lineTable are left as the caller set them.
void VMCodeGen_CreateBuffers(VMCodeGenContext* context, int32_t codeCapacity, int32_t debugCapacity) {
  delete context->pCode;
  delete context->pDebugInfo;
  context->pCode = new VMWriteBuffer(codeCapacity);
  context->pDebugInfo = new VMWriteBuffer(debugCapacity);
  context->typeStackTop = 0;
  context->typeStackMax = 0;
  context->pContinueLabels = nullptr;
  context->pBreakLabels = nullptr;
  context->openCount = 0;
}

void VMCodeGen_Program(VMCodeGenContext* context, const ParseNode* root) {
  if (root != nullptr && root->kind == eNODE_BLOCK) Statement(context, root);
}

void VMCodeGen_Expression(VMCodeGenContext* context, const ParseNode* root) {
  if (root != nullptr) Expr(context, root);
  // The result is left as a variable value on top of the stack, whatever type the expression had.
  ConvertTop(context, eVMT_VARIABLE);
}

// Ownership of both buffers passes to the caller, and the cleared pointers keep VMCodeGen_Free and
// VMCodeGen_CreateBuffers from deleting them. New buffers have to be made before the context
// generates again.
void VMCodeGen_Finish(VMCodeGenContext* context, VMBuffer** bytecode, VMBuffer** debugInfo) {
  VMWriteBuffer_Finish(context->pCode);
  VMWriteBuffer_Finish(context->pDebugInfo);
  *bytecode = context->pCode;
  *debugInfo = context->pDebugInfo;
  context->pCode = nullptr;
  context->pDebugInfo = nullptr;
}

// The flag bit separates operands of this table from string numbers of the game file, so
// Code_String_Text can tell from the operand alone where to look.
uint32_t Code_String_Add(const char* text) { return kCodeStringCompiled | g_CompiledStrings.FindOrAdd(text); }

const char* Code_String_Text(uint32_t operand) {
  if ((operand & kCodeStringCompiled) == 0) return GameFile_String(operand);
  return g_CompiledStrings.At(operand & ~kCodeStringCompiled);
}

void Code_String_Free() {
  g_CompiledStrings.Free();
  // The counter moves when the compiled texts are freed, so a value noted before then no longer
  // matches.
  ++g_GameFile.stringTextsGeneration;
}
