// Checking and decoding units once: the cache of checked units and their
// decoded programs (VM_Program.h), keyed by buffer and kept while the buffer
// keeps its stamp (VM_Bytecode.h), data and size.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "Files/Code/Code_RValue.h"
#include "Files/Base/RealToInt.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VM_Program.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable_BuiltIn.h"

namespace {

constexpr size_t kCacheLimit = 65536;
constexpr int32_t kFirstUserVariableId = 100000;

// What the cache remembers of a buffer: the stamp, data and size it checked
// (stamps are never given twice, so a new buffer at a reused address, or a
// buffer written since, is never taken for the old one), the outcome of the
// check and the decoded program.
struct Checked {
  const uint8_t* data;
  int32_t size;
  uint64_t stamp;
  int32_t badOffset;  // -1 when sound
  const char* reason;
  VMProgram* program;
};

std::unordered_map<const VMBuffer*, Checked*>& Cache() {
  static auto* cache = new std::unordered_map<const VMBuffer*, Checked*>();  // lives to process exit
  return *cache;
}

std::vector<Checked*> g_Retired;  // released when no unit runs

void Retire(Checked* entry) {
  VM_AdvanceProgramGeneration();
  if (g_VMPrograms.runsUnderway > 0) {
    g_Retired.push_back(entry);
    g_VMPrograms.retired = true;
    return;
  }
  delete entry->program;
  delete entry;
}

void ForgetAll() {
  for (auto& [buffer, entry] : Cache()) Retire(entry);
  Cache().clear();
  for (VMRecentProgram& recent : g_VMPrograms.recent) recent = VMRecentProgram{};
}

bool Holds(const Checked* entry, const VMBuffer* buffer) {
  return entry->stamp == buffer->m_stamp && entry->data == buffer->m_pData && entry->size == buffer->m_size;
}

// The instructions of a unit from one on, as a fused sequence reads them:
// w[0] is the sequence's first, w[n] the nth after it. Whether a sequence
// lies within the unit and where its last instruction is come from its span
// in the list of operations (VM_Operations.h), the count its fast form steps
// over, so the matcher and the form never disagree on it.
class Window {
 public:
  Window(std::vector<VMOp>& ops, size_t first, size_t count) : first_(ops.data() + first), left_(count - first) {}
  const VMOp& operator[](size_t n) const { return first_[n]; }
  // Whether n instructions lie within the unit from the first on.
  bool Has(size_t n) const { return left_ >= n; }
  // Whether kind's sequence, with `more` instructions (its index checks or
  // what follows it), lies within the unit.
  bool Fits(VMOpKind kind, int32_t more = 0) const { return Has(size_t(VMSpan(kind) + more)); }
  // The last instruction of kind's sequence (its pop), `more` further on.
  const VMOp& Last(VMOpKind kind, int32_t more = 0) const { return first_[VMLastOf(kind, more)]; }
  // The instruction just after kind's sequence (which a longer one covers).
  const VMOp& After(VMOpKind kind, int32_t more = 0) const { return first_[VMSpan(kind) + more]; }

 private:
  const VMOp* first_;
  size_t left_;
};

// The parts of an element access at a variable's index (eOp_ElemRead ..
// eOp_Elem2Write) before its index check: push inst; push.v i; conv.v.i.
constexpr size_t kElemIndex = 1;
constexpr size_t kElemConv = 2;
constexpr size_t kElemCheck = 3;  // the check, if the unit has one, or what follows

// --- Decoding ------------------------------------------------------------------------

// Instance codes whose variables the loop reads and writes itself.
bool IsPlainInstance(int32_t inst) {
  switch (inst) {
    case eVMI_SELF:
    case eVMI_OTHER:
    case eVMI_GLOBAL:
    case eVMI_GLOBALVAR:
    case eVMI_LOCAL:
    case eVMI_LOCALVAR:
      return true;
    default:
      return false;
  }
}

// The argument slot that builtin variable id names (argument0 ..
// argument15), or -1.
int32_t ArgumentSlotOf(int32_t id) {
  if (id < 0 || id >= Builtin_Variable_Table.count) return -1;
  const char* const name = Variable_GetBuiltinName(id);
  if (name == nullptr || std::strncmp(name, "argument", 8) != 0) return -1;
  const char* digits = name + 8;
  if (digits[0] < '0' || digits[0] > '9') return -1;
  int32_t slot = 0;
  for (; *digits >= '0' && *digits <= '9'; ++digits) slot = slot * 10 + (*digits - '0');
  if (*digits != '\0' || (name[8] == '0' && name[9] != '\0') || slot >= kScriptArgumentSlots) return -1;
  return slot;
}

bool ArithOf(uint8_t opcode, uint8_t* sub) {
  switch (opcode) {
    case eVM_ADD: *sub = eArith_Add; return true;
    case eVM_SUB: *sub = eArith_Sub; return true;
    case eVM_MUL: *sub = eArith_Mul; return true;
    case eVM_DIV: *sub = eArith_Div; return true;
    default: return false;
  }
}
// The operand types whose numbers eOp_ModRem reads itself.
bool IsNumberOperand(uint8_t type) { return type == eVMT_VARIABLE || type == eVMT_DOUBLE || type == eVMT_INT; }
bool IsCompare(uint8_t opcode) { return opcode >= eVM_SLT && opcode <= eVM_SGT; }

void DecodeWord(uint32_t word, const uint8_t* operand, VMOp* op);

void DecodeOne(const uint8_t* code, int32_t at, VMOp* op) {
  uint32_t word = VM_Load<uint32_t>(code + at);
  // A breakpoint runs the break word (the debugger's trap) with the covered
  // instruction's length.
  const bool trapped = word == kVMBreakpointWord && VM_Breakpoint_SavedWord(code + at, &word);
  const uint8_t opcode = VM_Opcode(word);
  op->kind = eOp_Generic;
  op->argumentSlot = -1;
  op->word = word;
  op->offset = at;
  op->after = at + 4 + (VM_HasOperand(opcode) ? g_VMOperandSizes[VM_FirstType(word)] : 0);
  if (trapped) {
    op->word = kVMBreakpointWord;
    return;
  }
  DecodeWord(word, code + at + 4, op);
}

// The kind of an instruction from its word (which a constant made a value
// may have retyped, see TakeConstantValues) and its operand.
void DecodeWord(uint32_t word, const uint8_t* operand, VMOp* op) {
  const uint8_t opcode = VM_Opcode(word);
  const uint8_t t1 = VM_FirstType(word), t2 = VM_SecondType(word);
  op->kind = eOp_Generic;
  op->word = word;
  switch (opcode) {
    case eVM_PUSH:
      switch (t1) {
        case eVMT_ERROR: op->kind = eOp_Push4; op->ki = VM_Immediate(word); break;
        case eVMT_INT:
        case eVMT_FLOAT:
        case eVMT_BOOL: op->kind = eOp_Push4; op->ki = VM_Load<int32_t>(operand); break;
        case eVMT_DOUBLE:
        case eVMT_LONG: op->kind = eOp_Push8; op->bits = VM_Load<uint64_t>(operand); break;
        case eVMT_VARIABLE: {
          const uint32_t ref = VM_Load<uint32_t>(operand);
          op->id = int32_t(ref & kVarRefIdMask);
          op->inst = (ref & kVarRefImmediate) ? VM_RefInstance(word, ref) : 0;
          if ((ref & kVarRefNoIndex) && (ref & kVarRefImmediate) && IsPlainInstance(op->inst)) {
            op->kind = eOp_PushVar;
            op->argumentSlot = int8_t(ArgumentSlotOf(op->id));
            // Through self, other and a globalvar code (never global for a
            // builtin id) an argument variable is always its slot.
            if (op->argumentSlot >= 0 &&
                (op->inst == eVMI_SELF || op->inst == eVMI_OTHER || op->inst == eVMI_GLOBALVAR)) {
              op->inst = kVMInstArgument;
              op->id = op->argumentSlot;
            }
          } else if ((ref & kVarRefNoIndex) == 0 && (!(ref & kVarRefImmediate) || IsPlainInstance(op->inst))) {
            op->kind = eOp_PushElem;
            op->instanceOnStack = (ref & kVarRefImmediate) ? 0 : 1;
          }
          break;
        }
        case eVMT_STRING: op->ki = VM_Load<int32_t>(operand); break;
        default: break;
      }
      break;
    case eVM_POP: {
      if (t1 != eVMT_VARIABLE && t1 != eVMT_INT) break;
      if (t2 == eVMT_FLOAT || t2 > eVMT_STRING) break;
      const uint32_t ref = VM_Load<uint32_t>(operand);
      op->id = int32_t(ref & kVarRefIdMask);
      op->inst = (ref & kVarRefImmediate) ? VM_RefInstance(word, ref) : 0;
      op->valueType = t2;
      if ((ref & kVarRefNoIndex) && (ref & kVarRefImmediate) && IsPlainInstance(op->inst)) {
        op->kind = eOp_PopVar;
      } else if (t1 == eVMT_VARIABLE && (ref & kVarRefNoIndex) == 0 &&
                 (!(ref & kVarRefImmediate) || IsPlainInstance(op->inst))) {
        op->kind = eOp_PopElem;
        op->instanceOnStack = (ref & kVarRefImmediate) ? 0 : 1;
      }
      break;
    }
    case eVM_CALL: {
      // Scripts by index; script_execute and everything else through the handler.
      const int32_t id = VM_Load<int32_t>(operand);
      if (t1 == eVMT_INT && id >= kCallableScriptBase && id < kCallableScriptExecute) {
        op->kind = eOp_CallScript;
        op->id = id - kCallableScriptBase;
        op->ki = VM_Immediate(word);
      }
      break;
    }
    case eVM_RET:
      if (t1 == eVMT_VARIABLE) op->kind = eOp_RetV;
      break;
    case eVM_B: op->kind = eOp_B; break;
    case eVM_BT: op->kind = eOp_Bt; break;
    case eVM_BF: op->kind = eOp_Bf; break;
    case eVM_POPENV:
      if (VM_TypeByte(word) != kVMPopEnvUnwindType) op->kind = eOp_PopEnv;
      break;
    case eVM_CONV:
      if (t1 == eVMT_VARIABLE && t2 == eVMT_BOOL) op->kind = eOp_ConvVB;
      else if ((t1 == eVMT_INT || t1 == eVMT_BOOL) && t2 == eVMT_VARIABLE) op->kind = eOp_ConvIV;
      else if (t1 == eVMT_VARIABLE && t2 == eVMT_INT) op->kind = eOp_ConvVI;
      break;
    case eVM_BREAK:
      if (VM_IsIndexCheck(word)) op->kind = eOp_IndexCheck;
      break;
    case eVM_POPZ:
      if (t1 == eVMT_VARIABLE) op->kind = eOp_PopzV;
      else if (t1 == eVMT_INT || t1 == eVMT_BOOL || t1 == eVMT_FLOAT) op->kind = eOp_Popz4;
      else if (t1 == eVMT_DOUBLE || t1 == eVMT_LONG) op->kind = eOp_Popz8;
      break;
    default:
      if (ArithOf(opcode, &op->sub)) {
        if (t1 == eVMT_VARIABLE && t2 == eVMT_VARIABLE) op->kind = uint16_t(eOp_ArithVV + op->sub);
        else if (t1 == eVMT_INT && t2 == eVMT_VARIABLE) op->kind = uint16_t(eOp_ArithIV + op->sub);
        else if (t1 == eVMT_INT && t2 == eVMT_INT && op->sub != eArith_Div) op->kind = eOp_ArithII;
      } else if ((opcode == eVM_MOD || opcode == eVM_REM) && IsNumberOperand(t1) && IsNumberOperand(t2)) {
        op->kind = eOp_ModRem;
      } else if (IsCompare(opcode)) {
        op->sub = opcode;
        if (t1 == eVMT_VARIABLE && t2 == eVMT_VARIABLE) op->kind = eOp_CmpVV;
        else if (t1 == eVMT_INT && t2 == eVMT_VARIABLE) op->kind = eOp_CmpIV;
        else if (t1 == eVMT_INT && t2 == eVMT_INT) op->kind = eOp_CmpII;
      }
      break;
  }
  op->base = op->kind;
}

// --- Constants made values ------------------------------------------------------

// The words (offset / 4) that a branch, a with or the end of a with leads to.
std::vector<bool> BranchTargets(const std::vector<VMOp>& ops, int32_t size) {
  std::vector<bool> targets(size_t(size / 4) + 1, false);
  for (const VMOp& op : ops) {
    if (!VM_IsBranch(VM_Opcode(op.word))) continue;
    const int32_t target = op.offset + VM_BranchOffset(op.word) * 4;
    if (target >= 0 && target <= size) targets[size_t(target / 4)] = true;
  }
  return targets;
}

// Whether an instruction that takes a constant made a value (push.d, .e, .i
// or .s and conv to .v) can take the constant itself, a real or a text: it
// gives the same for a real (or text) value as for a real (or text) of that
// type. That holds for an operation on two values (its result a value either
// way; of texts only add and the comparisons), and for pop.v.v into a
// variable of an instance code with no index (nothing else on the stack).
bool TakesConstant(const VMOp& next, const uint8_t* code, bool text) {
  const uint32_t word = next.word;
  const uint8_t opcode = VM_Opcode(word);
  if (VM_FirstType(word) != eVMT_VARIABLE || VM_SecondType(word) != eVMT_VARIABLE) return false;
  if (opcode == eVM_POP) {
    const uint32_t ref = VM_Load<uint32_t>(code + next.offset + 4);
    return (ref & kVarRefNoIndex) && (ref & kVarRefImmediate);
  }
  if (text) return opcode == eVM_ADD || IsCompare(opcode);
  return (opcode >= eVM_MUL && opcode <= eVM_XOR) || opcode == eVM_SHL || opcode == eVM_SHR || IsCompare(opcode);
}

// A constant pushed and made a value at once, which the next instruction
// takes as a value (TakesConstant), is pushed as a real or a text that the
// instruction takes as such: an integer constant becomes the real that conv
// makes of it. The push's operation covers the conv, whose operation goes, and
// the fast forms of a constant meet the sequence as they meet a constant of
// that type. Nothing may lead into the conv or the instruction after it (a
// branch there would find a value on the stack); a unit with a breakpoint
// is left as it is.
void TakeConstantValues(std::vector<VMOp>& ops, const uint8_t* code, int32_t size) {
  for (const VMOp& op : ops)
    if (op.word == kVMBreakpointWord) return;
  const std::vector<bool> targets = BranchTargets(ops, size);
  std::vector<VMOp> out;
  out.reserve(ops.size());
  for (size_t j = 0; j < ops.size(); ++j) {
    VMOp op = ops[j];
    const uint8_t t = VM_FirstType(op.word);
    const Window w(ops, j, ops.size());
    if (VM_Opcode(op.word) == eVM_PUSH && w.Has(3) &&
        (t == eVMT_DOUBLE || t == eVMT_ERROR || t == eVMT_INT || t == eVMT_STRING)) {
      const VMOp& conv = w[1];
      VMOp next = w[2];
      const uint8_t from = t == eVMT_ERROR ? uint8_t(eVMT_INT) : t;
      const uint8_t as = t == eVMT_STRING ? uint8_t(eVMT_STRING) : uint8_t(eVMT_DOUBLE);
      if (VM_Opcode(conv.word) == eVM_CONV && VM_FirstType(conv.word) == from &&
          VM_SecondType(conv.word) == eVMT_VARIABLE && TakesConstant(next, code, as == eVMT_STRING) &&
          !targets[size_t(conv.offset / 4)] &&
          !targets[size_t(next.offset / 4)]) {
        if (from == eVMT_INT) {
          const double k = double(op.ki);
          op.word = (op.word & 0xFF000000u) | (uint32_t(eVMT_DOUBLE) << 16);
          op.kind = op.base = eOp_Push8;
          std::memcpy(&op.bits, &k, sizeof k);
        }
        op.after = conv.after;
        // The store takes the constant's type as its value's; an operation
        // as its top operand's.
        const uint32_t shift = VM_Opcode(next.word) == eVM_POP ? 20 : 16;
        const uint32_t word = (next.word & ~(0xFu << shift)) | (uint32_t(as) << shift);
        DecodeWord(word, code + next.offset + 4, &next);
        out.push_back(op);
        out.push_back(next);
        j += 2;
        continue;
      }
    }
    out.push_back(op);
  }
  ops.swap(out);
}

// A number pushed as a constant: its type (i or d) and value.
bool ConstantOf(const VMOp& op, uint8_t* type, double* value) {
  if (op.base == eOp_Push4) {
    const uint8_t t = VM_FirstType(op.word);
    if (t != eVMT_ERROR && t != eVMT_INT) return false;
    *type = eVMT_INT;
    *value = double(op.ki);
    return true;
  }
  if (op.base == eOp_Push8 && VM_FirstType(op.word) == eVMT_DOUBLE) {
    *type = eVMT_DOUBLE;
    std::memcpy(value, &op.bits, sizeof *value);
    return true;
  }
  return false;
}

// A push of a 4-byte integer (.e or .i).
bool IsIntegerPush(const VMOp& op) {
  return op.base == eOp_Push4 && (VM_FirstType(op.word) == eVMT_ERROR || VM_FirstType(op.word) == eVMT_INT);
}

// The instruction of `op` takes a value (left) and an item of type `right`.
bool TakesValueAnd(const VMOp& op, uint8_t right) {
  return VM_FirstType(op.word) == right && VM_SecondType(op.word) == eVMT_VARIABLE;
}

// A mod or rem of a value (left) and a constant k of type ktype that no
// form of the operation takes for zero (|k| >= 1), so that the one-step form
// never fails after reading its variable.
bool IsModRem(const VMOp& op, uint8_t ktype, double k) {
  const uint8_t opcode = VM_Opcode(op.word);
  return (opcode == eVM_MOD || opcode == eVM_REM) && TakesValueAnd(op, ktype) && (k >= 1.0 || k <= -1.0);
}

// A whole number in the 32-bit range.
bool IsWhole32(double k) { return k >= -2147483648.0 && k <= 2147483647.0 && double(Real_QuantityToInt32(k)) == k; }

// The divisor k of eOp_KModRem / eOp_VarKModRem: a whole 32-bit k of
// magnitude 2 or more gets its reciprocal (VMDivisorOf), so that the loop
// divides by a multiplication.
void SetDivisor(VMOp* op, double k) {
  op->k = k;
  op->branchIf = 0;
  if (!IsWhole32(k) || k == 1.0 || k == -1.0) return;
  const int64_t whole = Real_QuantityToInt32(k);
  const uint32_t magnitude = uint32_t(whole < 0 ? -whole : whole);
  VMSetDivisor(op, magnitude);
  op->branchIf = 1;
}

// A kind of the group of four that starts at `group`.
bool IsOfGroup(uint16_t kind, VMOpKind group) { return kind >= group && kind < group + 4; }

// A pop.v.v that stores a value back into the variable that `push` read.
bool StoresBack(const VMOp& pop, const VMOp& push) {
  return pop.base == eOp_PopVar && pop.valueType == eVMT_VARIABLE && pop.id == push.id && pop.inst == push.inst;
}

// The arithmetic whose value a plain pop stores at once: groups of four, the
// sequence of `to` that of `from` and the pop.
struct PopFusion {
  VMOpKind from, to;
};
constexpr PopFusion kPopFusions[] = {
    {eOp_ArithVV, eOp_ArithVVPop}, {eOp_VarVarArith, eOp_VarVarArithPop}, {eOp_VarArith, eOp_VarArithPop}};
constexpr bool PopFusionsCoverThePop() {
  for (const PopFusion& fusion : kPopFusions)
    if (VMSpan(fusion.to) != VMSpan(fusion.from) + 1) return false;
  return true;
}
static_assert(PopFusionsCoverThePop(), "a pop fusion's span is its arithmetic's and the pop");

// The matchers of the sequences that an operation's first instruction
// starts, tried in the order of kMatchers (Fuse): each one that finds its
// sequence at op (w[0]) makes op the sequence's operation and says so; one
// that does not leaves op as it is.
using Matcher = bool (*)(VMOp& op, const Window& w);

// x op k, x = x op k, x rel k and its branch.
bool MatchVarK(VMOp& op, const Window& w) {
  uint8_t ktype = 0, sub = 0;
  double k = 0.0;
  if (op.base != eOp_PushVar || !w.Fits(eOp_VarKArith) || !ConstantOf(w[1], &ktype, &k)) return false;
  const VMOp& third = w.Last(eOp_VarKArith);
  const uint8_t opcode = VM_Opcode(third.word);
  if (ArithOf(opcode, &sub) && TakesValueAnd(third, ktype)) {
    op.sub = sub;
    op.k = k;
    op.kind = uint16_t(eOp_VarKArith + sub);
    if (w.Fits(eOp_VarUpdate) && StoresBack(w.Last(eOp_VarUpdate), op)) op.kind = uint16_t(eOp_VarUpdate + sub);
    return true;
  }
  if (!IsCompare(opcode) || !TakesValueAnd(third, ktype)) return false;
  op.sub = opcode;
  op.k = k;
  op.kind = eOp_VarKCmp;
  const VMOp& branch = w.Last(eOp_VarKCmpBr);
  if (w.Fits(eOp_VarKCmpBr) && (branch.base == eOp_Bt || branch.base == eOp_Bf)) {
    op.kind = eOp_VarKCmpBr;
    op.branchIf = branch.base == eOp_Bt ? 1 : 0;
    op.target = branch.target;
  }
  return true;
}

// x mod k, x rem k.
bool MatchVarKModRem(VMOp& op, const Window& w) {
  uint8_t ktype = 0;
  double k = 0.0;
  if (op.base != eOp_PushVar || !w.Fits(eOp_VarKModRem) || !ConstantOf(w[1], &ktype, &k) ||
      !IsModRem(w.Last(eOp_VarKModRem), ktype, k))
    return false;
  op.sub = VM_Opcode(w.Last(eOp_VarKModRem).word);
  SetDivisor(&op, k);
  op.kind = eOp_VarKModRem;
  return true;
}

// x op y.
bool MatchVarVarArith(VMOp& op, const Window& w) {
  uint8_t sub = 0;
  if (op.base != eOp_PushVar || !w.Fits(eOp_VarVarArith) || w[1].base != eOp_PushVar) return false;
  const VMOp& third = w.Last(eOp_VarVarArith);
  if (!ArithOf(VM_Opcode(third.word), &sub) || !TakesValueAnd(third, eVMT_VARIABLE)) return false;
  op.sub = sub;
  op.id2 = w[1].id;
  op.inst2 = w[1].inst;
  op.kind = uint16_t(eOp_VarVarArith + sub);
  return true;
}

// x rel a text constant.
bool MatchVarSCmp(VMOp& op, const Window& w) {
  if (op.base != eOp_PushVar || !w.Fits(eOp_VarSCmp) || VM_Opcode(w[1].word) != eVM_PUSH ||
      VM_FirstType(w[1].word) != eVMT_STRING)
    return false;
  const VMOp& third = w.Last(eOp_VarSCmp);
  if (!IsCompare(VM_Opcode(third.word)) || !TakesValueAnd(third, eVMT_STRING)) return false;
  op.sub = VM_Opcode(third.word);
  op.ki = w[1].ki;
  op.kind = eOp_VarSCmp;
  return true;
}

// x = a text constant.
bool MatchSetText(VMOp& op, const Window& w) {
  if (op.base != eOp_Generic || VM_Opcode(op.word) != eVM_PUSH || VM_FirstType(op.word) != eVMT_STRING ||
      !w.Fits(eOp_SetText) || w.Last(eOp_SetText).base != eOp_PopVar ||
      w.Last(eOp_SetText).valueType != eVMT_STRING)
    return false;
  op.kind = eOp_SetText;
  return true;
}

// x = x + a text constant.
bool MatchVarTextAppend(VMOp& op, const Window& w) {
  if (op.base != eOp_PushVar || !w.Fits(eOp_VarTextAppend) || VM_Opcode(w[1].word) != eVM_PUSH ||
      VM_FirstType(w[1].word) != eVMT_STRING || VM_Opcode(w[2].word) != eVM_ADD ||
      !TakesValueAnd(w[2], eVMT_STRING) || !StoresBack(w.Last(eOp_VarTextAppend), op))
    return false;
  op.ki = w[1].ki;
  op.kind = eOp_VarTextAppend;
  return true;
}

// Each index of an element access may be followed by the array index check
// (1), which the operation then makes itself.
int32_t IndexChecksAt(const Window& w) {
  return w.Has(kElemCheck + 1) && w[kElemCheck].base == eOp_IndexCheck ? 1 : 0;
}

// The element access `access` of an array variable of an instance code (the
// push at op) at the index a variable holds (w[kElemIndex]), with c checks
// per index: op becomes `read` or `write`.
bool MakeElemAccess(VMOp& op, const Window& w, const VMOp& access, int32_t c, VMOpKind read, VMOpKind write) {
  if ((access.base != eOp_PushElem && access.base != eOp_PopElem) || !access.instanceOnStack) return false;
  op.inst = op.ki;
  op.id = access.id;
  op.inst2 = w[kElemIndex].inst;
  op.id2 = w[kElemIndex].id;
  op.valueType = access.valueType;
  op.branchIf = uint8_t(c);
  op.kind = access.base == eOp_PushElem ? read : write;
  return true;
}

// An element of an array variable of an instance code at two indexes, each
// a variable's value, packed as row * 32000 + column.
bool MatchElem2(VMOp& op, const Window& w) {
  const int32_t c = IndexChecksAt(w);
  const size_t row = kElemCheck + size_t(c);  // push k; mul.i.i; push.v j; conv.v.i; the check; add.i.i
  if (op.base != eOp_Push4 || !w.Fits(eOp_Elem2Read, 2 * c) || w[kElemIndex].base != eOp_PushVar ||
      w[kElemConv].base != eOp_ConvVI || !IsIntegerPush(w[row]) || w[row].ki != ARRAY_INDEX_ROW_SIZE ||
      w[row + 1].base != eOp_ArithII || w[row + 1].sub != eArith_Mul || w[row + 2].base != eOp_PushVar ||
      w[row + 3].base != eOp_ConvVI || (c != 0 && w[row + 4].base != eOp_IndexCheck) ||
      w[row + 4 + size_t(c)].base != eOp_ArithII || w[row + 4 + size_t(c)].sub != eArith_Add ||
      !IsIntegerPush(op) || !IsPlainInstance(op.ki))
    return false;
  return MakeElemAccess(op, w, w.Last(eOp_Elem2Read, 2 * c), c, eOp_Elem2Read, eOp_Elem2Write);
}

// An element of an array variable of an instance code, at the index a
// variable holds.
bool MatchElem(VMOp& op, const Window& w) {
  const int32_t c = IndexChecksAt(w);
  if (op.base != eOp_Push4 || !w.Fits(eOp_ElemRead, c) || w[kElemIndex].base != eOp_PushVar ||
      w[kElemConv].base != eOp_ConvVI || !IsIntegerPush(op) || !IsPlainInstance(op.ki))
    return false;
  return MakeElemAccess(op, w, w.Last(eOp_ElemRead, c), c, eOp_ElemRead, eOp_ElemWrite);
}

// top mod k, top rem k.
bool MatchKModRem(VMOp& op, const Window& w) {
  uint8_t ktype = 0;
  double k = 0.0;
  if (!w.Fits(eOp_KModRem) || !ConstantOf(op, &ktype, &k) || !IsModRem(w.Last(eOp_KModRem), ktype, k)) return false;
  op.sub = VM_Opcode(w.Last(eOp_KModRem).word);
  SetDivisor(&op, k);
  op.kind = eOp_KModRem;
  return true;
}

// top op k.
bool MatchKArith(VMOp& op, const Window& w) {
  uint8_t ktype = 0, sub = 0;
  double k = 0.0;
  if (!w.Fits(eOp_KArith) || !ConstantOf(op, &ktype, &k)) return false;
  const VMOp& second = w.Last(eOp_KArith);
  if (!ArithOf(VM_Opcode(second.word), &sub) || !TakesValueAnd(second, ktype)) return false;
  op.sub = sub;
  op.k = k;
  op.kind = uint16_t(eOp_KArith + sub);
  return true;
}

// top op y.
bool MatchVarArith(VMOp& op, const Window& w) {
  uint8_t sub = 0;
  if (op.base != eOp_PushVar || !w.Fits(eOp_VarArith)) return false;
  const VMOp& second = w.Last(eOp_VarArith);
  if (!ArithOf(VM_Opcode(second.word), &sub) || !TakesValueAnd(second, eVMT_VARIABLE)) return false;
  op.sub = sub;
  op.kind = uint16_t(eOp_VarArith + sub);
  return true;
}

// return argumentN.
bool MatchArgRet(VMOp& op, const Window& w) {
  if (op.base != eOp_PushVar || op.inst != kVMInstArgument || !w.Fits(eOp_ArgRet) ||
      w.Last(eOp_ArgRet).base != eOp_RetV)
    return false;
  op.kind = eOp_ArgRet;
  return true;
}

// return a op b.
bool MatchArithVVRet(VMOp& op, const Window& w) {
  if (!IsOfGroup(op.base, eOp_ArithVV) || !w.Fits(eOp_ArithVVRet) || w.Last(eOp_ArithVVRet).base != eOp_RetV)
    return false;
  op.kind = uint16_t(eOp_ArithVVRet + op.sub);
  return true;
}

// The matcher of each row that one makes (MATCH in the list), a matcher as
// often as it has rows.
constexpr Matcher kMatcherRows[] = {
#define NONE
#define MATCH(matcher) matcher,
#define PASS(pass)
#define VM_OPERATION(Name, span, form, made) made
#define VM_OPERATION4(Name, span, form, made) made
#include "Files/Code/VM_Operations.h"
#undef VM_OPERATION
#undef VM_OPERATION4
#undef NONE
#undef MATCH
#undef PASS
};

// Whether row i's matcher is no earlier row's.
constexpr bool FirstRowOfMatcher(size_t i) {
  for (size_t k = 0; k < i; ++k)
    if (kMatcherRows[k] == kMatcherRows[i]) return false;
  return true;
}

constexpr size_t MatcherCount() {
  size_t count = 0;
  for (size_t i = 0; i < std::size(kMatcherRows); ++i) count += FirstRowOfMatcher(i) ? 1 : 0;
  return count;
}

// The matchers of the list, each once, in the order of its first row. No
// two find a sequence at the same instruction (each needs instructions that
// the others refuse), so their order changes nothing.
constexpr std::array<Matcher, MatcherCount()> kMatchers = [] {
  std::array<Matcher, MatcherCount()> matchers{};
  size_t n = 0;
  for (size_t i = 0; i < std::size(kMatcherRows); ++i)
    if (FirstRowOfMatcher(i)) matchers[n++] = kMatcherRows[i];
  return matchers;
}();

// Makes each operation that starts a sequence the sequence's operation: the
// first matcher that finds one at it.
void Fuse(std::vector<VMOp>& ops, size_t count) {
  for (size_t j = 0; j < count; ++j) {
    const Window w(ops, j, count);
    for (const Matcher match : kMatchers) {
      if (match(ops[j], w)) break;
    }
  }
}

// --- Later passes ----------------------------------------------------------------

// Each fuses operations that the passes before it made; the list names the
// pass (PASS) of each operation one makes.

// Arithmetic whose value a plain pop stores at once.
void PassPopStores(std::vector<VMOp>& ops, size_t count) {
  for (size_t j = 0; j < count; ++j) {
    VMOp& op = ops[j];
    const Window w(ops, j, count);
    for (const PopFusion& fusion : kPopFusions) {
      if (!IsOfGroup(op.kind, fusion.from)) continue;
      if (w.Fits(fusion.to) && w.Last(fusion.to).base == eOp_PopVar && w.Last(fusion.to).valueType == eVMT_VARIABLE)
        op.kind = uint16_t(fusion.to + op.sub);
      break;
    }
  }
}

// Elements at a variable's index with arithmetic.
void PassElemArith(std::vector<VMOp>& ops, size_t count) {
  for (size_t j = 0; j < count; ++j) {
    VMOp& op = ops[j];
    const Window w(ops, j, count);
    uint8_t sub = 0;
    // The element operation after x's push: its checks (branchIf) add to the span.
    const int32_t c1 = w.Has(2) ? w[1].branchIf : 0;
    if (op.base == eOp_PushVar && w.Fits(eOp_VarElemUpdate, c1) && w[1].kind == eOp_ElemRead &&
        ArithOf(VM_Opcode(w[1 + VMElemSpanOf(c1)].word), &sub) && TakesValueAnd(w[1 + VMElemSpanOf(c1)], eVMT_VARIABLE) &&
        StoresBack(w.Last(eOp_VarElemUpdate, c1), op)) {
      op.sub = sub;
      op.kind = uint16_t(eOp_VarElemUpdate + sub);
    } else if (op.base == eOp_PushVar && w.Fits(eOp_VarElem2Update, 2 * c1) && w[1].kind == eOp_Elem2Read &&
               ArithOf(VM_Opcode(w[1 + VMElem2SpanOf(c1)].word), &sub) &&
               TakesValueAnd(w[1 + VMElem2SpanOf(c1)], eVMT_VARIABLE) &&
               StoresBack(w.Last(eOp_VarElem2Update, 2 * c1), op)) {
      op.sub = sub;
      op.kind = uint16_t(eOp_VarElem2Update + sub);
    } else if (IsOfGroup(op.kind, eOp_VarVarArith) && w.Fits(eOp_VarVarArithElem) &&
               w.After(eOp_VarVarArith).kind == eOp_ElemWrite &&
               w.Fits(eOp_VarVarArithElem, w.After(eOp_VarVarArith).branchIf) &&
               w.After(eOp_VarVarArith).valueType == eVMT_VARIABLE) {
      op.kind = uint16_t(eOp_VarVarArithElem + op.sub);
    } else if (IsOfGroup(op.kind, eOp_VarArith) && w.Fits(eOp_VarArithElem2) &&
               w.After(eOp_VarArith).kind == eOp_Elem2Write &&
               w.Fits(eOp_VarArithElem2, 2 * w.After(eOp_VarArith).branchIf) &&
               w.After(eOp_VarArith).valueType == eVMT_VARIABLE) {
      op.kind = uint16_t(eOp_VarArithElem2 + op.sub);
    }
  }
}

// An arithmetic operation whose value another one and a pop take at once,
// and a variable's arithmetic with a constant followed by mod or rem.
void PassArithChains(std::vector<VMOp>& ops, size_t count) {
  for (size_t j = 0; j < count; ++j) {
    VMOp& op = ops[j];
    const Window w(ops, j, count);
    if (!w.Fits(eOp_ArithVV2Pop)) continue;
    if (IsOfGroup(op.kind, eOp_ArithVV) && IsOfGroup(w.After(eOp_ArithVV).kind, eOp_ArithVVPop)) {
      op.kind = eOp_ArithVV2Pop;
    } else if (IsOfGroup(op.kind, eOp_VarKArith) && w.Fits(eOp_VarKArithModRem) &&
               w.After(eOp_VarKArith).kind == eOp_KModRem) {
      op.kind = eOp_VarKArithModRem;
    }
  }
}

// A jump back to a loop's test.
void PassLoopTests(std::vector<VMOp>& ops, size_t count) {
  for (size_t j = 0; j < count; ++j) {
    VMOp& op = ops[j];
    if (op.kind == eOp_B && ops[size_t(op.target)].kind == eOp_VarKCmpBr) op.kind = eOp_BTest;
  }
}

// A loop's step (x = x op k) and the jump back to its test after it.
void PassLoopSteps(std::vector<VMOp>& ops, size_t count) {
  for (size_t j = 0; j < count; ++j) {
    VMOp& op = ops[j];
    const Window w(ops, j, count);
    if (!IsOfGroup(op.kind, eOp_VarUpdate) || !w.Fits(eOp_VarUpdateLoop, 1) ||
        w.After(eOp_VarUpdateLoop).kind != eOp_BTest)
      continue;
    const VMOp& test = ops[size_t(w.After(eOp_VarUpdateLoop).target)];
    op.branchIf = test.inst == op.inst && test.id == op.id ? 1 : 0;
    op.kind = uint16_t(eOp_VarUpdateLoop + op.sub);
  }
}

// Three variables added and stored: x + y + z into t.
void PassJoin3(std::vector<VMOp>& ops, size_t count) {
  for (size_t j = 0; j < count; ++j) {
    VMOp& op = ops[j];
    const Window w(ops, j, count);
    const int add = int(eArith_Add);
    if (!w.Fits(eOp_Join3Pop)) continue;
    if (op.kind == int(eOp_VarVarArithPop) + add || op.kind == int(eOp_VarVarArith) + add) {
      if (w.After(eOp_VarVarArith).kind == int(eOp_VarArithPop) + add) op.kind = eOp_Join3Pop;
    }
  }
}

// A local's x += k, then its loop's test x < k2: the test's fields come
// along (the bound takes the place of the second variable).
void PassLocalLoops(std::vector<VMOp>& ops, size_t count) {
  for (size_t j = 0; j < count; ++j) {
    VMOp& op = ops[j];
    const Window w(ops, j, count);
    if (op.kind != int(eOp_VarUpdateLoop) + int(eArith_Add) || !op.branchIf || op.localSlot == kVMNoLocalSlot ||
        !w.Fits(eOp_LocalAddLoopLt, 1))
      continue;
    const int32_t at = w.After(eOp_LocalAddLoopLt).target;
    const VMOp& test = ops[size_t(at)];
    if (test.sub != eVM_SLT) continue;
    op.kind = eOp_LocalAddLoopLt;
    op.branchIf = test.branchIf;
    op.target = test.target;
    op.ki = at + VMSpan(eOp_VarKCmpBr);
    op.localSlot2 = kVMNoLocalSlot;
    VMSetStepBound(&op, test.k);
  }
}

// The operations whose target is a branch's.
bool IsBranch(uint16_t kind) {
  return kind == eOp_B || kind == eOp_Bt || kind == eOp_Bf || kind == eOp_PopEnv || kind == eOp_BTest;
}

// Gives each local that an operation names (as its variable or its second
// one) a slot number, the same for every mention of the local.
void GiveLocalSlots(VMProgram* program) {
  std::vector<int32_t> ids;  // by slot
  auto slotOf = [&ids](int32_t inst, int32_t id) -> uint8_t {
    if (inst != eVMI_LOCAL) return kVMNoLocalSlot;
    for (size_t k = 0; k < ids.size(); ++k) {
      if (ids[k] == id) return uint8_t(k);
    }
    if (ids.size() >= kVMNoLocalSlot) return kVMNoLocalSlot;
    ids.push_back(id);
    return uint8_t(ids.size() - 1);
  };
  for (VMOp& op : program->ops) {
    op.localSlot = slotOf(op.inst, op.id);
    // (A divisor's reciprocal takes the place of the second variable.)
    const bool divides = op.kind == eOp_KModRem || op.kind == eOp_VarKModRem;
    op.localSlot2 = divides ? kVMNoLocalSlot : slotOf(op.inst2, op.id2);
  }
  program->localSlots = int32_t(ids.size());
}

// Decodes a unit that passed VM_VerifyCode.
// Whether a call of the unit can reach the locals of its call: a variable of
// the local codes, an instance taken from the stack, or a debugger trap. A
// unit that cannot runs its calls without a locals map.
bool UsesLocals(const VMProgram& program, const uint8_t* code) {
  for (const VMOp& op : program.ops) {
    if (op.kind == eOp_End) continue;
    const uint8_t opcode = VM_Opcode(op.word);
    const uint8_t form = VM_FirstType(op.word);
    if (opcode == eVM_BREAK && !VM_IsIndexCheck(op.word)) return true;
    const bool variable = (opcode == eVM_PUSH && form == eVMT_VARIABLE) ||
                          (opcode == eVM_POP && (form == eVMT_VARIABLE || form == eVMT_INT));
    if (!variable) continue;
    const uint32_t ref = VM_Load<uint32_t>(code + op.offset + 4);
    if ((ref & kVarRefImmediate) == 0) return true;
    const int32_t inst = VM_RefInstance(op.word, ref);
    if (inst == eVMI_LOCAL || inst == eVMI_LOCALVAR) return true;
  }
  return false;
}

VMProgram* Decode(const uint8_t* code, int32_t size) {
  auto* program = new VMProgram();
  program->index.assign(size_t(size / 4) + 1, 0);
  std::vector<VMOp>& ops = program->ops;
  for (int32_t pos = 0; pos < size;) {
    VMOp op{};
    DecodeOne(code, pos, &op);
    ops.push_back(op);
    pos = op.after;
  }
  TakeConstantValues(ops, code, size);
  // (A conv that a push covers leads to the operation after it.)
  for (size_t j = 0, word = 0; j < ops.size(); ++j) {
    while (int32_t(word * 4) <= ops[j].offset) program->index[word++] = int32_t(j);
  }
  const size_t count = ops.size();
  program->index[size_t(size / 4)] = int32_t(count);
  VMOp end{};
  end.kind = end.base = eOp_End;
  end.offset = end.after = size;
  ops.push_back(end);
  // Branch targets were checked: an instruction of the unit or its end.
  for (size_t j = 0; j < count; ++j) {
    VMOp& op = ops[j];
    if (op.kind == eOp_B || op.kind == eOp_Bt || op.kind == eOp_Bf || op.kind == eOp_PopEnv) {
      const int32_t target = op.offset + VM_BranchOffset(op.word) * 4;
      op.target = program->index[size_t(target / 4)];
    }
  }
  Fuse(ops, count);
  // The later passes, in the order each needs (a pass reads the operations
  // of those before it).
  PassPopStores(ops, count);
  PassElemArith(ops, count);
  PassArithChains(ops, count);
  PassLoopTests(ops, count);
  PassLoopSteps(ops, count);
  PassJoin3(ops, count);
  GiveLocalSlots(program);
  PassLocalLoops(ops, count);
  // Branch targets (and a loop step's way on) become distances in
  // operations from the operation that holds them, so the loop reaches
  // them from where it is.
  for (size_t j = 0; j < count; ++j) {
    VMOp& op = ops[j];
    const int32_t at = int32_t(j);
    if (op.kind == eOp_LocalAddLoopLt) {
      // From the jump back, after the step, where the loop takes them.
      op.target -= at + VMSpan(eOp_LocalAddLoopLt);
      op.ki -= at + VMSpan(eOp_LocalAddLoopLt);
    } else if (op.kind == eOp_VarKCmpBr || IsBranch(op.kind) || IsBranch(op.base)) {
      op.target -= at;
    }
  }
  program->keepsArguments = true;
  for (size_t j = 0; j < count; ++j) {
    const uint32_t word = ops[j].word;
    const uint8_t opcode = VM_Opcode(word);
    bool changes = opcode == eVM_BREAK && !VM_IsIndexCheck(word);
    if (opcode == eVM_CALL) {
      const int32_t id = VM_Load<int32_t>(code + ops[j].offset + 4);
      changes = id < kCallableScriptBase || id >= kCallableExtensionBase;
    } else if (opcode == eVM_POP && (VM_FirstType(word) == eVMT_VARIABLE || VM_FirstType(word) == eVMT_INT)) {
      const int32_t id = int32_t(VM_Load<uint32_t>(code + ops[j].offset + 4) & kVarRefIdMask);
      changes = id < kFirstUserVariableId;
    }
    if (changes) {
      program->keepsArguments = false;
      break;
    }
  }
  program->usesLocals = UsesLocals(*program, code);
  program->plainCalls = program->keepsArguments && !program->usesLocals && program->localSlots == 0;
  return program;
}

// The map's entry for the buffer, checked and decoded again when the buffer
// changed; its program becomes the buffer's recent program.
Checked* Lookup(const VMBuffer* bytecode) {
  auto& cache = Cache();
  auto it = cache.find(bytecode);
  Checked* entry = it != cache.end() ? it->second : nullptr;
  if (entry == nullptr || !Holds(entry, bytecode)) {
    if (entry != nullptr) {
      cache.erase(it);
      VM_RecentProgramSlot(bytecode) = VMRecentProgram{};
      Retire(entry);
    }
    if (cache.size() >= kCacheLimit) ForgetAll();
    entry = new Checked{bytecode->m_pData, bytecode->m_size, bytecode->m_stamp, -1, nullptr, nullptr};
    int32_t at = 0;
    const char* why = nullptr;
    std::vector<uint8_t> quantityConvs(size_t(std::max(bytecode->m_size, 0) / 4) + 1, 0);
    if (VM_VerifyCode(bytecode->m_pData, bytecode->m_size, &at, &why, nullptr, quantityConvs.data())) {
      entry->program = Decode(bytecode->m_pData, bytecode->m_size);
      entry->program->quantityConvs = std::move(quantityConvs);
      entry->program->buffer = bytecode;
    } else {
      entry->badOffset = at;
      entry->reason = why;
    }
    cache[bytecode] = entry;
  }
  VM_RecentProgramSlot(bytecode) = VMRecentProgram{bytecode, entry->stamp, entry->data, entry->size, entry->program};
  return entry;
}

}  // namespace

VMProgramCache g_VMPrograms = {1, 0, false, {}};

const VMProgram* VM_LookupProgram(const VMBuffer* bytecode, int32_t* badOffset, const char** reason) {
  const Checked* const entry = Lookup(bytecode);
  if (entry->badOffset < 0) return entry->program;
  if (badOffset != nullptr) *badOffset = entry->badOffset;
  if (reason != nullptr) *reason = entry->reason;
  return nullptr;
}

int VM_IsVerified(const VMBuffer* bytecode, int32_t* badOffset, const char** reason) {
  return VM_ProgramOf(bytecode, badOffset, reason) != nullptr ? 1 : 0;
}

void VM_ForgetVerified() { ForgetAll(); }

void VM_ReleaseRetiredPrograms() {
  for (Checked* entry : g_Retired) {
    delete entry->program;
    delete entry;
  }
  g_Retired.clear();
  g_VMPrograms.retired = false;
}
