// The tree interpreter: expressions, calls, variables and statements walked
// straight off the parse tree. Each execution has its own context; local
// variables live in a map made at the first local write and deleted with the
// context, so they do not survive from one run of a code object to the next.
#include "Files/Code/Code_Interpret.h"

#include <cstdio>
#include <cstring>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Code/Code_Lex.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Parse.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/Code_StackSegment.h"
#include "Files/Code/Code_TextAppend.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Code_Function.h"
#include "Files/Option/Option_Main.h"
#include "Files/Code/Script_Main.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int kMaxCallArguments = 16;
constexpr int32_t kFirstInstanceId = 100000;

// Where an error at position is reported: there, or where its statement
// starts when the statement runs on over more lines, so that the error names
// the statement's first line as the line table of bytecode does.
int32_t ErrorAt(const CodeExecContext* context, int32_t position) {
  const char* const text = context->pCode != nullptr ? context->pCode->m_pText : nullptr;
  const int32_t start = context->statement;
  if (text == nullptr || start < 0 || position <= start) return position;
  for (int32_t i = start; i < position && text[i] != '\0'; ++i) {
    if (text[i] == '\n') return start;
  }
  return position;
}

int Fail(CodeExecContext* context, int32_t position, const char* message) {
  Code_CompileError(context->pCode, ErrorAt(context, position), message);
  return eEXEC_ERROR;
}

// Reads through a target; 1 when the variable was found.
int ReadThrough(CodeExecContext* context, int32_t target, int32_t id, int32_t index, RValue* out) {
  switch (target) {
    case eTARGET_LOCAL: return context->pLocals != nullptr ? context->pLocals->Get(id, index, out) : 0;
    case eTARGET_NONE:
      if (Variable_IsGlobal(id)) return Variable_GetGlobal(id, index, out);
      return Variable_GetValue(context->pSelf, id, index, out);
    case eTARGET_SELF: return Variable_GetValue(context->pSelf, id, index, out);
    case eTARGET_OTHER: return Variable_GetValue(context->pOther, id, index, out);
    case eTARGET_GLOBAL: return Variable_GetGlobal(id, index, out);
    case eTARGET_NOONE: return 0;
    default: return Variable_GetByTarget(target, id, index, out);
  }
}

// Writes through a target; 1 when the write was taken.
int WriteThrough(CodeExecContext* context, int32_t target, int32_t id, int32_t index, const RValue* value) {
  switch (target) {
    case eTARGET_LOCAL:
      if (context->pLocals == nullptr) context->pLocals = new CVariableList();
      context->pLocals->Set(id, index, value);
      return 1;
    case eTARGET_NONE:
      if (Variable_IsGlobal(id)) {
        Variable_SetGlobal(id, index, value);
        return 1;
      }
      return Variable_SetValue(context->pSelf, id, index, value);
    case eTARGET_SELF: return Variable_SetValue(context->pSelf, id, index, value);
    case eTARGET_OTHER: return Variable_SetValue(context->pOther, id, index, value);
    case eTARGET_GLOBAL: Variable_SetGlobal(id, index, value); return 1;
    case eTARGET_NOONE: return 0;
    default: return Variable_SetByTarget(target, id, index, value);
  }
}

// The value a plain write of user variable id through target stores into,
// when it exists: the local's, self's, other's or the global's map entry.
// Null for builtin variables, object and instance targets and a variable not
// yet made, whose writes take their own road.
RValue* MapSlot(CodeExecContext* context, int32_t target, int32_t id) {
  if (id < kFirstMapId) return nullptr;
  CInstance* inst = nullptr;
  CVariableList* map = nullptr;
  switch (target) {
    case eTARGET_LOCAL: map = context->pLocals; break;
    case eTARGET_NONE:
      if (Variable_IsGlobal(id)) map = g_Globals.pList;
      else inst = context->pSelf;
      break;
    case eTARGET_SELF: inst = context->pSelf; break;
    case eTARGET_OTHER: inst = context->pOther; break;
    case eTARGET_GLOBAL: map = g_Globals.pList; break;
    default: return nullptr;
  }
  if (inst != nullptr) map = Variable_InstanceMap(inst);
  VariableEntry* const entry = map != nullptr ? map->Find(id) : nullptr;
  return entry != nullptr ? &entry->value : nullptr;
}

// The target of a variable node without an index whose target is a
// constant; false for any other node.
bool PlainTarget(const ParseNode* node, int32_t* target) {
  if (node->kind == eNODE_VARIABLE_CONST_TARGET) {
    *target = node->target;
    return true;
  }
  if (node->kind != eNODE_VARIABLE || node->childCount != 1) return false;
  const ParseNode* const first = &node->pChildren[0];
  if (first->kind != eNODE_CONSTANT || RValue_Kind(&first->value) != VALUE_REAL) return false;
  *target = Real_QuantityRoundToInt32(first->value.val);
  return true;
}

// x = x + "text" with a constant text, x a plain variable that holds a text:
// the text is appended in x's own block, as the VM does. False (nothing
// done) for any other assignment.
bool AppendConstantText(CodeExecContext* context, const ParseNode* node) {
  const ParseNode* const variable = &node->pChildren[0];
  const ParseNode* const sum = &node->pChildren[1];
  if (node->id != eTOKEN_ASSIGN || sum->kind != eNODE_BINARY || sum->id != eTOKEN_PLUS || sum->childCount != 2) {
    return false;
  }
  const ParseNode* const read = &sum->pChildren[0];
  const ParseNode* const text = &sum->pChildren[1];
  int32_t target = 0, readTarget = 0;
  if (text->kind != eNODE_CONSTANT || text->value.kind != VALUE_STRING || read->id != variable->id ||
      !PlainTarget(variable, &target) || !PlainTarget(read, &readTarget) || target != readTarget) {
    return false;
  }
  RValue* const slot = MapSlot(context, target, variable->id);
  if (slot == nullptr || slot->kind != VALUE_STRING || !AppendText(&slot->pString, text->value.pString)) return false;
  ArrayIndexError.flag = 0;
  return true;
}

// "Unknown variable NAME" (with " or array index out of bounds" for an
// indexed read that was not of element 0).
int UnknownVariable(CodeExecContext* context, const ParseNode* node, int32_t id, int32_t index) {
  const char* const name = Code_Variable_GetName(id);
  char message[512];
  const bool indexed = index != ARRAY_INDEX_NO_INDEX && index != 0;
  std::snprintf(message, sizeof message, "Unknown variable %s%s", name != nullptr ? name : "",
                indexed ? " or array index out of bounds" : "");
  return Fail(context, node->position, message);
}

// A read that found no value while the game option "uninitialised variables
// are errors" is on. The error is fatal, as on the virtual machine: reported
// at once with the variable's name and line, the game ends and the code
// stops here. While code is evaluated for the debugger it is only the error.
int UnsetRead(CodeExecContext* context, const ParseNode* node, int32_t id, int32_t index) {
  const int status = UnknownVariable(context, node, id, index);
  if (g_ErrorState.errorCapture) return status;
  Code_RuntimeError(g_ErrorState.pLastCodeError, true);
  g_ErrorState.codeError = 0;
  Code_EndGame(-1);
  return eEXEC_EXIT;
}

// The status after a read that was taken: a fatal error the read reported
// (indexing a value that is no array) ended the game, and the code stops.
int AfterRead() { return Code_GameEnded() ? eEXEC_EXIT : eEXEC_OK; }

// The value of an expression that must be a real: its status, or the failure
// with message at the expression when the value is of another kind.
int RealOf(CodeExecContext* context, const ParseNode* node, const char* message, double* out) {
  RValue value{};
  value.kind = VALUE_REAL;
  int status = Code_Exec_Expression(context, node, &value);
  if (status == eEXEC_OK) {
    if (RValue_Kind(&value) != VALUE_REAL) status = Fail(context, node->position, message);
    else *out = value.val;
  }
  RValue_Free(&value);
  return status;
}

// One array index: a real, rounded halves to even, within 0 .. 31999. An
// index past the 32-bit range is refused, never wrapped onto an element.
int ArrayIndex(CodeExecContext* context, const ParseNode* node, int32_t* out) {
  double real = 0;
  int status = RealOf(context, node, "Wrong type of array index", &real);
  if (status == eEXEC_OK) {
    *out = Real_QuantityRoundToInt32(real);
    if (*out < 0) status = Fail(context, node->position, "Negative array index");
    else if (*out >= ARRAY_INDEX_ROW_SIZE) status = Fail(context, node->position, "Array index >= 32000");
  }
  return status;
}

// The loops' rule for a body status: -3 ends the loop with 0, 0 and -4 go on
// (1), anything else ends the loop with that status.
bool LoopGoesOn(int status, int* outcome) {
  if (status == eEXEC_OK || status == eEXEC_CONTINUE) return true;
  *outcome = status == eEXEC_BREAK ? eEXEC_OK : status;
  return false;
}

// A condition of while, do-until and for: a real counted true from 0.5 on,
// compared in single precision (a NaN is false).
int LoopCondition(CodeExecContext* context, const ParseNode* node, const char* message, bool* truth) {
  double real = 0;
  const int status = RealOf(context, node, message, &real);
  if (status == eEXEC_OK) *truth = float(real) >= 0.5f;
  return status;
}

int ExecIf(CodeExecContext* context, const ParseNode* node, RValue* result) {
  if (node->childCount < 1) return Fail(context, node->position, "Statement expected.");
  double real = 0;
  const int status = RealOf(context, &node->pChildren[0], "Expression expected", &real);
  if (status != eEXEC_OK) return status;
  if (real > 0.5) return node->childCount > 1 ? Code_Exec_Statement(context, &node->pChildren[1], result) : eEXEC_OK;
  return node->childCount > 2 ? Code_Exec_Statement(context, &node->pChildren[2], result) : eEXEC_OK;
}

int ExecWhile(CodeExecContext* context, const ParseNode* node, RValue* result) {
  bool truth = false;
  int status = LoopCondition(context, &node->pChildren[0], "bool expression expected", &truth);
  while (status == eEXEC_OK && truth) {
    RValue_Free(result);
    int outcome = eEXEC_OK;
    if (!LoopGoesOn(Code_Exec_Statement(context, &node->pChildren[1], result), &outcome)) return outcome;
    status = LoopCondition(context, &node->pChildren[0], "bool expression expected", &truth);
  }
  return status;
}

int ExecDoUntil(CodeExecContext* context, const ParseNode* node, RValue* result) {
  for (;;) {
    int outcome = eEXEC_OK;
    if (!LoopGoesOn(Code_Exec_Statement(context, &node->pChildren[0], result), &outcome)) return outcome;
    bool truth = false;
    const int status = LoopCondition(context, &node->pChildren[1], "bool expression expected", &truth);
    if (status != eEXEC_OK || truth) return status;
  }
}

int ExecFor(CodeExecContext* context, const ParseNode* node, RValue* result) {
  int status = Code_Exec_Statement(context, &node->pChildren[0], result);
  if (status != eEXEC_OK) return status;
  bool truth = false;
  status = LoopCondition(context, &node->pChildren[1], "Expression expected", &truth);
  while (status == eEXEC_OK && truth) {
    int outcome = eEXEC_OK;
    if (!LoopGoesOn(Code_Exec_Statement(context, &node->pChildren[3], result), &outcome)) return outcome;
    status = Code_Exec_Statement(context, &node->pChildren[2], result);
    if (status != eEXEC_OK) return status;
    status = LoopCondition(context, &node->pChildren[1], "Expression expected", &truth);
  }
  return status;
}

int ExecRepeat(CodeExecContext* context, const ParseNode* node, RValue* result) {
  double real = 0;
  int status = RealOf(context, &node->pChildren[0], "Repeat count must be a number", &real);
  if (status != eEXEC_OK) return status;
  const int32_t count = Real_QuantityRoundToInt32(real);
  for (int32_t k = 0; k < count; ++k) {
    int outcome = eEXEC_OK;
    if (!LoopGoesOn(Code_Exec_Statement(context, &node->pChildren[1], result), &outcome)) return outcome;
  }
  return eEXEC_OK;
}

bool IsLabel(const ParseNode* node) {
  return node->kind == eNODE_CASE || node->kind == eNODE_CONSTANT_CASE || node->kind == eNODE_DEFAULT;
}

// 1 when the label matches the switched value, -1 after an error.
int LabelMatches(CodeExecContext* context, const ParseNode* label, const RValue* value) {
  if (label->kind == eNODE_DEFAULT) return 1;
  if (label->childCount < 1) return 0;
  RValue labelValue{};
  labelValue.kind = VALUE_REAL;
  const RValue* compared = &label->pChildren[0].value;
  if (label->kind == eNODE_CASE) {
    if (Code_Exec_Expression(context, &label->pChildren[0], &labelValue) != eEXEC_OK) {
      RValue_Free(&labelValue);
      return -1;
    }
    compared = &labelValue;
  }
  int match = 0;
  if (RValue_Kind(compared) == RValue_Kind(value)) {
    if (RValue_Kind(value) == VALUE_REAL) {
      match = compared->val == value->val;
    } else if (RValue_Kind(value) == VALUE_STRING) {
      match = compared->pString == value->pString ||
              (compared->pString != nullptr && value->pString != nullptr &&
               std::strcmp(compared->pString, value->pString) == 0);
    }
  }
  RValue_Free(&labelValue);
  return match;
}

int ExecSwitch(CodeExecContext* context, const ParseNode* node, RValue* result) {
  RValue value{};
  value.kind = VALUE_REAL;
  int status = Code_Exec_Expression(context, &node->pChildren[0], &value);
  if (status != eEXEC_OK) {
    RValue_Free(&value);
    return status;
  }
  int32_t start = -1;
  for (int32_t k = 1; k < node->childCount && start < 0; ++k) {
    const ParseNode* child = &node->pChildren[k];
    if (!IsLabel(child)) continue;
    const int match = LabelMatches(context, child, &value);
    if (match < 0) {
      RValue_Free(&value);
      return eEXEC_ERROR;
    }
    if (match > 0) start = k + 1;
  }
  RValue_Free(&value);
  if (start < 0) return eEXEC_OK;
  for (int32_t k = start; k < node->childCount; ++k) {
    const ParseNode* child = &node->pChildren[k];
    if (IsLabel(child)) continue;
    status = Code_Exec_Statement(context, child, result);
    if (status == eEXEC_BREAK) return eEXEC_OK;
    if (status != eEXEC_OK) return status;
  }
  return eEXEC_OK;
}

int ExecAssign(CodeExecContext* context, const ParseNode* node, RValue* result) {
  if (AppendConstantText(context, node)) return eEXEC_OK;
  const ParseNode* variable = &node->pChildren[0];
  int32_t target = 0, id = 0, index = ARRAY_INDEX_NO_INDEX;
  int status = eEXEC_OK;
  if (variable->kind == eNODE_VARIABLE_CONST_TARGET) {
    target = variable->target;
    id = variable->id;
  } else if (variable->kind == eNODE_VARIABLE) {
    status = Code_Exec_VariableRef(context, variable, &target, &id, &index);
    if (status != eEXEC_OK) return status;
  } else {
    return Fail(context, node->position, "Cannot assign to the variable");
  }
  (void)result;

  RValue value{};
  value.kind = VALUE_REAL;
  status = Code_Exec_Expression(context, &node->pChildren[1], &value);
  RValue working{};
  working.kind = VALUE_REAL;
  // A text added to a variable that holds a text is appended in the
  // variable's own block, as the VM does: a text built by many appends is
  // then not copied whole at every one.
  if (status == eEXEC_OK && node->id == eTOKEN_ASSIGN_PLUS && index == ARRAY_INDEX_NO_INDEX &&
      value.kind == VALUE_STRING) {
    RValue* const slot = MapSlot(context, target, id);
    if (slot != nullptr && slot->kind == VALUE_STRING && AppendText(&slot->pString, value.pString)) {
      ArrayIndexError.flag = 0;
      RValue_Free(&value);
      return eEXEC_OK;
    }
  }
  if (status == eEXEC_OK) {
    if (node->id == eTOKEN_ASSIGN) {
      RValue_Copy(&working, &value);
    } else {
      if (ReadThrough(context, target, id, index, &working) == 0) {
        RValue_Free(&working);
        RValue_Free(&value);
        if (g_GameOptions.uninitialisedAreErrors) return UnsetRead(context, variable, id, index);
        return UnknownVariable(context, variable, id, index);
      }
      if (AfterRead() != eEXEC_OK) {
        RValue_Free(&working);
        RValue_Free(&value);
        return eEXEC_EXIT;
      }
      int32_t op = eTOKEN_BITXOR;
      switch (node->id) {
        case eTOKEN_ASSIGN_PLUS: op = eTOKEN_PLUS; break;
        case eTOKEN_ASSIGN_MINUS: op = eTOKEN_MINUS; break;
        case eTOKEN_ASSIGN_TIMES: op = eTOKEN_TIMES; break;
        case eTOKEN_ASSIGN_DIVIDE: op = eTOKEN_DIVIDE; break;
        case eTOKEN_ASSIGN_OR: op = eTOKEN_BITOR; break;
        case eTOKEN_ASSIGN_AND: op = eTOKEN_BITAND; break;
        default: break;
      }
      if (Code_Operator_Binary(context->pCode, ErrorAt(context, node->position), op, &working, &value) == 0) status = eEXEC_ERROR;
    }
  }
  if (status == eEXEC_OK && WriteThrough(context, target, id, index, &working) == 0) {
    status = Fail(context, node->position, "Cannot assign to the variable");
  }
  RValue_Free(&working);
  RValue_Free(&value);
  return status;
}

// The body of a with run once for one instance: self becomes it and other the
// old self; both are restored afterwards.
int WithRun(CodeExecContext* context, const ParseNode* body, CInstance* self, CInstance* other, RValue* result) {
  CInstance* const savedSelf = context->pSelf;
  CInstance* const savedOther = context->pOther;
  context->pSelf = self;
  context->pOther = other;
  const int status = Code_Exec_Statement(context, body, result);
  context->pSelf = savedSelf;
  context->pOther = savedOther;
  return status;
}

bool WithLive(CInstance* inst) {
  const VariableWorld* const world = g_pVariableWorld;
  return world != nullptr && !world->isMarked(inst) && !world->isDeactivated(inst);
}

// Instances gathered when a with starts.
struct WithList {
  CInstance** items = nullptr;  // memory-manager block
  int32_t count = 0;
  int32_t capacity = 0;
};

bool WithCollect(CInstance* inst, void* data) {
  WithList* const list = static_cast<WithList*>(data);
  if (list->count == list->capacity) {
    list->capacity = list->capacity == 0 ? 16 : list->capacity * 2;
    list->items = static_cast<CInstance**>(MemoryManager::ReAlloc(
        list->items, uint32_t(sizeof(CInstance*)) * uint32_t(list->capacity), __FILE__, __LINE__));
  }
  list->items[list->count++] = inst;
  return true;
}

// The instances a with over all or an object has reached: a walk reaches
// each once, whatever lists it joins. Open addressing in a memory-manager
// block, grown at half full.
struct WithReached {
  CInstance** slots = nullptr;
  uint32_t capacity = 0;  // a power of two, or 0
  uint32_t count = 0;
  WithReached() = default;
  WithReached(const WithReached&) = delete;
  WithReached& operator=(const WithReached&) = delete;
  ~WithReached() { MemoryManager::Free(slots); }

  static uint32_t Slot(const CInstance* inst, uint32_t mask) {
    const uint64_t bits = reinterpret_cast<uintptr_t>(inst);
    return uint32_t((bits >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask;
  }
  void Place(CInstance* inst) {
    uint32_t i = Slot(inst, capacity - 1);
    while (slots[i] != nullptr) i = (i + 1) & (capacity - 1);
    slots[i] = inst;
  }
  // 1 when inst is new (now reached), 0 when it was reached before.
  bool Add(CInstance* inst) {
    if (capacity != 0) {
      for (uint32_t i = Slot(inst, capacity - 1); slots[i] != nullptr; i = (i + 1) & (capacity - 1)) {
        if (slots[i] == inst) return false;
      }
    }
    if (2 * (count + 1) > capacity) {
      CInstance** const old = slots;
      const uint32_t oldCapacity = capacity;
      capacity = capacity == 0 ? 16 : capacity * 2;
      slots = static_cast<CInstance**>(MemoryManager::Alloc(uint32_t(sizeof(CInstance*)) * capacity, __FILE__,
                                                            __LINE__, MemoryFill::Zero));
      for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (old[i] != nullptr) Place(old[i]);
      }
      MemoryManager::Free(old);
    }
    Place(inst);
    ++count;
    return true;
  }
};

int ExecWith(CodeExecContext* context, const ParseNode* node, RValue* result) {
  double real = 0;
  int status = RealOf(context, &node->pChildren[0], "Object id expected", &real);
  if (status != eEXEC_OK) return status;
  const int32_t target = Real_QuantityRoundToInt32(real);
  const ParseNode* body = &node->pChildren[1];
  CInstance* const self = context->pSelf;
  CInstance* const other = context->pOther;
  const VariableWorld* const world = g_pVariableWorld;

  // A single run: continue there is done; break reaches the enclosing loop.
  auto once = [&](CInstance* newSelf, CInstance* newOther) {
    const int s = WithRun(context, body, newSelf, newOther, result);
    return s == eEXEC_CONTINUE ? eEXEC_OK : s;
  };
  switch (target) {
    case eTARGET_LOCAL: return Fail(context, node->position, "Cannot use local in with statement.");
    case eTARGET_GLOBAL: return Fail(context, node->position, "Cannot use global in with statement.");
    case eTARGET_NOONE: return eEXEC_OK;
    case eTARGET_SELF:
    case eTARGET_NONE: return once(self, self);
    case eTARGET_OTHER: return once(other, self);
    default: break;
  }
  if (world == nullptr) return eEXEC_OK;
  if (target >= kFirstInstanceId) {
    CInstance* const inst = world->findById(target);
    return inst != nullptr && WithLive(inst) ? once(inst, self) : eEXEC_OK;
  }
  if ((target != eTARGET_ALL && target < 0) || world->listNext == nullptr) return eEXEC_OK;
  // The instances given the object in this stage and not yet in its lists
  // join as they stand when the with starts; one given it by the body is not
  // linked after the next instance, and is not reached.
  WithList pending;
  if (target >= 0) world->forEachPendingOfObject(target, WithCollect, &pending);
  // Each instance of the list is taken when the one before it has its turn,
  // from the list as it stands then: one the body created is reached when it
  // is linked after the instance that was next, and one it destroyed or
  // deactivated is passed over when reached.
  WithReached reached;
  CInstance* next = world->listNext(target, nullptr);
  int32_t k = 0;
  status = eEXEC_OK;
  while (next != nullptr || k < pending.count) {
    CInstance* inst = next;
    if (inst != nullptr) {
      next = world->listNext(target, inst);  // taken before the body runs
    } else {
      inst = pending.items[k++];
    }
    if (!reached.Add(inst) || !WithLive(inst)) continue;
    const int s = WithRun(context, body, inst, self, result);
    if (s == eEXEC_OK || s == eEXEC_CONTINUE) continue;
    status = s == eEXEC_BREAK ? eEXEC_OK : s;
    break;
  }
  MemoryManager::Free(pending.items);
  return status;
}

}  // namespace

// --- Expressions ----------------------------------------------------------------

int Code_Exec_Expression(CodeExecContext* context, const ParseNode* node, RValue* result) {
  switch (node->kind) {
    case eNODE_CONSTANT:
      RValue_Free(result);
      RValue_Copy(result, &node->value);
      return eEXEC_OK;
    case eNODE_FUNCTION: return Code_Exec_Call(context, node, result);
    case eNODE_VARIABLE:
    case eNODE_VARIABLE_CONST_TARGET: return Code_Exec_ReadVariable(context, node, result);
    case eNODE_UNARY: {
      if (node->childCount < 1) break;
      const int status = Code_Exec_Expression(context, &node->pChildren[0], result);
      if (status != eEXEC_OK) return status;
      return Code_Operator_Unary(context->pCode, ErrorAt(context, node->pChildren[0].position), node->id, result) != 0 ? eEXEC_OK
                                                                                                     : eEXEC_ERROR;
    }
    case eNODE_BINARY: {
      if (node->childCount < 2) break;
      int status = Code_Exec_Expression(context, &node->pChildren[0], result);
      RValue right{};
      right.kind = VALUE_REAL;
      // Both operands are always evaluated.
      const int rightStatus = Code_Exec_Expression(context, &node->pChildren[1], &right);
      if (status == eEXEC_OK) status = rightStatus;
      if (status == eEXEC_OK &&
          Code_Operator_Binary(context->pCode, ErrorAt(context, node->pChildren[1].position), node->id, result, &right) == 0) {
        status = eEXEC_ERROR;
      }
      RValue_Free(&right);
      return status;
    }
    default: break;
  }
  return Fail(context, node->position, "(Sub-)expression expected.");
}

namespace {

// Script calls nested by the tree interpreter, held to the virtual
// machine's limit.
int32_t g_TreeScriptDepth = 0;

struct ScriptCall {
  int32_t index;
  CInstance* pSelf;
  CInstance* pOther;
  int argc;
  const RValue* args;
  RValue* result;
  int ok;
};

void RunScriptCall(void* argument) {
  auto* const call = static_cast<ScriptCall*>(argument);
  call->ok = Script_Run(call->index, call->pSelf, call->pOther, call->argc, call->args, call->result);
}

// Script_Run for a call of the tree's code: one call deeper than the
// virtual machine allows is the machine's fatal error; a deep call goes on
// on a fresh stack segment when the thread's stack runs low.
int RunScript(CodeExecContext* context, int32_t index, int argc, const RValue* args, RValue* result) {
  if (g_TreeScriptDepth >= kVMMaxCallDepth) {
    VM_ReportFatalError("DoCall :: Script calls nested more than %d deep", kVMMaxCallDepth);
    return 0;
  }
  ScriptCall call{index, context->pSelf, context->pOther, argc, args, result, 0};
  ++g_TreeScriptDepth;
  if (Code_StackIsLow())
    Code_RunOnFreshStack(RunScriptCall, &call);
  else
    RunScriptCall(&call);
  --g_TreeScriptDepth;
  return call.ok;
}

}  // namespace

int Code_Exec_Call(CodeExecContext* context, const ParseNode* node, RValue* result) {
  RValue args[kMaxCallArguments];
  for (RValue& arg : args) {
    arg.v64 = 0;
    arg.flags = 0;
    arg.kind = VALUE_REAL;
  }
  const int argc = node->childCount < kMaxCallArguments ? node->childCount : kMaxCallArguments;
  int status = eEXEC_OK;
  for (int k = 0; k < argc && status == eEXEC_OK; ++k) {
    status = Code_Exec_Expression(context, &node->pChildren[k], &args[k]);
  }
  // After a fatal error (in an operand evaluated before this call) nothing
  // more is called.
  if (status == eEXEC_OK && Code_GameEnded()) status = eEXEC_EXIT;
  if (status == eEXEC_OK) {
    const int32_t id = node->id;
    if (id >= kCallableExtensionBase) {
      RValue_Free(result);
      RValue_SetReal(result, 0.0);
      if (g_pVMExtensionCall != nullptr) g_pVMExtensionCall(id - kCallableExtensionBase, argc, args, result);
    } else if (id == kCallableScriptExecute) {
      const int32_t script = Script_ExecuteTarget(argc, args);
      if (script < 0) {
        // Reported, not fatal: the call gives the real 0.
        Code_RuntimeError(kScriptExecuteMissing, false);
        RValue_Free(result);
        RValue_SetReal(result, 0.0);
      } else if (RunScript(context, script, argc - 1, args + 1, result) != 1) {
        status = eEXEC_ERROR;
      }
    } else if (id >= kCallableScriptBase) {
      if (RunScript(context, id - kCallableScriptBase, argc, args, result) != 1) {
        status = eEXEC_ERROR;
      }
    } else if (id >= 0 && id < g_Builtins.count) {
      const BuiltinFunction* const function = &g_Builtins.pFunctions[id];
      // The argument readers name this builtin, also after code that it ran
      // called others; the caller's record comes back when it returns.
      const BuiltinFunction* const caller = g_VMState.pCurrentBuiltin;
      g_VMState.pCurrentBuiltin = function;
      RValue_Free(result);
      RValue_SetReal(result, 0.0);
      if (function->routine != nullptr) function->routine(*result, context->pSelf, context->pOther, argc, args);
      g_VMState.pCurrentBuiltin = caller;
    }
    // A fatal error in the call ended the game: the code stops here.
    if (status == eEXEC_OK && Code_GameEnded()) status = eEXEC_EXIT;
  }
  for (RValue& arg : args) RValue_Free(&arg);
  return status;
}

int Code_Exec_VariableRef(CodeExecContext* context, const ParseNode* node, int32_t* target, int32_t* id,
                          int32_t* index) {
  if (node->kind == eNODE_VARIABLE_CONST_TARGET) {
    *target = node->target;
    *id = node->id;
    *index = ARRAY_INDEX_NO_INDEX;
    return eEXEC_OK;
  }
  if (node->childCount < 1) return Fail(context, node->position, "(Sub-)expression expected.");
  double real = 0;
  int status = RealOf(context, &node->pChildren[0], "Wrong type of variable index", &real);
  if (status != eEXEC_OK) return status;
  *target = Real_QuantityRoundToInt32(real);
  *id = node->id;
  *index = ARRAY_INDEX_NO_INDEX;
  if (node->childCount >= 2) {
    int32_t first = 0;
    status = ArrayIndex(context, &node->pChildren[1], &first);
    if (status != eEXEC_OK) return status;
    *index = first;
    if (node->childCount >= 3) {
      int32_t second = 0;
      status = ArrayIndex(context, &node->pChildren[2], &second);
      if (status != eEXEC_OK) return status;
      *index = first * ARRAY_INDEX_ROW_SIZE + second;
    }
  }
  return eEXEC_OK;
}

int Code_Exec_ReadVariable(CodeExecContext* context, const ParseNode* node, RValue* result) {
  int32_t target = 0, id = 0, index = ARRAY_INDEX_NO_INDEX;
  const int status = Code_Exec_VariableRef(context, node, &target, &id, &index);
  if (status != eEXEC_OK) return status;
  RValue_Free(result);
  RValue_SetReal(result, 0.0);
  if (ReadThrough(context, target, id, index, result) != 0) return AfterRead();
  RValue_Free(result);
  RValue_SetReal(result, 0.0);
  if (g_GameOptions.uninitialisedAreErrors) return UnsetRead(context, node, id, index);
  return UnknownVariable(context, node, id, index);
}

// --- Statements -----------------------------------------------------------------

int Code_Exec_Program(CodeExecContext* context, const ParseNode* root, RValue* result) {
  if (root->kind == eNODE_EMPTY_PROGRAM) return eEXEC_OK;
  if (root->kind == eNODE_BLOCK) return Code_Exec_Block(context, root, result);
  return Fail(context, root->position, "This is not a program.");
}

int Code_Exec_Block(CodeExecContext* context, const ParseNode* block, RValue* result) {
  for (int32_t k = 0; k < block->childCount; ++k) {
    RValue_Free(result);
    RValue_SetUndefined(result);
    const int status = Code_Exec_Statement(context, &block->pChildren[k], result);
    if (status != eEXEC_OK) return status;
  }
  return eEXEC_OK;
}

namespace {
int ExecStatement(CodeExecContext* context, const ParseNode* node, RValue* result);
}  // namespace

int Code_Exec_Statement(CodeExecContext* context, const ParseNode* node, RValue* result) {
  if (node->kind == eNODE_BLOCK) return ExecStatement(context, node, result);
  const int32_t outer = context->statement;
  context->statement = node->position;
  const int status = ExecStatement(context, node, result);
  context->statement = outer;
  return status;
}

namespace {
int ExecStatement(CodeExecContext* context, const ParseNode* node, RValue* result) {
  switch (node->kind) {
    case eNODE_FUNCTION: return Code_Exec_Call(context, node, result);
    case eNODE_ASSIGN:
      if (node->childCount == 2) return ExecAssign(context, node, result);
      break;
    case eNODE_BLOCK: return Code_Exec_Block(context, node, result);
    case eNODE_IF: return ExecIf(context, node, result);
    case eNODE_WHILE:
      if (node->childCount == 2) return ExecWhile(context, node, result);
      break;
    case eNODE_DO:
      if (node->childCount == 2) return ExecDoUntil(context, node, result);
      break;
    case eNODE_FOR:
      if (node->childCount == 4) return ExecFor(context, node, result);
      break;
    case eNODE_REPEAT:
      if (node->childCount == 2) return ExecRepeat(context, node, result);
      break;
    case eNODE_SWITCH:
      if (node->childCount >= 1) return ExecSwitch(context, node, result);
      break;
    case eNODE_WITH:
      if (node->childCount == 2) return ExecWith(context, node, result);
      break;
    case eNODE_EXIT: return eEXEC_EXIT;
    case eNODE_BREAK: return eEXEC_BREAK;
    case eNODE_CONTINUE: return eEXEC_CONTINUE;
    case eNODE_RETURN:
      if (node->childCount >= 1 && Code_Exec_Expression(context, &node->pChildren[0], result) != eEXEC_OK) {
        return eEXEC_ERROR;
      }
      return eEXEC_EXIT;
    case eNODE_VAR: return eEXEC_OK;
    case eNODE_GLOBALVAR:
      for (int32_t k = 0; k < node->childCount; ++k) Variable_DeclareGlobal(node->pChildren[k].id);
      return eEXEC_OK;
    case eNODE_CASE:
    case eNODE_CONSTANT_CASE:
      return Fail(context, node->position, "Case statement only allowed inside switch statement.");
    case eNODE_DEFAULT: return Fail(context, node->position, "Default statement only allowed inside switch statement.");
    default: break;
  }
  return Fail(context, node->position, "Statement expected.");
}
}  // namespace

namespace {
// The innermost run whose failure is reported, or null.
CodeTreeFailure* g_pTreeFailure = nullptr;
}  // namespace

void Code_Interpret_HoldFailure(CodeTreeFailure* failure) {
  failure->pOuter = g_pTreeFailure;
  g_pTreeFailure = failure;
}

void Code_Interpret_ReleaseFailure(CodeTreeFailure* failure) {
  g_pTreeFailure = failure->pOuter;
  delete failure->pLocals;
  failure->pLocals = nullptr;
}

int Code_Interpret(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  if (code->m_pTree == nullptr) return 1;
  CodeExecContext context{self, other, nullptr, code};
  RValue scratch{};
  scratch.kind = VALUE_UNDEFINED;
  RValue* const value = result != nullptr ? result : &scratch;
  int status = eEXEC_OK;
  // The error report names where the innermost code stands.
  const CodeExecContext* const outer = g_VMState.pTreeContext;
  g_VMState.pTreeContext = &context;
  if (code->m_kind == eCODE_EXPRESSION) status = Code_Exec_Expression(&context, code->m_pTree, value);
  else status = Code_Exec_Program(&context, code->m_pTree, value);
  g_VMState.pTreeContext = outer;
  RValue_Free(&scratch);
  // The first code that fails keeps its self and locals for the report.
  if (status == eEXEC_ERROR && g_pTreeFailure != nullptr && !g_pTreeFailure->held) {
    g_pTreeFailure->held = true;
    g_pTreeFailure->message = g_ErrorState.pLastCodeError != nullptr ? g_ErrorState.pLastCodeError : "";
    g_pTreeFailure->pSelf = self;
    g_pTreeFailure->pLocals = context.pLocals;
    context.pLocals = nullptr;
  }
  delete context.pLocals;
  return status == eEXEC_ERROR ? 0 : 1;
}
