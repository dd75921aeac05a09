/*
 * Builds and measures bytecode held in buffers, and names its opcodes and types. Appended values
 * are split into 32-bit words and all pass through one routine, which makes room first and then
 * writes at the cursor. While writing goes on, the size field means capacity; finishing turns it
 * into the length written. Growing and finishing both give the buffer a new stamp, drawn from one
 * shared counter, so that programs decoded from its earlier state are not reused.
 */
#include "Files/Code/VM_Bytecode.h"

#include <cstring>

#include "Files/Code/VM_Program.h"
#include "Memory/MemoryManager.h"

namespace {
uint64_t g_VMBufferStamp = 0;  // the last stamp given
}  // namespace

// Counts up before returning, so the first stamp is 1.
uint64_t VMBuffer_NewStamp() { return ++g_VMBufferStamp; }

void VMBuffer_Changed(VMBuffer* buffer) {
  buffer->m_stamp = VMBuffer_NewStamp();
  VM_AdvanceProgramGeneration();
}

// Indexed by the 4-bit type field, whose 16 values all have an entry, so a lookup needs no range
// check.
const int32_t g_VMOperandSizes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};

int32_t VM_OperandSize(int type) {
  switch (type) {
    case eVMT_DOUBLE:
    case eVMT_LONG:
      return 8;
    case eVMT_FLOAT:
    case eVMT_INT:
    case eVMT_BOOL:
    case eVMT_VARIABLE:
    case eVMT_STRING:
      return 4;
    default:
      return 0;
  }
}

const char* VM_OpcodeName(uint8_t op) {
  switch (op) {
    case eVM_CONV: return "conv";
    case eVM_MUL: return "mul";
    case eVM_DIV: return "div";
    case eVM_REM: return "rem";
    case eVM_MOD: return "mod";
    case eVM_ADD: return "add";
    case eVM_SUB: return "sub";
    case eVM_AND: return "and";
    case eVM_OR: return "or";
    case eVM_XOR: return "xor";
    case eVM_NEG: return "neg";
    case eVM_NOT: return "not";
    case eVM_SHL: return "shl";
    case eVM_SHR: return "shr";
    case eVM_SLT: return "slt";
    case eVM_SLE: return "sle";
    case eVM_SEQ: return "seq";
    case eVM_SNE: return "sne";
    case eVM_SGE: return "sge";
    case eVM_SGT: return "sgt";
    case eVM_POP: return "pop";
    case eVM_DUP: return "dup";
    case eVM_RET: return "ret";
    case eVM_EXIT: return "exit";
    case eVM_POPZ: return "popz";
    case eVM_B: return "b";
    case eVM_BT: return "bt";
    case eVM_BF: return "bf";
    case eVM_PUSHENV: return "pushenv";
    case eVM_POPENV: return "popenv";
    case eVM_PUSH: return "push";
    case eVM_CALL: return "call";
    case eVM_BREAK: return "break";
    default: return "unknown";
  }
}

const char* VM_TypeSuffix(int type) {
  switch (type) {
    case eVMT_DOUBLE: return ".d";
    case eVMT_FLOAT: return ".f";
    case eVMT_INT: return ".i";
    case eVMT_LONG: return ".l";
    case eVMT_BOOL: return ".b";
    case eVMT_VARIABLE: return ".v";
    case eVMT_STRING: return ".s";
    case eVMT_ERROR: return ".e";
    default: return "";
  }
}

VMBuffer::~VMBuffer() {
  if (m_owned) MemoryManager::Free(m_pData);
  m_pData = nullptr;
  m_size = 0;
}

VMWriteBuffer::VMWriteBuffer(int32_t capacity) {
  // VMWriteBuffer_Reserve grows by doubling, which would never get anywhere from a capacity of 0.
  if (capacity < 4) capacity = 4;
  m_pData = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, MemoryFill::Zero));
  m_size = capacity;
  m_owned = true;
  m_pCurrent = m_pData;
}

void VMWriteBuffer_Reserve(VMWriteBuffer* buffer, int32_t bytes) {
  const int32_t used = VMWriteBuffer_Length(buffer);
  // With 12 of 16 bytes used and 12 more wanted, 4 are free; one doubling to 32 leaves 20, which
  // is enough.
  int32_t capacity = buffer->m_size;
  if (capacity - used >= bytes) return;
  while (capacity - used < bytes) capacity *= 2;
  uint8_t* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, MemoryFill::Zero));
  if (used > 0) std::memcpy(data, buffer->m_pData, size_t(used));
  MemoryManager::Free(buffer->m_pData);
  buffer->m_pData = data;
  // The cursor pointed into the freed block, so it is rebuilt from the length taken before the
  // move.
  buffer->m_pCurrent = data + used;
  buffer->m_size = capacity;
  VMBuffer_Changed(buffer);
}

void VMWriteBuffer_AppendWords(VMWriteBuffer* buffer, int count, const uint32_t* words) {
  // Room for all the words is made once, before the cursor is read, since growing moves it.
  VMWriteBuffer_Reserve(buffer, 4 * count);
  for (int i = 0; i < count; ++i) {
    VM_WriteWord(buffer->m_pCurrent, words[i]);
    buffer->m_pCurrent += 4;
  }
}

void VMWriteBuffer_AppendWord(VMWriteBuffer* buffer, uint32_t word) { VMWriteBuffer_AppendWords(buffer, 1, &word); }

void VMWriteBuffer_AppendBool(VMWriteBuffer* buffer, bool value) { VMWriteBuffer_AppendWord(buffer, value ? 1u : 0u); }

void VMWriteBuffer_AppendInt(VMWriteBuffer* buffer, int32_t value) { VMWriteBuffer_AppendWord(buffer, uint32_t(value)); }

void VMWriteBuffer_AppendLong(VMWriteBuffer* buffer, int64_t value) {
  // The low half goes first: 0x0000000100000002 is stored as the words 2 and 1, which together
  // form one little-endian 64-bit value.
  const uint32_t words[2] = {uint32_t(uint64_t(value)), uint32_t(uint64_t(value) >> 32)};
  VMWriteBuffer_AppendWords(buffer, 2, words);
}

void VMWriteBuffer_AppendFloat(VMWriteBuffer* buffer, double value) {
  const float f = float(value);
  uint32_t word;
  std::memcpy(&word, &f, 4);
  VMWriteBuffer_AppendWord(buffer, word);
}

void VMWriteBuffer_AppendDouble(VMWriteBuffer* buffer, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  const uint32_t words[2] = {uint32_t(bits), uint32_t(bits >> 32)};
  VMWriteBuffer_AppendWords(buffer, 2, words);
}

void VMWriteBuffer_Finish(VMWriteBuffer* buffer) {
  // Only the size shrinks; the block itself is not reallocated.
  buffer->m_size = VMWriteBuffer_Length(buffer);
  VMBuffer_Changed(buffer);
}

int VM_CheckBytecode(const uint8_t* code, int32_t size, int32_t* badOffset) {
  int32_t pos = 0;
  while (pos < size) {
    if (size - pos < 4) break;
    const uint32_t word = VM_ReadWord(code + pos);
    int32_t length = 4;
    // The type bits count only when the opcode has an operand; in a branch word they belong to the
    // offset. A push of a double is 4 + 8 = 12 bytes long.
    if (VM_HasOperand(VM_Opcode(word))) length += g_VMOperandSizes[VM_FirstType(word)];
    if (size - pos < length) break;
    pos += length;
  }
  // Both breaks leave pos at the start of the instruction that does not fit: a 12-byte push at
  // offset 4 of a 10-byte unit gives 4. An empty unit passes.
  if (pos == size) return 1;
  if (badOffset != nullptr) *badOffset = pos;
  return 0;
}
