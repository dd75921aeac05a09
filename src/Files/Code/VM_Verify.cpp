// The check that every unit passes once before it first runs. Bytecode comes
// from the game data file: an instruction whose operand or branch target lies
// outside the unit, a string or variable or builtin that does not exist, or a
// call with more arguments than the argument slots hold is refused here, so
// the dispatch loop never checks them.
//
// The same walk decides how each conv to a 32-bit integer converts (the
// families of Files/Base/RealToInt.h): it follows every item on the stack
// back to the conv that made it, and a conv whose integer some path takes as
// a quantity (an array index, an instance, a with target, a repeat count) is
// marked in quantityConvs, so it holds the 32-bit range's end; every other
// conv keeps the low word as bits, as the bitwise operators read it.
#include <algorithm>
#include <map>
#include <vector>

#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/Code_Function.h"
#include "Files/Base/GameFile.h"
#include "Files/Code/Variable_BuiltIn.h"

namespace {

constexpr int32_t kFirstUserVariable = 100000;

bool IsKnownOpcode(uint8_t op) {
  switch (op) {
    case eVM_CONV: case eVM_MUL: case eVM_DIV: case eVM_REM: case eVM_MOD: case eVM_ADD: case eVM_SUB:
    case eVM_AND: case eVM_OR: case eVM_XOR: case eVM_NEG: case eVM_NOT: case eVM_SHL: case eVM_SHR:
    case eVM_SLT: case eVM_SLE: case eVM_SEQ: case eVM_SNE: case eVM_SGE: case eVM_SGT: case eVM_POP:
    case eVM_DUP: case eVM_RET: case eVM_EXIT: case eVM_POPZ: case eVM_B: case eVM_BT: case eVM_BF:
    case eVM_PUSHENV: case eVM_POPENV: case eVM_PUSH: case eVM_CALL: case eVM_BREAK:
      return true;
    default:
      return false;
  }
}

// --- The stack check ---------------------------------------------------------------
// Every path through the unit is followed with the classes of the items it
// leaves on the stack. An instruction must find items of its declared types'
// classes, and every path into one instruction must bring the same classes, so
// no instruction ever reads one item as another, a text pointer or value from
// number bytes, or an item the unit did not push.

enum StackClass : uint8_t {
  kClassWord = 4,   // a 4-byte number or truth value
  kClassLong = 8,   // an 8-byte number
  kClassText,       // a string item (a text pointer)
  kClassValue,      // a value
  kClassWith,       // a with frame
  kClassNone = 0xFF,
};
constexpr size_t kMaxStackItems = 65536;

uint8_t ClassOf(uint8_t type) {
  switch (type) {
    case eVMT_DOUBLE: case eVMT_LONG: return kClassLong;
    case eVMT_FLOAT: case eVMT_INT: case eVMT_BOOL: return kClassWord;
    case eVMT_STRING: return kClassText;
    case eVMT_VARIABLE: return kClassValue;
    default: return kClassNone;
  }
}
int32_t BytesOf(uint8_t cls) {
  switch (cls) {
    case kClassWord: return 4;
    case kClassLong: return 8;
    case kClassText: return int32_t(sizeof(char*));
    default: return 16;
  }
}
bool IsNumberType(uint8_t t) { return t == eVMT_DOUBLE || t == eVMT_INT || t == eVMT_LONG; }

// The class an arithmetic, logical or shift operation pushes, or kClassNone
// when its declared types always fail.
uint8_t ArithClass(uint8_t op, uint8_t right, uint8_t left) {
  if (ClassOf(right) == kClassNone || ClassOf(left) == kClassNone) return kClassNone;
  if (right == eVMT_VARIABLE || left == eVMT_VARIABLE) return kClassValue;
  if (right == eVMT_STRING || left == eVMT_STRING) {
    if (op == eVM_ADD && right == eVMT_STRING && left == eVMT_STRING) return kClassText;
    if (op == eVM_MUL && right == eVMT_STRING && (left == eVMT_DOUBLE || left == eVMT_INT)) return kClassText;
    return kClassNone;
  }
  if ((op == eVM_AND || op == eVM_OR || op == eVM_XOR) && right == eVMT_BOOL && left == eVMT_BOOL) return kClassWord;
  if (!IsNumberType(right) || !IsNumberType(left)) return kClassNone;
  return (right == eVMT_INT && left == eVMT_INT) ? kClassWord : kClassLong;
}

// Each item also keeps where it came from: the byte offset of the conversion
// to an integer that pushed it, kNoConv for any other producer, or, where
// paths with different producers join, a set of conversions (kFirstSet - k
// names set k of the unit's ConvSets).
constexpr int32_t kNoConv = -1;
constexpr int32_t kFirstSet = -2;
struct Item {
  uint8_t cls;
  int32_t from;
};
using TypeStack = std::vector<Item>;

// The sets of conversions that joined paths bring, each once.
struct ConvSets {
  std::vector<std::vector<int32_t>> sets;
  std::map<std::vector<int32_t>, int32_t> ids;

  std::vector<int32_t> Members(int32_t from) const {
    if (from == kNoConv) return {};
    if (from >= 0) return {from};
    return sets[size_t(kFirstSet - from)];
  }
  // The producers of either; a when a holds all of b's.
  int32_t Join(int32_t a, int32_t b) {
    if (a == b || b == kNoConv) return a;
    if (a == kNoConv) return b;
    std::vector<int32_t> all = Members(a);
    const size_t before = all.size();
    for (int32_t at : Members(b)) {
      auto it = std::lower_bound(all.begin(), all.end(), at);
      if (it == all.end() || *it != at) all.insert(it, at);
    }
    if (all.size() == before) return a;
    auto found = ids.find(all);
    if (found != ids.end()) return found->second;
    const int32_t id = kFirstSet - int32_t(sets.size());
    sets.push_back(all);
    ids.emplace(std::move(all), id);
    return id;
  }
};

// Pops one item of the class; false when the top holds another.
bool PopClass(TypeStack& stack, uint8_t cls) {
  if (stack.empty() || stack.back().cls != cls) return false;
  stack.pop_back();
  return true;
}
// Pops one item of the class taken as a quantity (an index, an instance):
// its producer joins *quantities.
bool PopQuantity(TypeStack& stack, uint8_t cls, std::vector<int32_t>* quantities) {
  if (stack.empty() || stack.back().cls != cls) return false;
  quantities->push_back(stack.back().from);
  stack.pop_back();
  return true;
}
void Push(TypeStack& stack, uint8_t cls, int32_t from = kNoConv) { stack.push_back(Item{cls, from}); }
// The number of top items that make exactly `bytes` bytes of numbers; -1
// when the bytes cut an item or reach a text, value or with frame.
int32_t NumberItems(const TypeStack& stack, int32_t bytes) {
  int32_t items = 0;
  for (size_t i = stack.size(); bytes > 0; --i, ++items) {
    if (i == 0) return -1;
    const uint8_t cls = stack[i - 1].cls;
    if (cls != kClassWord && cls != kClassLong) return -1;
    bytes -= BytesOf(cls);
  }
  return bytes == 0 ? items : -1;
}
// The number of top items that make exactly `bytes` bytes (any class but a
// with frame); -1 when the bytes cut an item.
int32_t WholeItems(const TypeStack& stack, int32_t bytes) {
  int32_t items = 0;
  for (size_t i = stack.size(); bytes > 0; --i, ++items) {
    if (i == 0 || stack[i - 1].cls == kClassWith) return -1;
    bytes -= BytesOf(stack[i - 1].cls);
  }
  return bytes == 0 ? items : -1;
}

// Applies the instruction at byte offset `at` to the stack. Returns null when
// the instruction may be followed, else the reason it is refused; *ends is
// set when nothing follows it (it always stops the unit). The producers of
// the items it takes as quantities (the index check's, a with's, a dup.i's
// (a repeat's count, a compound assignment's instance and index), a variable
// access's instance and index) join *quantities; any other use takes the
// bits of an integer.
const char* StackEffect(uint32_t word, uint32_t operand, int32_t at, TypeStack& stack, bool* ends,
                        std::vector<int32_t>* quantities) {
  const uint8_t op = VM_Opcode(word);
  const uint8_t t1 = VM_FirstType(word), t2 = VM_SecondType(word);
  constexpr const char* kUnbalanced = "unbalanced stack";
  *ends = false;
  switch (op) {
    case eVM_PUSH:
      switch (t1) {
        case eVMT_ERROR: Push(stack, kClassWord); return nullptr;
        case eVMT_DBGSTRING: Push(stack, kClassText); return nullptr;
        case eVMT_VARIABLE:
          if ((operand & kVarRefNoIndex) == 0 && !PopQuantity(stack, kClassWord, quantities)) return kUnbalanced;
          if ((operand & kVarRefImmediate) == 0 && !PopQuantity(stack, kClassWord, quantities)) return kUnbalanced;
          Push(stack, kClassValue);
          return nullptr;
        default:
          if (ClassOf(t1) == kClassNone) return "push of an unknown type";
          Push(stack, ClassOf(t1));
          return nullptr;
      }
    case eVM_POP: {
      if (t1 == eVMT_ERROR) {  // stack exchange: the items keep their producers
        const uint8_t cls = ClassOf(t2) == kClassNone ? uint8_t(kClassWord) : ClassOf(t2);
        const int32_t below = int32_t(int8_t(word & 0xFF)) * 4;
        const int32_t move = int32_t(int8_t((word >> 8) & 0xFF)) * 4;
        if (below < 0 || move < 0) return "stack exchange out of its items";
        if (stack.empty() || stack.back().cls != cls) return kUnbalanced;
        const Item top = stack.back();
        stack.pop_back();
        const int32_t items = WholeItems(stack, below);
        if (items < 0) return kUnbalanced;
        stack.insert(stack.end() - items, top);
        const int32_t dropped = WholeItems(stack, move);
        if (dropped < 0) return kUnbalanced;
        stack.resize(stack.size() - size_t(dropped));
        return nullptr;
      }
      if (t1 != eVMT_VARIABLE && t1 != eVMT_INT) {
        *ends = true;  // "Instruction malformed"
        return nullptr;
      }
      const uint8_t cls = ClassOf(t2);
      if (cls == kClassNone || t2 == eVMT_FLOAT) {
        *ends = true;  // "Pop :: Execution Engine"
        return nullptr;
      }
      if (t1 == eVMT_INT && !PopClass(stack, cls)) return kUnbalanced;
      if ((operand & kVarRefNoIndex) == 0 && !PopQuantity(stack, kClassWord, quantities)) return kUnbalanced;
      if ((operand & kVarRefImmediate) == 0 && !PopQuantity(stack, kClassWord, quantities)) return kUnbalanced;
      if (t1 == eVMT_VARIABLE && !PopClass(stack, cls)) return kUnbalanced;
      return nullptr;
    }
    case eVM_DUP: {
      const int32_t count = int32_t(VM_Immediate(word)) + 1;
      if (count < 1) return nullptr;
      const uint8_t cls = ClassOf(t1);
      if (cls == kClassWord || cls == kClassLong) {
        const int32_t items = NumberItems(stack, count * BytesOf(cls));
        if (items < 0) return kUnbalanced;
        if (t1 == eVMT_INT)
          for (auto it = stack.end() - items; it != stack.end(); ++it) quantities->push_back(it->from);
        stack.insert(stack.end(), stack.end() - items, stack.end());
      } else if (cls == kClassText || cls == kClassValue) {
        if (stack.empty() || stack.back().cls != cls) return kUnbalanced;
        stack.insert(stack.end(), size_t(count), Item{cls, kNoConv});
      }
      return nullptr;
    }
    case eVM_CONV: {
      const uint8_t from = ClassOf(t1), to = ClassOf(t2);
      if (from == kClassNone || to == kClassNone) {
        *ends = true;  // "DoConv :: Execution Error"
        return nullptr;
      }
      if (!PopClass(stack, from)) return kUnbalanced;
      Push(stack, to, t2 == eVMT_INT ? at : kNoConv);
      return nullptr;
    }
    case eVM_MUL: case eVM_DIV: case eVM_REM: case eVM_MOD: case eVM_ADD: case eVM_SUB:
    case eVM_AND: case eVM_OR: case eVM_XOR: case eVM_SHL: case eVM_SHR: {
      const uint8_t result = ArithClass(op, t1, t2);
      if (result == kClassNone) {
        *ends = true;  // the handler's execution error
        return nullptr;
      }
      if (!PopClass(stack, ClassOf(t1)) || !PopClass(stack, ClassOf(t2))) return kUnbalanced;
      Push(stack, result);
      return nullptr;
    }
    case eVM_NEG:
    case eVM_NOT:
      if (ClassOf(t1) == kClassNone) return nullptr;
      if (stack.empty() || stack.back().cls != ClassOf(t1)) return kUnbalanced;
      stack.back().from = kNoConv;  // a new number in its place
      return nullptr;
    case eVM_SLT: case eVM_SLE: case eVM_SEQ: case eVM_SNE: case eVM_SGE: case eVM_SGT:
      if (ClassOf(t1) == kClassNone || ClassOf(t2) == kClassNone) {
        *ends = true;  // "DoSet :: Invalid comparison type"
        return nullptr;
      }
      if (!PopClass(stack, ClassOf(t1)) || !PopClass(stack, ClassOf(t2))) return kUnbalanced;
      Push(stack, kClassWord);
      return nullptr;
    case eVM_BT:
    case eVM_BF:
      return PopClass(stack, kClassWord) ? nullptr : kUnbalanced;
    case eVM_CALL: {
      if (t1 != eVMT_INT) {
        *ends = true;  // "DoCall :: Execution Engine type error"
        return nullptr;
      }
      for (int32_t k = VM_Immediate(word); k > 0; --k)
        if (!PopClass(stack, kClassValue)) return kUnbalanced;
      Push(stack, kClassValue);
      return nullptr;
    }
    case eVM_PUSHENV:
      if (!PopQuantity(stack, kClassWord, quantities)) return kUnbalanced;
      Push(stack, kClassWith);
      return nullptr;
    case eVM_POPENV:
      return (!stack.empty() && stack.back().cls == kClassWith) ? nullptr : kUnbalanced;
    case eVM_RET:
      *ends = true;
      if (t1 <= eVMT_STRING && !PopClass(stack, ClassOf(t1))) return kUnbalanced;
      return nullptr;
    case eVM_EXIT:
      *ends = true;
      return nullptr;
    case eVM_POPZ: {
      const uint8_t cls = ClassOf(t1);
      if (cls != kClassNone && !PopClass(stack, cls)) return kUnbalanced;
      return nullptr;
    }
    case eVM_BREAK:
      if ((word & 0xFFFF) == kVMBreakArrayCheck) {
        if (stack.empty() || stack.back().cls != kClassWord) return kUnbalanced;
        quantities->push_back(stack.back().from);
      }
      return nullptr;
    default:
      return nullptr;  // b: no stack change
  }
}

// What one path leaves on the stack where it ends.
VMCodeEnd EndOf(const TypeStack& stack) {
  if (stack.empty()) return kVMEndPlain;
  if (stack.size() > 1 || stack[0].cls == kClassWith) return kVMEndHeld;
  return stack[0].cls == kClassText ? kVMEndText : kVMEndPlain;
}

// A push.s operand names a text of the game file's string table or, with the
// compiled-string bit, one that the compiler added for code compiled at run
// time.
bool IsKnownString(uint32_t operand) {
  if ((operand & kCodeStringCompiled) != 0) return Code_String_Text(operand) != nullptr;
  return operand < g_GameFile.stringCount;
}

bool IsKnownVariable(uint32_t ref) {
  const int32_t id = int32_t(ref & kVarRefIdMask);
  return id < Builtin_Variable_Table.count || id >= kFirstUserVariable;
}

}  // namespace

namespace {

// The whole check; with checkNames false the operands that name strings,
// variables and callables are taken as they stand (the packer's units, whose
// names the game file's chunks resolve only when it is loaded).
int Verify(const uint8_t* code, int32_t size, int32_t* badOffset, const char** reason, VMCodeEnd* codeEnd,
           uint8_t* quantityConvs, bool checkNames) {
  auto fail = [&](int32_t at, const char* why) {
    if (badOffset != nullptr) *badOffset = at;
    if (reason != nullptr) *reason = why;
    return 0;
  };
  if (size < 0 || (size > 0 && code == nullptr)) return fail(0, "no code");
  if (size % 4 != 0) return fail(size & ~3, "an instruction runs past the end");

  // Pass 1: walk the instructions, marking where each begins.
  std::vector<uint8_t> starts(size_t(size / 4) + 1, 0);
  int32_t pos = 0;
  while (pos < size) {
    const uint32_t word = VM_Breakpoint_WordAt(code + pos);
    const uint8_t op = VM_Opcode(word);
    if (!IsKnownOpcode(op)) return fail(pos, "unknown opcode");
    int32_t length = 4;
    if (VM_HasOperand(op)) length += g_VMOperandSizes[VM_FirstType(word)];
    if (size - pos < length) return fail(pos, "an instruction runs past the end");
    starts[size_t(pos / 4)] = 1;
    pos += length;
  }
  starts[size_t(size / 4)] = 1;  // the end: a branch there ends the unit

  // Pass 2: the operands and targets of every instruction.
  for (pos = 0; pos < size;) {
    const uint32_t word = VM_Breakpoint_WordAt(code + pos);
    const uint8_t op = VM_Opcode(word);
    const uint8_t type = VM_FirstType(word);
    const uint8_t* const operand = code + pos + 4;
    if (VM_IsBranch(op) && !(op == eVM_POPENV && VM_TypeByte(word) == kVMPopEnvUnwindType)) {
      const int64_t target = int64_t(pos) + int64_t(VM_BranchOffset(word)) * 4;
      if (target < 0 || target > size || !starts[size_t(target / 4)]) return fail(pos, "bad branch target");
    } else if (!checkNames) {
      // the names are the loader's to resolve
    } else if (op == eVM_PUSH) {
      if (type == eVMT_STRING && !IsKnownString(VM_Load<uint32_t>(operand))) return fail(pos, "bad string index");
      if (type == eVMT_VARIABLE && !IsKnownVariable(VM_Load<uint32_t>(operand)))
        return fail(pos, "bad variable id");
    } else if (op == eVM_POP) {
      if ((type == eVMT_VARIABLE || type == eVMT_INT) && !IsKnownVariable(VM_Load<uint32_t>(operand)))
        return fail(pos, "bad variable id");
    } else if (op == eVM_CALL && type == eVMT_INT) {
      const int32_t argc = VM_Immediate(word);
      if (argc < 0 || argc > kVMMaxArguments) return fail(pos, "bad argument count");
      const int32_t id = VM_Load<int32_t>(operand);
      const bool builtin = id >= 0 && id < g_Builtins.count;
      if (!builtin && id < kCallableScriptBase) return fail(pos, "bad function id");
      // A builtin of a fixed count reads exactly that many arguments.
      if (builtin && g_Builtins.pFunctions[id].argCount >= 0 && argc != g_Builtins.pFunctions[id].argCount)
        return fail(pos, "wrong argument count for the builtin");
    }
    pos += 4 + (VM_HasOperand(op) ? g_VMOperandSizes[type] : 0);
  }

  // Pass 3: the classes on the stack along every path.
  if (codeEnd != nullptr) *codeEnd = kVMEndPlain;
  if (size == 0) return 1;
  // The ends met so far: a text is kept only where every path runs off the
  // end of the code with it alone.
  bool endText = false, endOther = false, held = false;
  auto ended = [&](const TypeStack& stack, bool atCodeEnd) {
    const VMCodeEnd end = EndOf(stack);
    if (end == kVMEndHeld || (end == kVMEndText && !atCodeEnd)) held = true;
    if (atCodeEnd) (end == kVMEndText ? endText : endOther) = true;
  };
  std::vector<TypeStack> states(size_t(size / 4));
  std::vector<uint8_t> seen(size_t(size / 4), 0);
  std::vector<int32_t> work{0};
  seen[0] = 1;
  ConvSets sets;
  std::vector<int32_t> quantities;
  // A path reaching an instruction brings its stack; a second path must bring
  // the same classes, and its items' producers join those met before (the
  // instruction is followed again when that adds one).
  auto reach = [&](int32_t target, const TypeStack& stack) -> bool {
    if (target >= size) {
      ended(stack, true);
      return true;
    }
    const size_t at = size_t(target / 4);
    if (!seen[at]) {
      seen[at] = 1;
      states[at] = stack;
      work.push_back(target);
      return true;
    }
    TypeStack& known = states[at];
    if (known.size() != stack.size()) return false;
    bool grew = false;
    for (size_t i = 0; i < stack.size(); ++i) {
      if (known[i].cls != stack[i].cls) return false;
      const int32_t from = sets.Join(known[i].from, stack[i].from);
      grew |= from != known[i].from;
      known[i].from = from;
    }
    if (grew) work.push_back(target);
    return true;
  };
  while (!work.empty()) {
    const int32_t at = work.back();
    work.pop_back();
    TypeStack stack = states[size_t(at / 4)];
    const uint32_t word = VM_Breakpoint_WordAt(code + at);
    const uint8_t op = VM_Opcode(word);
    const uint32_t operand = VM_HasOperand(op) && g_VMOperandSizes[VM_FirstType(word)] >= 4
                                 ? VM_Load<uint32_t>(code + at + 4) : 0;
    const int32_t next = at + 4 + (VM_HasOperand(op) ? g_VMOperandSizes[VM_FirstType(word)] : 0);
    bool ends = false;
    quantities.clear();
    const char* why = StackEffect(word, operand, at, stack, &ends, &quantities);
    if (why != nullptr) return fail(at, why);
    if (quantityConvs != nullptr) {
      for (int32_t from : quantities)
        for (int32_t conv : sets.Members(from)) quantityConvs[conv / 4] = 1;
    }
    if (op == eVM_POPENV) {
      // Back to the body with the frame, or on with the frame gone.
      const bool unwind = VM_TypeByte(word) == kVMPopEnvUnwindType;
      if (!unwind && !reach(at + VM_BranchOffset(word) * 4, stack)) return fail(at, "unbalanced stack");
      stack.pop_back();
      if (!reach(next, stack)) return fail(at, "unbalanced stack");
      continue;
    }
    if (stack.size() > kMaxStackItems) return fail(at, "the stack grows without bound");
    if (op == eVM_EXIT) ended(stack, false);
    if (op == eVM_RET) {
      // The outermost code's return leaves its item on top as a value.
      if (VM_FirstType(word) <= eVMT_STRING) Push(stack, kClassValue);
      ended(stack, false);
    }
    if (ends) continue;
    if (VM_IsBranch(op)) {
      if (!reach(at + VM_BranchOffset(word) * 4, stack)) return fail(at, "unbalanced stack");
      if (op == eVM_B) continue;
    }
    if (!reach(next, stack)) return fail(at, "unbalanced stack");
  }
  if (codeEnd != nullptr) *codeEnd = held || (endText && endOther) ? kVMEndHeld : endText ? kVMEndText : kVMEndPlain;
  return 1;
}

}  // namespace

int VM_VerifyCode(const uint8_t* code, int32_t size, int32_t* badOffset, const char** reason, VMCodeEnd* codeEnd,
                  uint8_t* quantityConvs) {
  return Verify(code, size, badOffset, reason, codeEnd, quantityConvs, true);
}

int VM_VerifyGenerated(const uint8_t* code, int32_t size, int32_t* badOffset, const char** reason) {
  return Verify(code, size, badOffset, reason, nullptr, nullptr, false);
}
