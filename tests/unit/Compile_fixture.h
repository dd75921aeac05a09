// Shared set-up of the compiler tests: the compiler installed, the builtin
// variables and constants registered, a few builtins to call, and readable
// forms of parse trees and bytecode for the assertions.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorWords.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_Lex.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Parse.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Register.h"
#include "Memory/MemoryManager.h"

namespace compile_fixture {

// Stands in as the routine where only a builtin's name and argument count matter; it ignores its
// arguments and gives a real 0.
inline void NoRoutine(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 0); }

// Once per test program: the compiler, the builtin variables (x, y, ...), the
// builtin constants and the builtins "f0" (no argument), "f2" (two) and
// "fany" (any number).
inline void SetUpWorld() {
  // Each test suite may call this from its own set-up. The flag makes a second call return at
  // once, so the shared tables are filled a single time in a program.
  static bool done = false;
  if (done) return;
  done = true;
  Code_Compile_Install();
  Variable_InitBuiltins();
  Code_Constant_Init();
  static const BuiltinRecord kRows[] = {
      {"f0", NoRoutine, 0},
      {"f2", NoRoutine, 2},
      {"fany", NoRoutine, -1},
  };
  Code_Function_AddTable(kRows);
}

// A code object over its own copy of the text.
struct TextCode {
  // The text is a member, declared before the code object, so the pointer handed to InitFromText
  // stays valid until the code object has been destroyed.
  std::string text;
  CCode code;
  explicit TextCode(const std::string& t, bool expression = false) : text(t) {
    code.InitFromText(text.c_str(), expression ? 1 : 0);
  }
};

inline std::string LastError() {
  return g_ErrorState.pLastCodeError != nullptr ? g_ErrorState.pLastCodeError : "";
}
// The message part of the last compile error (after "at position N: " or
// " position N: ").
inline std::string LastMessage() {
  // The search runs from the end because the error also quotes the source line, which could
  // contain the same word. The first colon after the position ends the prefix, so later colons
  // stay: "at position 3: Unknown function or script: foo" gives "Unknown function or script:
  // foo".
  const std::string error = LastError();
  const size_t at = error.rfind("position ");
  if (at == std::string::npos) return error;
  const size_t colon = error.find(": ", at);
  return colon == std::string::npos ? error : error.substr(colon + 2);
}

inline std::string Number(double v) {
  char buffer[64];
  // Seventeen significant digits tell any two doubles apart, while whole numbers stay short: 100
  // prints as "100".
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

inline const char* OperatorText(int32_t op) { return Code_TokenSymbol(op); }

inline std::string CallableName(int32_t id) {
  const BuiltinFunction* f = Code_Function_Get(id);
  if (f != nullptr) return f->name;
  return "callable" + std::to_string(id);
}

// A parse tree as an S-expression: constants as values, a variable without a
// written target by its name, NAME@T for a variable with a constant target.
inline std::string Dump(const ParseNode& n) {
  // Leaves and kinds with a form of their own return from inside the switch. The other kinds only
  // write their opening there and break, and the shared tail appends all children and the closing
  // bracket.
  std::string s;
  auto children = [&](int from) {
    for (int k = from; k < n.childCount; ++k) s += " " + Dump(n.pChildren[k]);
  };
  switch (n.kind) {
    case eNODE_EMPTY_PROGRAM: return "empty";
    case eNODE_NOP: return "nop";
    case eNODE_CONSTANT:
      if (n.value.kind == VALUE_STRING) return "\"" + std::string(n.value.pString ? n.value.pString : "") + "\"";
      return Number(n.value.val);
    case eNODE_FUNCTION:
      s = "(" + CallableName(n.id);
      children(0);
      return s + ")";
    case eNODE_VARIABLE: {
      const std::string name = Code_Variable_GetName(n.id);
      // The first child of a variable is its target. It is left out when it is the constant that
      // means no target was written and nothing else follows; otherwise it comes after the @ and
      // the remaining children after that.
      if (n.childCount == 1 && n.pChildren[0].kind == eNODE_CONSTANT && n.pChildren[0].value.kind == VALUE_REAL &&
          n.pChildren[0].value.val == kNodeTargetNone)
        return name;
      s = "(" + name + "@";
      s += n.childCount > 0 ? Dump(n.pChildren[0]) : "?";
      children(1);
      return s + ")";
    }
    case eNODE_VARIABLE_CONST_TARGET:
      // Here the target is held in the node itself and not in a child.
      return std::string(Code_Variable_GetName(n.id)) + "@" + std::to_string(n.target);
    case eNODE_IF: s = "(if"; break;
    case eNODE_WHILE: s = "(while"; break;
    case eNODE_DO: s = "(do"; break;
    case eNODE_FOR: s = "(for"; break;
    case eNODE_REPEAT: s = "(repeat"; break;
    case eNODE_EXIT: return "exit";
    case eNODE_BREAK: return "break";
    case eNODE_CONTINUE: return "continue";
    case eNODE_WITH: s = "(with"; break;
    case eNODE_RETURN: s = "(return"; break;
    case eNODE_SWITCH: s = "(switch"; break;
    case eNODE_CASE: s = "(case"; break;
    case eNODE_CONSTANT_CASE: s = "(case!"; break;
    case eNODE_DEFAULT: return "default";
    case eNODE_VAR:
    case eNODE_GLOBALVAR:
      s = n.kind == eNODE_VAR ? "(var" : "(globalvar";
      // The children of a declaration are printed by name alone, without going through Dump, so no
      // target shows up in the list.
      for (int k = 0; k < n.childCount; ++k) s += std::string(" ") + Code_Variable_GetName(n.pChildren[k].id);
      return s + ")";
    case eNODE_ASSIGN: s = std::string("(") + OperatorText(n.id); break;
    case eNODE_BLOCK:
      s = "{";
      for (int k = 0; k < n.childCount; ++k) s += (k ? " " : "") + Dump(n.pChildren[k]);
      return s + "}";
    case eNODE_UNARY:
      // Minus and plus have the same symbol as their binary forms, so they get words: "(neg a)"
      // cannot be mistaken for a subtraction.
      s = std::string("(") + (n.id == eTOKEN_MINUS ? "neg" : n.id == eTOKEN_PLUS ? "pos" : OperatorText(n.id));
      break;
    case eNODE_BINARY: s = std::string("(") + OperatorText(n.id); break;
    default: s = "(kind" + std::to_string(n.kind); break;
  }
  children(0);
  return s + ")";
}

inline std::string InstanceName(int32_t instance) {
  static const char* const names[] = {"self", "other", "all", "noone", "global", "globalvar", "local", "localvar"};
  // Maps -1 to index 0 and -8 to index 7, so -5 is "global" and -7 is "local". Other numbers, such
  // as object indices, are printed as they are.
  if (instance <= -1 && instance >= -8) return names[-instance - 1];
  return std::to_string(instance);
}

// Bytecode in the assembler's notation, one instruction per entry.
inline std::vector<std::string> Disasm(const uint8_t* code, int32_t size) {
  std::vector<std::string> out;
  int32_t pos = 0;
  // Each round reads one instruction word and then steps over exactly the operand bytes that
  // belong to it. A wrong operand size here would make every following line nonsense, so a new
  // instruction form needs its own step of pos.
  while (pos + 4 <= size) {
    const uint32_t word = VM_ReadWord(code + pos);
    const uint8_t op = VM_Opcode(word);
    const int first = VM_FirstType(word);
    const int second = VM_SecondType(word);
    std::string s = VM_OpcodeName(op);
    pos += 4;
    // Compared as a whole word and before the branch test, so that this form is never printed as a
    // jump with an offset.
    if (word == kVMPopEnvUnwind) {
      out.push_back("popenv.unwind");
      continue;
    }
    if (VM_IsBranch(op)) {
      const int32_t offset = VM_BranchOffset(word);
      // A backward offset brings its own minus sign; only the plus has to be added.
      out.push_back(s + (offset >= 0 ? " +" : " ") + std::to_string(offset));
      continue;
    }
    // Neg and not are excluded because they work on one value, so the second type would say
    // nothing about them. Pop names both the type it stores as and the type it takes from the
    // stack, as in "pop.v.i".
    if ((VM_IsTwoType(op) && op != eVM_NEG && op != eVM_NOT) || op == eVM_POP) {
      s += std::string(VM_TypeSuffix(first)) + VM_TypeSuffix(second);
    } else {
      s += VM_TypeSuffix(first);
    }
    const int16_t imm = VM_Immediate(word);
    if (op == eVM_PUSH || op == eVM_POP) {
      // Small integers sit in the low 16 bits of the instruction itself, so no operand follows and
      // pos stays where it is.
      if (op == eVM_PUSH && first == eVMT_ERROR) {
        out.push_back(s + " " + std::to_string(imm));
        continue;
      }
      // A variable access is followed by a reference word that holds the variable id and flags.
      // Without the immediate flag the instance comes from the stack at run time, printed as
      // "stack". The brackets show that an index is on the stack too.
      if (first == eVMT_VARIABLE || op == eVM_POP) {
        const uint32_t ref = VM_ReadWord(code + pos);
        pos += 4;
        std::string instance = "stack";
        if (ref & kVarRefImmediate) instance = InstanceName(VM_RefInstance(word, ref));
        out.push_back(s + " " + instance + "." + Code_Variable_GetName(int32_t(ref & kVarRefIdMask)) +
                      ((ref & kVarRefNoIndex) ? "" : "[]"));
        continue;
      }
      if (first == eVMT_DOUBLE) {
        double d;
        // Operands follow a four-byte word, so an eight-byte value may not be aligned for a direct
        // read; copying the bytes avoids that.
        std::memcpy(&d, code + pos, 8);
        pos += 8;
        out.push_back(s + " " + Number(d));
      } else if (first == eVMT_LONG) {
        int64_t l;
        std::memcpy(&l, code + pos, 8);
        pos += 8;
        out.push_back(s + " " + std::to_string(l));
      } else if (first == eVMT_STRING) {
        const uint32_t operand = VM_ReadWord(code + pos);
        pos += 4;
        // The operand is looked up in the string table of the running program, so the text appears
        // and not its number; a failed lookup prints "?".
        const char* text = Code_String_Text(operand);
        out.push_back(s + " \"" + (text ? text : "?") + "\"");
      } else {
        out.push_back(s + " " + std::to_string(int32_t(VM_ReadWord(code + pos))));
        pos += 4;
      }
      continue;
    }
    if (op == eVM_CALL) {
      const int32_t id = int32_t(VM_ReadWord(code + pos));
      pos += 4;
      // The immediate of a call is its argument count, so test_add with three arguments reads
      // "call.i test_add 3".
      out.push_back(s + " " + CallableName(id) + " " + std::to_string(imm));
      continue;
    }
    if (op == eVM_DUP && imm != 0) s += " " + std::to_string(imm);
    out.push_back(s);
  }
  return out;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& line : lines) s += (s.empty() ? "" : "; ") + line;
  return s;
}

}  // namespace compile_fixture
