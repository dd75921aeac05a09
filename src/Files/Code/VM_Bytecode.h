// The bytecode of the virtual machine: 32-bit little-endian instruction words,
// some followed by an operand, held in a VMBuffer.
//
// Instruction word: bits 31-24 opcode, 23-20 second type, 19-16 first type,
// 15-0 a signed immediate. Branch words (opcode bit 0x20 set, 0x40 clear) hold
// a signed 24-bit offset in words, relative to the branch word itself.
// Opcode bit 0x40: an operand follows the word, its size given by the first
// type. 0x80 set with 0x20 clear: one type. 0x80 and 0x20 clear: two types.
// The handler is chosen by the opcode's low 5 bits.
#pragma once

#include <cstdint>

// --- Opcodes ---------------------------------------------------------------
enum : uint8_t {
  eVM_CONV = 0x03,
  eVM_MUL = 0x04,
  eVM_DIV = 0x05,
  eVM_REM = 0x06,
  eVM_MOD = 0x07,
  eVM_ADD = 0x08,
  eVM_SUB = 0x09,
  eVM_AND = 0x0A,
  eVM_OR = 0x0B,
  eVM_XOR = 0x0C,
  eVM_NEG = 0x0D,
  eVM_NOT = 0x0E,
  eVM_SHL = 0x0F,
  eVM_SHR = 0x10,
  eVM_SLT = 0x11,
  eVM_SLE = 0x12,
  eVM_SEQ = 0x13,
  eVM_SNE = 0x14,
  eVM_SGE = 0x15,
  eVM_SGT = 0x16,
  eVM_POP = 0x41,
  eVM_DUP = 0x82,
  eVM_RET = 0x9D,
  eVM_EXIT = 0x9E,
  eVM_POPZ = 0x9F,
  eVM_B = 0xB7,
  eVM_BT = 0xB8,
  eVM_BF = 0xB9,
  eVM_PUSHENV = 0xBB,
  eVM_POPENV = 0xBC,
  eVM_PUSH = 0xC0,
  eVM_CALL = 0xDA,
  eVM_BREAK = 0xFF,
};

constexpr uint8_t kVMOpHasOperand = 0x40;
constexpr uint8_t kVMOpOneType = 0x80;
constexpr uint8_t kVMOpBranch = 0x20;

// --- Operand types (4-bit codes) -----------------------------------------
enum : uint8_t {
  eVMT_DOUBLE = 0,   // ".d"
  eVMT_FLOAT = 1,    // ".f"
  eVMT_INT = 2,      // ".i"
  eVMT_LONG = 3,     // ".l"
  eVMT_BOOL = 4,     // ".b"
  eVMT_VARIABLE = 5, // ".v": a whole RValue; as an operand a variable reference
  eVMT_STRING = 6,   // ".s": a text pointer; as an operand a string-table index
  eVMT_DBGSTRING = 7,// push only: an index into the debugger's string table
  eVMT_ERROR = 15,   // ".e": a push of the immediate; elsewhere no value
};

// --- Special words -------------------------------------------------------
constexpr uint32_t kVMBreakpointWord = 0xFFFF0000u;  // break, type byte 0xFF, immediate 0
constexpr uint32_t kVMStepTrapWord = 0xFF0F0000u;    // break, type 15, immediate 0
constexpr uint16_t kVMBreakArrayCheck = 0xFFFF;      // immediate of the array index check
// The array index check (a break whose immediate is kVMBreakArrayCheck),
// as opposed to the debugger's trap.
constexpr bool VM_IsIndexCheck(uint32_t word) {
  return (word >> 24) == 0xFF && (word & 0xFFFF) == kVMBreakArrayCheck;
}
constexpr uint32_t kVMPopEnvUnwind = 0xBCF00000u;    // popenv that leaves a with body
constexpr uint8_t kVMPopEnvUnwindType = 0xF0;        // its type byte (bits 23-16)

// --- Variable reference (the operand of push.v and pop) --------------------
constexpr uint32_t kVarRefNoIndex = 0x80000000u;      // no array index on the stack
constexpr uint32_t kVarRefInstanceId = 0x40000000u;   // 100000 is added to the immediate
constexpr uint32_t kVarRefImmediate = 0x20000000u;    // instance is the immediate
constexpr uint32_t kVarRefIdMask = 0x1FFFFFFFu;       // the variable id (or, in the file, the chain distance)
constexpr uint32_t kVarRefFlagMask = 0xE0000000u;

// Instance codes of a variable reference and of a with target.
enum : int32_t {
  eVMI_SELF = -1,
  eVMI_OTHER = -2,
  eVMI_ALL = -3,
  eVMI_NOONE = -4,
  eVMI_GLOBAL = -5,
  eVMI_GLOBALVAR = -6,  // global when declared with globalvar, else self
  eVMI_LOCAL = -7,
  eVMI_LOCALVAR = -8,   // local when the locals hold the variable, else self
};

// --- Word building and reading ---------------------------------------------
constexpr uint8_t VM_Opcode(uint32_t word) { return uint8_t(word >> 24); }
constexpr uint8_t VM_FirstType(uint32_t word) { return uint8_t((word >> 16) & 0xF); }
constexpr uint8_t VM_SecondType(uint32_t word) { return uint8_t((word >> 20) & 0xF); }
constexpr uint8_t VM_TypeByte(uint32_t word) { return uint8_t(word >> 16); }
constexpr int16_t VM_Immediate(uint32_t word) { return int16_t(uint16_t(word & 0xFFFF)); }
// Offset of a branch word in words, sign-extended from 24 bits.
constexpr int32_t VM_BranchOffset(uint32_t word) {
  return int32_t(word << 8) >> 8;
}
// The instance code of a variable reference that names it in the immediate
// (kVarRefImmediate set).
constexpr int32_t VM_RefInstance(uint32_t word, uint32_t ref) {
  return VM_Immediate(word) + ((ref & kVarRefInstanceId) ? 100000 : 0);
}

constexpr bool VM_HasOperand(uint8_t op) { return (op & kVMOpHasOperand) != 0; }
constexpr bool VM_IsBranch(uint8_t op) { return (op & (kVMOpBranch | kVMOpHasOperand)) == kVMOpBranch; }
// The disassembler's forms. break (0xFF) has all three bits and is none of
// them here, though it runs as a one-type instruction of type 15.
constexpr bool VM_IsOneType(uint8_t op) { return (op & (kVMOpOneType | kVMOpBranch)) == kVMOpOneType; }
constexpr bool VM_IsTwoType(uint8_t op) { return (op & (kVMOpOneType | kVMOpBranch)) == 0; }

constexpr uint32_t VM_MakeWord(uint8_t op, uint8_t firstType, uint8_t secondType, int32_t immediate) {
  return (uint32_t(op) << 24) | (uint32_t(secondType & 0xF) << 20) | (uint32_t(firstType & 0xF) << 16) |
         (uint32_t(immediate) & 0xFFFF);
}
constexpr uint32_t VM_MakeBranch(uint8_t op, int32_t offsetWords) {
  return (uint32_t(op) << 24) | (uint32_t(offsetWords) & 0xFFFFFF);
}

// Operand bytes that follow an instruction of the given first type: 8 for d
// and l; 4 for f, i, b, v, s; 0 otherwise (type 7 has no operand here).
int32_t VM_OperandSize(int type);
// The dispatch loop's table: the same with type 7 taking 4 bytes.
extern const int32_t g_VMOperandSizes[16];

// Mnemonic of an opcode ("unknown" for any other value) and suffix of a type
// ("" for codes without one).
const char* VM_OpcodeName(uint8_t op);
const char* VM_TypeSuffix(int type);

// Bytes a value of the type takes on the value stack (16 for v, 8 for d and l,
// 4 for the rest).
constexpr int32_t VM_StackSize(int type) {
  return type == eVMT_VARIABLE ? 16 : (type == eVMT_DOUBLE || type == eVMT_LONG) ? 8 : 4;
}

// --- Buffers ----------------------------------------------------------------
// Bytecode or a line table. A buffer over a code entry of the game data file
// points into the file image and owns nothing; a buffer written at run time
// owns its data block, which the destructor frees.
//
// Each buffer carries a stamp that no buffer made before it had: the machine
// keeps a unit's decoded program while the buffer keeps its stamp, its data
// and its size. Whatever writes into a buffer's bytes once it is made gives
// it a new stamp (VMBuffer_Changed); the debugger's breakpoints, which write
// into units by address, make the machine forget every decoded unit instead.
uint64_t VMBuffer_NewStamp();

class VMBuffer {
 public:
  VMBuffer() = default;
  VMBuffer(uint8_t* data, int32_t size, bool owned) : m_size(size), m_pData(data), m_owned(owned) {}
  virtual ~VMBuffer();
  VMBuffer(const VMBuffer&) = delete;
  VMBuffer& operator=(const VMBuffer&) = delete;

  int32_t m_size = 0;          // bytes
  uint8_t* m_pData = nullptr;
  bool m_owned = false;
  uint64_t m_stamp = VMBuffer_NewStamp();
};

// The buffer's bytes were written after it was made: it gets a new stamp,
// and the programs kept past the stamp's check (a script call's callee, a
// code object's program) are looked up again.
void VMBuffer_Changed(VMBuffer* buffer);

// The generator's buffer: while it is written, m_size holds the capacity.
class VMWriteBuffer : public VMBuffer {
 public:
  explicit VMWriteBuffer(int32_t capacity);
  ~VMWriteBuffer() override = default;

  uint8_t* m_pCurrent = nullptr;  // write cursor
};

// Grows the buffer (doubling) until the request fits after the cursor.
void VMWriteBuffer_Reserve(VMWriteBuffer* buffer, int32_t bytes);
void VMWriteBuffer_AppendWords(VMWriteBuffer* buffer, int count, const uint32_t* words);
void VMWriteBuffer_AppendWord(VMWriteBuffer* buffer, uint32_t word);
void VMWriteBuffer_AppendBool(VMWriteBuffer* buffer, bool value);
void VMWriteBuffer_AppendInt(VMWriteBuffer* buffer, int32_t value);
void VMWriteBuffer_AppendLong(VMWriteBuffer* buffer, int64_t value);
void VMWriteBuffer_AppendFloat(VMWriteBuffer* buffer, double value);
void VMWriteBuffer_AppendDouble(VMWriteBuffer* buffer, double value);
// Bytes written so far.
inline int32_t VMWriteBuffer_Length(const VMWriteBuffer* buffer) {
  return int32_t(buffer->m_pCurrent - buffer->m_pData);
}
// The size becomes the bytes written; the buffer is read as a VMBuffer from
// then on.
void VMWriteBuffer_Finish(VMWriteBuffer* buffer);

// Little-endian word access for code that walks bytecode bytes.
inline uint32_t VM_ReadWord(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void VM_WriteWord(uint8_t* p, uint32_t word) {
  p[0] = uint8_t(word);
  p[1] = uint8_t(word >> 8);
  p[2] = uint8_t(word >> 16);
  p[3] = uint8_t(word >> 24);
}

// Walks the instructions of a unit: 1 when every instruction and its operand
// lies inside the size (the unit then ends exactly at its size), else 0 with
// the byte offset of the first instruction that runs past the end.
int VM_CheckBytecode(const uint8_t* code, int32_t size, int32_t* badOffset);
