// The bytecode assembler: one instruction per line, in the mnemonics and type
// suffixes the disassembler prints, with labels for branches and names for
// variables, functions and strings (ASSEMBLY.md). Names become references that
// the VARI, FUNC and STRG writers resolve.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Files/Code/VM_Bytecode.h"
#include "Pack_Code.h"

namespace {

// Carries the message of a bad source line from wherever it is found up to PackAsm_Assemble, the
// one place that catches it. The message holds no line number: the catch adds that from the
// assembler's current line, so the parsing helpers need not know where they are.
struct AsmError {
  std::string message;
};

// The noreturn mark matters to the callers: branches such as the last else of the bool push leave
// a variable unset and rely on control never coming back from here.
[[noreturn]] void Fail(const std::string& message) { throw AsmError{message}; }

// The opcode the disassembler names so (VM_OpcodeName), or -1.
int OpcodeOf(const std::string& mnemonic) {
  for (int op = 0; op < 256; ++op) {
    const char* name = VM_OpcodeName(uint8_t(op));
    // Unassigned opcodes share the name "unknown", so it is skipped; otherwise that word in a
    // source line would assemble as the first of them.
    if (std::strcmp(name, "unknown") != 0 && mnemonic == name) return op;
  }
  return -1;
}

// A keyword usable before the dot of a variable operand, with the code that goes into both the
// instruction's immediate and the recorded reference. "stack" is absent because VariableReference
// treats it apart, without the immediate flag.
struct InstanceName {
  const char* name;
  int32_t code;
};
const InstanceName kInstances[] = {
    {"self", eVMI_SELF},     {"other", eVMI_OTHER},   {"all", eVMI_ALL},     {"noone", eVMI_NOONE},
    {"global", eVMI_GLOBAL}, {"globalvar", eVMI_GLOBALVAR}, {"local", eVMI_LOCAL}, {"localvar", eVMI_LOCALVAR},
};

// The cast is needed because isalpha and isalnum are undefined for negative values, which a plain
// char can hold for bytes above 127.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Decides between a name and a number throughout the assembler: a branch target, callee or
// variable that passes is recorded for later resolution, and one that fails has to parse as a
// number or offset. The empty string is not an identifier, and a leading digit rules a word out.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  for (char c : s)
    if (!IsIdentChar(c)) return false;
  return true;
}

// An operand token: a quoted string keeps its decoded text and the flag.
struct Token {
  std::string text;
  // Set even for an empty string, so that "" differs from a missing operand and a quoted 12 is
  // never taken as a number.
  bool quoted = false;
};

// Splits a line (comment already gone) into tokens at blanks and commas.
std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Commas count as blanks, so "a, b", "a b" and "a,,b" give the same two tokens; operand counts
    // are checked later by Expect. The carriage return is skipped for text with CRLF line ends,
    // since the caller splits at the newline only.
    if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
      ++i;
      continue;
    }
    Token token;
    if (c == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // The character after the backslash is consumed here, so an escaped quote joins the text
        // and does not reach the closing test above.
        if (d == '\\') {
          if (i >= line.size()) Fail("unfinished escape in a string");
          const char e = line[i++];
          switch (e) {
            case 'n': d = '\n'; break;
            case 'r': d = '\r'; break;
            case 't': d = '\t'; break;
            case '\\': d = '\\'; break;
            case '"': d = '"'; break;
            default: Fail(std::string("unknown escape \\") + e + " in a string");
          }
        }
        token.text += d;
      }
      if (!closed) Fail("string without its closing quote");
      if (std::memchr(token.text.data(), 0, token.text.size()) != nullptr) Fail("a string may not hold a NUL");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != '\r') {
        // Stops a word like ab"c from being read as a word followed by a string.
        if (line[i] == '"') Fail("a quote inside a word");
        token.text += line[i++];
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// Removes a ';' comment that is not inside a string.
std::string StripComment(const std::string& line) {
  bool inString = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string and a ';' after it stays text.
      // If the string never closes, the whole line is returned and Tokenize reports the missing
      // quote.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == ';') {
      return line.substr(0, i);
    }
  }
  return line;
}

// Decimal or 0x hexadecimal, with an optional sign.
bool ParseInteger(const std::string& s, int64_t* value) {
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[i] == '-' || s[i] == '+') {
    negative = s[i] == '-';
    ++i;
  }
  int base = 10;
  // More than two characters must remain, so a bare "0x" stays decimal and is then refused at the
  // 'x'.
  if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    // Tests before multiplying whether v * base + digit would pass UINT64_MAX, as an unsigned wrap
    // afterwards could go unseen.
    if (v > (UINT64_MAX - uint64_t(digit)) / uint64_t(base)) return false;
    v = v * uint64_t(base) + uint64_t(digit);
  }
  if (negative) {
    // The magnitude may be one more than INT64_MAX, so that -9223372036854775808 parses. The
    // negation is done unsigned, where it cannot overflow.
    if (v > uint64_t(INT64_MAX) + 1) return false;
    *value = int64_t(0 - v);
  } else {
    // Only hexadecimal may use the top bit: 0xFFFFFFFFFFFFFFFF yields -1, while
    // 18446744073709551615 is refused.
    if (base == 10 && v > uint64_t(INT64_MAX)) return false;
    *value = int64_t(v);  // hexadecimal may give the full 64-bit pattern
  }
  return true;
}

// Both bounds are inclusive. The text in what completes "expected ..." and starts "... out of
// range", so it is passed with its article, as "a count".
int64_t Integer(const Token& token, int64_t low, int64_t high, const char* what) {
  int64_t v = 0;
  if (token.quoted || !ParseInteger(token.text, &v)) Fail(std::string("expected ") + what + ", found '" + token.text + "'");
  if (v < low || v > high) Fail(std::string(what) + " out of range: " + token.text);
  return v;
}

// The whole token has to be used up by strtod, so "1.5x" fails. Whatever else strtod reads, such
// as exponents, is accepted too.
double Real(const Token& token) {
  if (token.quoted || token.text.empty()) Fail("expected a number, found '" + token.text + "'");
  char* end = nullptr;
  const double v = std::strtod(token.text.c_str(), &end);
  if (end == nullptr || *end != '\0') Fail("expected a number, found '" + token.text + "'");
  return v;
}

// A type by the letter the disassembler prints (VM_TypeSuffix) or by number.
int TypeOfSuffix(const std::string& s) {
  // Letters are tried before numbers. The + 1 steps over the dot that begins the printed suffix,
  // because Instruction has already split the mnemonic at its dots; types without a suffix are
  // reachable only by number.
  for (int t = 0; t < 16; ++t) {
    const char* suffix = VM_TypeSuffix(t);
    if (suffix[0] != '\0' && s == suffix + 1) return t;
  }
  int64_t v = 0;
  if (ParseInteger(s, &v) && v >= 0 && v <= 15) return int(v);
  return -1;
}

// A branch to a label, held until Finish because the label may be defined further down. It keeps
// an offset and not a pointer, since the code vector may reallocate as it grows.
struct PendingBranch {
  uint32_t position;  // byte offset of the branch word
  std::string label;
  int line;
};

class Assembler {
 public:
  explicit Assembler(PackCodeUnit& unit) : m_unit(unit) {}

  // Handles one source line: strips the comment, takes off leading labels, then passes the rest to
  // Directive or Instruction. Lines must come in source order, because labels and references take
  // their offsets from the code emitted so far.
  void Line(const std::string& raw, int lineNumber) {
    m_line = lineNumber;
    std::string line = StripComment(raw);
    // Labels: "name:" before the instruction.
    for (;;) {
      size_t start = 0;
      while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
      size_t end = start;
      while (end < line.size() && IsIdentChar(line[end])) ++end;
      // The colon must directly follow the name. The scan stops at the first character outside an
      // identifier, so a colon within a string operand is never reached. Looping allows several
      // labels on one line, all with the same offset.
      if (end > start && end < line.size() && line[end] == ':' && IsIdentStart(line[start])) {
        const std::string label = line.substr(start, end - start);
        if (m_labels.count(label) != 0) Fail("label '" + label + "' defined twice");
        // The label marks the next word to be emitted. A label after the last instruction is
        // allowed and equals the code size.
        m_labels[label] = Position();
        line = line.substr(end + 1);
        continue;
      }
      break;
    }
    std::vector<Token> tokens = Tokenize(line);
    if (tokens.empty()) return;
    if (tokens[0].quoted) Fail("a line cannot begin with a string");
    const std::string head = tokens[0].text;
    tokens.erase(tokens.begin());
    if (!head.empty() && head[0] == '.')
      Directive(head, tokens);
    else
      Instruction(head, tokens);
  }

  // Must run after the last Line call, when every label is known; until then branches to labels
  // hold offset 0.
  void Finish() {
    for (const PendingBranch& branch : m_branches) {
      // Moves the current line back to the branch, so an unknown label or an excessive distance is
      // reported where the branch stands and not at the end of the text.
      m_line = branch.line;
      const auto it = m_labels.find(branch.label);
      if (it == m_labels.end()) Fail("unknown label '" + branch.label + "'");
      // Offsets count 4-byte words from the branch word itself. A branch at byte 8 to a label at
      // byte 20 gets (20 - 8) / 4 = 3, and one at 20 back to 8 gets -3. The division is exact
      // because code grows only through Word, four bytes at a time.
      const int64_t offset = (int64_t(it->second) - int64_t(branch.position)) / 4;
      PatchBranch(branch.position, offset);
    }
  }

  int Line() const { return m_line; }

 private:
  uint32_t Position() const { return uint32_t(m_unit.code.size()); }

  void Word(uint32_t word) {
    uint8_t bytes[4];
    VM_WriteWord(bytes, word);
    m_unit.code.insert(m_unit.code.end(), bytes, bytes + 4);
  }

  void PatchBranch(uint32_t position, int64_t offset) {
    // The limits are those of a signed 24-bit word count, the same that Instruction applies to a
    // written +N or -N.
    if (offset < -0x800000 || offset > 0x7FFFFF) Fail("branch target too far away");
    // The opcode is read back from the placeholder, so PendingBranch need not store it.
    const uint32_t word = VM_ReadWord(&m_unit.code[position]);
    VM_WriteWord(&m_unit.code[position], VM_MakeBranch(VM_Opcode(word), int32_t(offset)));
  }

  void Expect(const std::vector<Token>& operands, size_t count, const std::string& mnemonic) {
    if (operands.size() != count)
      Fail(mnemonic + " takes " + std::to_string(count) + " operand" + (count == 1 ? "" : "s") + ", found " +
           std::to_string(operands.size()));
  }

  void Directive(const std::string& name, const std::vector<Token>& operands) {
    if (name == ".locals" || name == ".arguments") {
      Expect(operands, 1, name);
      const uint32_t v = uint32_t(Integer(operands[0], 0, UINT32_MAX, "a count"));
      (name == ".locals" ? m_unit.locals : m_unit.arguments) = v;
    } else if (name == ".word") {
      if (operands.empty()) Fail(".word takes one or more words");
      // The range admits both spellings of a 32-bit pattern: -1 and 0xFFFFFFFF emit the same word.
      for (const Token& t : operands) Word(uint32_t(Integer(t, INT32_MIN, UINT32_MAX, "a 32-bit word")));
    } else {
      Fail("unknown directive '" + name + "'");
    }
  }

  // "instance.name" with an optional "[]": the instruction's immediate and the
  // reference word; a named variable is recorded for VARI.
  void VariableReference(const Token& token, int32_t* immediate, uint32_t* reference) {
    std::string text = token.text;
    if (token.quoted) Fail("expected a variable, found a string");
    // The flag for "no index" is the default; a trailing "[]" clears it before the name is split.
    uint32_t bits = kVarRefNoIndex;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "[]") == 0) {
      bits = 0;
      text.resize(text.size() - 2);
    }
    const size_t dot = text.find('.', text[0] == '-' ? 1 : 0);
    if (dot == std::string::npos || dot == 0 || dot + 1 >= text.size())
      Fail("expected a variable as instance.name, found '" + token.text + "'");
    const std::string instance = text.substr(0, dot);
    const std::string name = text.substr(dot + 1);

    int32_t instanceType = 0;
    *immediate = 0;
    if (instance == "stack") {
      // The instance comes from the stack at run time, so the immediate stays 0 and
      // kVarRefImmediate is not set.
      instanceType = kPackInstanceFromStack;
    } else {
      bool named = false;
      for (const InstanceName& n : kInstances) {
        if (instance == n.name) {
          instanceType = n.code;
          *immediate = n.code;
          named = true;
        }
      }
      if (!named) {
        int64_t v = 0;
        if (!ParseInteger(instance, &v)) Fail("unknown instance '" + instance + "'");
        // Instance ids start at 100000 and would not fit 16 bits: 100005 is stored as immediate 5
        // plus the flag, while the recorded instance type keeps 100005. Numbers from 32768 to
        // 99999 fit neither form and are refused.
        if (v >= 100000 && v <= 100000 + 32767) {
          bits |= kVarRefInstanceId;  // an instance id, stored minus 100000
          *immediate = int32_t(v - 100000);
        } else if (v >= -32768 && v <= 32767) {
          *immediate = int32_t(v);
        } else {
          Fail("instance " + instance + " does not fit the immediate");
        }
        instanceType = int32_t(v);
      }
      bits |= kVarRefImmediate;
    }

    int64_t id = 0;
    if (IsIdentifier(name)) {
      // Records the current position, so the caller must call this before it emits the instruction
      // word; the reference word then lies four bytes further on. The id bits stay 0 for a named
      // variable.
      m_unit.variables.push_back(PackRef{Position(), name, instanceType});
    } else if (ParseInteger(name, &id) && id >= 0 && id <= int64_t(kVarRefIdMask)) {
      // A numeric id goes straight into the reference word and nothing is recorded for VARI. The
      // mask check keeps it from spilling into the flag bits.
      bits |= uint32_t(id);
    } else {
      Fail("bad variable name '" + name + "'");
    }
    *reference = bits;
  }

  // Emits the instruction word and then its literal: one word for most types, two for double and
  // long, none for the 16-bit form, whose value sits in the immediate.
  void Push(int type, const std::vector<Token>& operands) {
    Expect(operands, 1, "push");
    const Token& v = operands[0];
    switch (type) {
      case eVMT_DOUBLE: {
        Word(VM_MakeWord(eVM_PUSH, uint8_t(type), 0, 0));
        const double d = Real(v);
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        // The low half goes first: 1.0 has the bits 0x3FF0000000000000 and emits 0, then
        // 0x3FF00000. Long follows the same order.
        Word(uint32_t(bits));
        Word(uint32_t(bits >> 32));
        break;
      }
      case eVMT_FLOAT: {
        Word(VM_MakeWord(eVM_PUSH, uint8_t(type), 0, 0));
        const float f = float(Real(v));
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Word(bits);
        break;
      }
      case eVMT_INT:
      case eVMT_DBGSTRING:
        Word(VM_MakeWord(eVM_PUSH, uint8_t(type), 0, 0));
        Word(uint32_t(Integer(v, INT32_MIN, type == eVMT_INT ? INT32_MAX : UINT32_MAX, "a 32-bit integer")));
        break;
      case eVMT_LONG: {
        Word(VM_MakeWord(eVM_PUSH, uint8_t(type), 0, 0));
        const uint64_t bits = uint64_t(Integer(v, INT64_MIN, INT64_MAX, "a 64-bit integer"));
        Word(uint32_t(bits));
        Word(uint32_t(bits >> 32));
        break;
      }
      case eVMT_BOOL: {
        uint32_t b;
        if (!v.quoted && (v.text == "true" || v.text == "1"))
          b = 1;
        else if (!v.quoted && (v.text == "false" || v.text == "0"))
          b = 0;
        else
          Fail("expected true or false, found '" + v.text + "'");
        Word(VM_MakeWord(eVM_PUSH, uint8_t(type), 0, 0));
        Word(b);
        break;
      }
      case eVMT_STRING:
        if (v.quoted) {
          // The reference has to be taken before Word moves the position on, so that it names the
          // push instruction; the zero word after it is the placeholder for the string.
          m_unit.strings.push_back(PackRef{Position(), v.text, -1});
          Word(VM_MakeWord(eVM_PUSH, uint8_t(type), 0, 0));
          Word(0);
        } else {
          Word(VM_MakeWord(eVM_PUSH, uint8_t(type), 0, 0));
          Word(uint32_t(Integer(v, 0, UINT32_MAX, "a string index or a quoted text")));
        }
        break;
      case eVMT_VARIABLE: {
        int32_t immediate = 0;
        uint32_t reference = 0;
        VariableReference(v, &immediate, &reference);
        Word(VM_MakeWord(eVM_PUSH, uint8_t(type), 0, immediate));
        Word(reference);
        break;
      }
      case eVMT_ERROR:
        // Accepts the 16 bits written signed or unsigned, so -1 and 65535 mean the same pattern.
        Word(VM_MakeWord(eVM_PUSH, uint8_t(type), 0, int32_t(Integer(v, -32768, 65535, "a 16-bit immediate"))));
        break;
      default:
        Fail("push has no form for this type");
    }
  }

  // Splits the head at its dots, looks up the opcode, then picks the encoding in a fixed order:
  // popenv.unwind, branches, two-type, one-type. Each case returns, so a later one can assume the
  // earlier did not apply.
  void Instruction(const std::string& head, const std::vector<Token>& operands) {
    // Mnemonic and its suffixes.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      const size_t dot = head.find('.', start);
      parts.push_back(head.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    const std::string& mnemonic = parts[0];
    const int op = OpcodeOf(mnemonic);
    if (op < 0) Fail("unknown mnemonic '" + mnemonic + "'");

    // popenv.unwind: the form that leaves a with body.
    if (op == eVM_POPENV && parts.size() == 2 && parts[1] == "unwind") {
      Expect(operands, 0, head);
      Word(kVMPopEnvUnwind);
      return;
    }
    std::vector<int> types;
    for (size_t i = 1; i < parts.size(); ++i) {
      const int t = TypeOfSuffix(parts[i]);
      if (t < 0) Fail("unknown type suffix '." + parts[i] + "'");
      types.push_back(t);
    }

    const uint8_t opcode = uint8_t(op);
    if (VM_IsBranch(opcode)) {
      if (!types.empty()) Fail(mnemonic + " takes no type");
      Expect(operands, 1, mnemonic);
      const Token& target = operands[0];
      int64_t offset = 0;
      // The sign is what marks a raw offset: "+3" skips to the third word after the branch start,
      // while a plain "3" is refused.
      if (!target.quoted && !target.text.empty() && (target.text[0] == '+' || target.text[0] == '-')) {
        offset = Integer(target, -0x800000, 0x7FFFFF, "a branch offset in words");
        Word(VM_MakeBranch(opcode, int32_t(offset)));
      } else if (!target.quoted && IsIdentifier(target.text)) {
        m_branches.push_back(PendingBranch{Position(), target.text, m_line});
        Word(VM_MakeBranch(opcode, 0));
      } else {
        Fail("expected a label or +N/-N, found '" + target.text + "'");
      }
      return;
    }

    // neg and not carry one type, though their opcodes have the two-type bits.
    if ((opcode == eVM_NEG || opcode == eVM_NOT) && types.size() == 1) types.push_back(0);
    if (VM_IsTwoType(opcode)) {
      if (types.size() != 2) Fail(mnemonic + " needs two types, as " + mnemonic + ".i.d");
      if (opcode == eVM_POP) {
        Pop(types[0], types[1], operands);
        return;
      }
      Expect(operands, 0, mnemonic);
      Word(VM_MakeWord(opcode, uint8_t(types[0]), uint8_t(types[1]), 0));
      return;
    }

    // One-type instructions; break defaults to ".e".
    if (types.empty() && opcode == eVM_BREAK) types.push_back(eVMT_ERROR);
    if (types.size() != 1) Fail(mnemonic + " needs one type, as " + mnemonic + ".i");
    const uint8_t type = uint8_t(types[0]);
    switch (opcode) {
      case eVM_PUSH:
        Push(type, operands);
        return;
      case eVM_CALL: {
        if (type != eVMT_INT) Fail("call takes the type .i");
        Expect(operands, 2, "call");
        const int32_t argc = int32_t(Integer(operands[1], 0, 32767, "an argument count"));
        const Token& callee = operands[0];
        if (!callee.quoted && IsIdentifier(callee.text)) {
          // As with variables, the reference is recorded before the instruction word and points at
          // it; the zero word that follows awaits the function. A numeric callee is written
          // directly and leaves no reference.
          m_unit.functions.push_back(PackRef{Position(), callee.text, -1});
          Word(VM_MakeWord(opcode, type, 0, argc));
          Word(0);
        } else {
          const int64_t id = Integer(callee, 0, INT32_MAX, "a function name or callable id");
          Word(VM_MakeWord(opcode, type, 0, argc));
          Word(uint32_t(id));
        }
        return;
      }
      case eVM_DUP:
      case eVM_BREAK: {
        if (operands.size() > 1) Fail(mnemonic + " takes at most one operand");
        const int32_t immediate =
            operands.empty() ? 0 : int32_t(Integer(operands[0], -32768, 65535, "a 16-bit immediate"));
        Word(VM_MakeWord(opcode, type, 0, immediate));
        return;
      }
      default:
        Expect(operands, 0, mnemonic);
        Word(VM_MakeWord(opcode, type, 0, 0));
        return;
    }
  }

  // pop.v.T and pop.i.T store into a variable; pop.e.T K M moves stack words.
  void Pop(int form, int valueType, const std::vector<Token>& operands) {
    if (form == eVMT_VARIABLE || form == eVMT_INT) {
      Expect(operands, 1, "pop");
      int32_t immediate = 0;
      uint32_t reference = 0;
      VariableReference(operands[0], &immediate, &reference);
      Word(VM_MakeWord(eVM_POP, uint8_t(form), uint8_t(valueType), immediate));
      Word(reference);
    } else if (form == eVMT_ERROR) {
      Expect(operands, 2, "pop.e");
      const int64_t move = Integer(operands[0], -128, 127, "a word count");
      const int64_t adjust = Integer(operands[1], -128, 127, "a word count");
      // Packs two signed bytes into the immediate, the first operand in the low one: 2 and -1 give
      // 0x02 | 0xFF00 = 0xFF02. The masks keep the sign bits of a negative first operand out of
      // the second byte.
      Word(VM_MakeWord(eVM_POP, uint8_t(form), uint8_t(valueType),
                       int32_t((uint32_t(move) & 0xFF) | ((uint32_t(adjust) & 0xFF) << 8))));
    } else {
      Fail("pop stores with .v, .i or .e as its first type");
    }
  }

  // Held by reference, so the unit must outlive the assembler, and its code size serves as the
  // current position.
  PackCodeUnit& m_unit;
  std::map<std::string, uint32_t> m_labels;
  std::vector<PendingBranch> m_branches;
  int m_line = 0;
};

}  // namespace

// Assembles the whole text into a fresh unit, discarding what out held before. On false, error
// names the unit, the line and the cause, and the code is empty. Only AsmError is caught; other
// exceptions, such as a failed allocation, pass through to the caller.
bool PackAsm_Assemble(const std::string& unitName, const std::string& text, PackCodeUnit& out,
                      std::string& error) {
  out = PackCodeUnit{};
  out.name = unitName;
  Assembler assembler(out);
  int lineNumber = 0;
  try {
    size_t start = 0;
    // With <= the piece after the last newline is processed too, even when empty, so a last line
    // without a newline is not lost and empty text simply gives a unit without code.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      ++lineNumber;
      assembler.Line(text.substr(start, end - start), lineNumber);
      start = end + 1;
    }
    assembler.Finish();
  } catch (const AsmError& e) {
    error = unitName + ": line " + std::to_string(assembler.Line()) + ": " + e.message;
    out.code.clear();
    return false;
  }
  return true;
}
