// The disassembler of the debugger support: one console line per instruction,
// with its offset, its bytes, its mnemonic and types, and its operand.
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/Code_Function.h"

namespace {

// An instruction of 12 bytes (the word and an 8-byte operand) fills 11 + 24 = 35 columns, which
// leaves one blank before the mnemonic.
constexpr int kMnemonicColumn = 36;
constexpr int kOperandColumn = 46;

// Appends a text to the line, keeping room for the terminator.
void Append(char* line, int* column, int capacity, const char* text) {
  while (*text != '\0' && *column < capacity - 1) line[(*column)++] = *text++;
  // The loop stops at capacity - 1, so this index stays inside the line even when the text was
  // cut.
  line[*column] = '\0';
}

// Adds nothing when the column is already at or past `to`, so an overlong field shifts what
// follows instead of being overwritten.
void PadTo(char* line, int* column, int capacity, int to) {
  while (*column < to && *column < capacity - 1) line[(*column)++] = ' ';
  line[*column] = '\0';
}

// The operand of an instruction with one (opcode bit 0x40), by its first type.
void PrintOperand(tagIConsole* console, uint32_t word, const uint8_t* operand) {
  switch (VM_FirstType(word)) {
    case eVMT_DOUBLE: {
      double value;
      // Copied rather than read through a cast pointer, since an operand sits 4 bytes after its
      // word and need not be aligned for a double.
      std::memcpy(&value, operand, 8);
      console->Output("%f", value);
      break;
    }
    case eVMT_FLOAT: {
      float value;
      std::memcpy(&value, operand, 4);
      console->Output("%f", double(value));
      break;
    }
    case eVMT_INT: {
      const int32_t value = int32_t(VM_ReadWord(operand));
      // Only a call with an id below the script base is looked up as a builtin; a null result
      // falls back to the plain number.
      const BuiltinFunction* const builtin =
          VM_Opcode(word) == eVM_CALL && value < kCallableScriptBase ? Code_Function_Get(value) : nullptr;
      if (builtin != nullptr)
        console->Output("%s", builtin->name);
      else
        console->Output("%d", value);
      break;
    }
    case eVMT_LONG: {
      int64_t value;
      std::memcpy(&value, operand, 8);
      console->Output("%lld", static_cast<long long>(value));
      break;
    }
    case eVMT_BOOL:
      // Only exactly 1 prints as true; a 2 would print as false.
      console->Output("%s", VM_ReadWord(operand) == 1 ? "true" : "false");
      break;
    case eVMT_VARIABLE:
      // The mask drops the bits of the reference that are not part of the id.
      console->Output("$%s$", Code_Variable_GetName(int32_t(VM_ReadWord(operand) & kVarRefIdMask)));
      break;
    case eVMT_STRING: {
      const char* const text = Code_String_Text(VM_ReadWord(operand));
      console->Output("\"%s\"", text != nullptr ? text : "");
      break;
    }
    case eVMT_ERROR:
      // This value comes from the instruction word itself; the operand bytes are not read.
      console->Output("%d", VM_Immediate(word));
      break;
    default:
      break;
  }
}

}  // namespace

void VM_Disassemble(const VMBuffer* buffer, tagIConsole* console) {
  if (buffer == nullptr || buffer->m_pData == nullptr || console == nullptr) return;
  const uint8_t* const code = buffer->m_pData;
  const int32_t size = buffer->m_size;
  int32_t at = 0;
  // A tail of fewer than 4 bytes holds no whole word and is not listed.
  while (at <= size - 4) {
    const uint32_t word = VM_ReadWord(code + at);
    const uint8_t op = VM_Opcode(word);
    const int32_t length = 4 + (VM_HasOperand(op) ? VM_OperandSize(VM_FirstType(word)) : 0);
    // An instruction whose operand runs past the end is not read.
    if (length > size - at) break;

    char line[80];
    int column = std::snprintf(line, sizeof line, "%08x : ", uint32_t(at));  // 11 columns
    for (int32_t i = 0; i < length; ++i) {
      char byte[3];
      // Bytes appear in memory order, not as the value of the word.
      std::snprintf(byte, sizeof byte, "%02x", code[at + i]);
      Append(line, &column, int(sizeof line), byte);
    }
    PadTo(line, &column, int(sizeof line), kMnemonicColumn);
    Append(line, &column, int(sizeof line), VM_OpcodeName(op));
    if (VM_IsOneType(op)) {
      Append(line, &column, int(sizeof line), VM_TypeSuffix(VM_FirstType(word)));
    } else if (VM_IsTwoType(op)) {
      Append(line, &column, int(sizeof line), VM_TypeSuffix(VM_FirstType(word)));
      Append(line, &column, int(sizeof line), VM_TypeSuffix(VM_SecondType(word)));
    }
    PadTo(line, &column, int(sizeof line), kOperandColumn);
    // The operand follows in separate outputs, so a long string is not cut by the 80-byte line.
    console->Output("%s", line);

    if (VM_HasOperand(op)) {
      PrintOperand(console, word, code + at + 4);
    } else if (VM_IsBranch(op)) {
      // The distance counts 4-byte words from the branch's own start: at 0x20, a distance of -3
      // gives 0x14. The sum is 64-bit so that it cannot overflow.
      console->Output("0x%08x", uint32_t(int64_t(at) + int64_t(VM_BranchOffset(word)) * 4));
    }
    console->Output("\n");
    at += length;
  }
}
