#include "Files/Code/Code_Fold.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/RealToInt.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorWords.h"
#include "Files/Code/Code_Lex.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Parse.h"
#include "Files/Code/Code_TextAppend.h"
#include "Files/Code/VM_DispatchInternal.h"
#include "Files/Support/Support_String.h"
#include "Memory/MemoryManager.h"

namespace {

// The ids declared by "var" statements met so far in the running fold.
std::vector<int32_t> g_LocalNames;

bool IsReal(const RValue* v) { return v->kind == VALUE_REAL; }
bool IsString(const RValue* v) { return v->kind == VALUE_STRING; }
const char* TextOf(const RValue* v) { return v->pString != nullptr ? v->pString : ""; }

void SetResult(RValue* left, double value) {
  RValue_Free(left);
  RValue_SetReal(left, value);
}

// Hands a new text block to the value as its string.
void SetOwnedString(RValue* v, char* text) {
  RValue_Free(v);
  v->pString = text;
  v->kind = VALUE_STRING;
}

int Fail(CCode* code, int32_t position, const char* message) {
  Code_CompileError(code, position, message);
  return 0;
}

// A join or repetition of texts whose result no string value can hold
// (longer than kStringMaxLength): the kinds are right, the length is not.
constexpr const char* kTextTooLong = "The text would be longer than 2147483646 characters.";
static_assert(kStringMaxLength == 2147483646, "the message names the limit");

// A refused pair of kinds: the message, and on the line after it the
// operator and the kinds it met in words.
int FailKinds(CCode* code, int32_t position, const char* message, int32_t op, const RValue* left,
              const RValue* right) {
  char words[128];
  Code_KindsWords(Code_TokenSymbol(op), Code_ValueKindWord(left), Code_ValueKindWord(right), words, sizeof words);
  char text[256];
  std::snprintf(text, sizeof text, "%s\n%s", message, words);
  return Fail(code, position, text);
}

int Compare(CCode* code, int32_t position, int32_t op, RValue* left, const RValue* right) {
  if (left->kind != right->kind) return FailKinds(code, position, "Cannot compare arguments.", op, left, right);
  double d;
  if (IsString(left)) {
    d = std::strcmp(TextOf(left), TextOf(right));
  } else {
    d = left->val - right->val;
  }
  bool result = false;
  switch (op) {
    case eTOKEN_LESS: result = d < 0; break;
    case eTOKEN_LESSEQUAL: result = d <= 0; break;
    case eTOKEN_GREATER: result = d > 0; break;
    case eTOKEN_GREATEREQUAL: result = d >= 0; break;
    case eTOKEN_NOTEQUAL: result = d != 0; break;
    default: result = d == 0; break;  // "==" and "=" in an expression
  }
  SetResult(left, result ? 1.0 : 0.0);
  return 1;
}

// The rest of left / right: left - right * q with q the quotient truncated
// toward zero. Quotients beyond the 32-bit range use the exact fmod rather than
// a clipped quotient.
double Modulo(double left, double right) {
  const double q = std::trunc(left / right);
  if (q >= -2147483648.0 && q <= 2147483647.0) return left - right * double(Real_QuantityToInt32(q));
  return std::fmod(left, right);
}

void FoldNode(CCode* code, ParseNode* node);

void MakeConstant(ParseNode* node, const RValue* value) {
  for (int32_t k = 0; k < node->childCount; ++k) ParseNode_Free(&node->pChildren[k], false);
  MemoryManager::Free(node->pChildren);
  node->pChildren = nullptr;
  node->childCount = 0;
  RValue_Free(&node->value);
  RValue_Copy(&node->value, value);
  node->kind = eNODE_CONSTANT;
}

bool IsComparison(int32_t op) {
  switch (op) {
    case eTOKEN_ASSIGN:
    case eTOKEN_EQUAL:
    case eTOKEN_NOTEQUAL:
    case eTOKEN_LESS:
    case eTOKEN_LESSEQUAL:
    case eTOKEN_GREATER:
    case eTOKEN_GREATEREQUAL: return true;
    default: return false;
  }
}

bool IsRealOf(const ParseNode* node, double value) { return IsReal(&node->value) && node->value.val == value; }
// A real that the operators' rounding and the machine's truncation take to
// different integers.
bool IsFraction(const ParseNode* node) {
  return IsReal(&node->value) && node->value.val != std::trunc(node->value.val);
}

// An operation on constants in code for the virtual machine is folded only
// where the fold gives what the machine gives for the same operation of
// variables; the rest is left for the run:
// - a comparison of two reals: the machine compares within the comparison
//   epsilon, which game code may change while it runs (math_set_epsilon);
// - a logical operation on 0.5: the machine takes a real as true above 0.5,
//   the operators from 0.5 on;
// - a bitwise operation on a fraction: the machine truncates it, the
//   operators round it (a fraction of repetitions of a string is folded
//   truncated, see FoldNode);
// - mod of two reals: the machine's remainder is exact (fmod), the
//   operators' is left - right * quotient, which may differ in the last
//   bits;
// - a division by a real so small the machine reports it as a division by
//   zero.
// A divisor of 0 itself stays the compile error.
// The tree interpreter runs the operators themselves, and folds them all.
bool LeftToTheMachine(const ParseNode* node) {
  if (!g_Code.useVM) return false;
  const ParseNode* const left = &node->pChildren[0];
  if (node->kind == eNODE_UNARY) {
    if (node->id == eTOKEN_NOT) return IsRealOf(left, 0.5);
    return node->id == eTOKEN_BITNEGATE && IsFraction(left);
  }
  const ParseNode* const right = &node->pChildren[1];
  switch (node->id) {
    case eTOKEN_AND:
    case eTOKEN_OR:
    case eTOKEN_XOR: return IsRealOf(left, 0.5) || IsRealOf(right, 0.5);
    case eTOKEN_BITOR:
    case eTOKEN_BITAND:
    case eTOKEN_BITXOR:
    case eTOKEN_SHIFTLEFT:
    case eTOKEN_SHIFTRIGHT: return IsFraction(left) || IsFraction(right);
    case eTOKEN_MOD: return IsReal(&left->value) && IsReal(&right->value) && right->value.val != 0;
    case eTOKEN_DIVIDE:
      return IsReal(&left->value) && IsReal(&right->value) && right->value.val != 0 &&
             std::fabs(right->value.val) < kVMDivideEpsilon;
    default: return IsComparison(node->id) && IsReal(&left->value) && IsReal(&right->value);
  }
}

bool IsLocalName(int32_t id) {
  for (int32_t local : g_LocalNames) {
    if (local == id) return true;
  }
  return false;
}

void FoldNode(CCode* code, ParseNode* node) {
  for (int32_t k = 0; k < node->childCount; ++k) {
    FoldNode(code, &node->pChildren[k]);
    if (g_ErrorState.codeError) return;
  }
  switch (node->kind) {
    case eNODE_VAR:
      for (int32_t k = 0; k < node->childCount; ++k) g_LocalNames.push_back(node->pChildren[k].id);
      break;
    case eNODE_VARIABLE: {
      if (node->childCount < 1) break;
      ParseNode* target = &node->pChildren[0];
      if (target->kind != eNODE_CONSTANT) break;
      if (IsReal(&target->value) && target->value.val == double(kNodeTargetNone) && IsLocalName(node->id))
        RValue_SetReal(&target->value, double(eVMI_LOCAL));
      if (node->childCount == 1) {
        if (!IsReal(&target->value)) {
          Code_CompileError(code, target->position, "Left hand side must be a real value.");
          return;
        }
        node->kind = eNODE_VARIABLE_CONST_TARGET;
        node->target = Real_QuantityRoundToInt32(target->value.val);
      }
      break;
    }
    case eNODE_UNARY:
      if (node->childCount == 1 && node->pChildren[0].kind == eNODE_CONSTANT && !LeftToTheMachine(node)) {
        RValue value{};
        RValue_Copy(&value, &node->pChildren[0].value);
        if (Code_Operator_Unary(code, node->position, node->id, &value)) MakeConstant(node, &value);
        RValue_Free(&value);
      }
      break;
    case eNODE_BINARY:
      if (node->childCount == 2 && node->pChildren[0].kind == eNODE_CONSTANT &&
          node->pChildren[1].kind == eNODE_CONSTANT && !LeftToTheMachine(node)) {
        RValue left{};
        RValue_Copy(&left, &node->pChildren[0].value);
        // The machine truncates a count of repetitions, the operator rounds
        // it: for the machine the count is folded truncated.
        if (g_Code.useVM && node->id == eTOKEN_TIMES && IsReal(&left) && IsString(&node->pChildren[1].value))
          left.val = std::trunc(left.val);
        if (Code_Operator_Binary(code, node->pChildren[1].position, node->id, &left, &node->pChildren[1].value))
          MakeConstant(node, &left);
        RValue_Free(&left);
      }
      break;
    case eNODE_CASE:
      if (node->childCount >= 1 && node->pChildren[0].kind == eNODE_CONSTANT) node->kind = eNODE_CONSTANT_CASE;
      break;
    default:
      break;
  }
}

}  // namespace

int Code_Operator_Binary(CCode* code, int32_t position, int32_t op, RValue* left, const RValue* right) {
  if (IsComparison(op)) return Compare(code, position, op, left, right);
  const bool reals = IsReal(left) && IsReal(right);
  switch (op) {
    case eTOKEN_AND:
      if (!reals) return FailKinds(code, position, "Wrong type of arguments for &&.", op, left, right);
      SetResult(left, left->val >= 0.5 && right->val >= 0.5 ? 1.0 : 0.0);
      return 1;
    case eTOKEN_OR:
      if (!reals) return FailKinds(code, position, "Wrong type of arguments for ||.", op, left, right);
      SetResult(left, left->val >= 0.5 || right->val >= 0.5 ? 1.0 : 0.0);
      return 1;
    case eTOKEN_XOR:
      if (!reals) return FailKinds(code, position, "Wrong type of arguments for ^^.", op, left, right);
      SetResult(left, (left->val >= 0.5) != (right->val >= 0.5) ? 1.0 : 0.0);
      return 1;

    case eTOKEN_PLUS:
      if (reals) {
        left->val += right->val;
        return 1;
      }
      if (IsString(left) && IsString(right)) {
        char* const text = JoinTexts(TextOf(left), TextOf(right));
        if (text == nullptr) return Fail(code, position, kTextTooLong);
        SetOwnedString(left, text);
        return 1;
      }
      return FailKinds(code, position, "Wrong type of arguments to +.", op, left, right);
    case eTOKEN_MINUS:
      if (!reals) return FailKinds(code, position, "Wrong type of arguments to -.", op, left, right);
      left->val -= right->val;
      return 1;
    case eTOKEN_TIMES:
      if (reals) {
        left->val *= right->val;
        return 1;
      }
      if (IsReal(left) && IsString(right)) {
        char* text = String_Repeat(TextOf(right), Real_QuantityRoundToInt32(left->val));
        if (text == nullptr) return Fail(code, position, kTextTooLong);
        SetOwnedString(left, text);
        return 1;
      }
      return FailKinds(code, position, "Wrong type of arguments to *.", op, left, right);
    case eTOKEN_DIVIDE:
      if (!reals) return FailKinds(code, position, "Wrong type of arguments to /.", op, left, right);
      if (right->val == 0) return Fail(code, position, "Division by 0.");
      left->val /= right->val;
      return 1;
    case eTOKEN_DIV: {
      if (!reals) return FailKinds(code, position, "Wrong type of arguments to div.", op, left, right);
      // Both truncated to 64-bit integers, as the virtual machine divides
      // reals, so every form gives the same quotient; the divisor is checked
      // after truncation: 7 div 0.5 divides by 0.
      const int64_t b = Real_ToInt64(right->val);
      if (b == 0) return Fail(code, position, "Division by 0.");
      left->val = double(Quot64(Real_ToInt64(left->val), b));
      return 1;
    }
    case eTOKEN_MOD:
      if (!reals) return FailKinds(code, position, "Wrong type of arguments to mod.", op, left, right);
      if (right->val == 0) return Fail(code, position, "Modulo by 0.");
      left->val = Modulo(left->val, right->val);
      return 1;

    case eTOKEN_BITOR:
    case eTOKEN_BITAND:
    case eTOKEN_BITXOR: {
      if (!reals) {
        return FailKinds(code, position,
                         op == eTOKEN_BITOR    ? "Wrong type of arguments for |."
                         : op == eTOKEN_BITAND ? "Wrong type of arguments for &."
                                               : "Wrong type of arguments for ^.",
                         op, left, right);
      }
      const int32_t a = Real_BitsRoundToInt32(left->val);
      const int32_t b = Real_BitsRoundToInt32(right->val);
      left->val = double(op == eTOKEN_BITOR ? (a | b) : op == eTOKEN_BITAND ? (a & b) : (a ^ b));
      return 1;
    }
    case eTOKEN_SHIFTLEFT: {
      if (!reals) return FailKinds(code, position, "Wrong type of arguments for <<.", op, left, right);
      const int32_t a = Real_BitsRoundToInt32(left->val);
      const uint32_t count = uint32_t(Real_BitsRoundToInt32(right->val)) & 0xFFu;
      left->val = count < 32 ? double(int32_t(uint32_t(a) << count)) : 0.0;
      return 1;
    }
    case eTOKEN_SHIFTRIGHT: {
      if (!reals) return FailKinds(code, position, "Wrong type of arguments for >>.", op, left, right);
      const int32_t a = Real_BitsRoundToInt32(left->val);
      const uint32_t count = uint32_t(Real_BitsRoundToInt32(right->val)) & 0xFFu;
      left->val = double(a >> (count < 32 ? count : 31));
      return 1;
    }
    default:
      return Fail(code, position, "Internal error: unknown binary operator.");
  }
}

int Code_Operator_Unary(CCode* code, int32_t position, int32_t op, RValue* value) {
  if (!IsReal(value)) return Fail(code, position, "Wrong type of arguments to unary operator.");
  switch (op) {
    case eTOKEN_NOT:
      value->val = value->val >= 0.5 ? 0.0 : 1.0;
      return 1;
    case eTOKEN_PLUS:
      return 1;
    case eTOKEN_MINUS:
      value->val = -value->val;
      return 1;
    case eTOKEN_BITNEGATE:
      value->val = double(~Real_BitsRoundToInt32(value->val));
      return 1;
    default:
      return Fail(code, position, "Internal error: unknown unary operator.");
  }
}

int Code_Phase4_Fold(CCode* code, ParseNode* root) {
  g_ErrorState.codeError = 0;
  g_LocalNames.clear();
  if (root != nullptr) FoldNode(code, root);
  return g_ErrorState.codeError ? 0 : 1;
}
