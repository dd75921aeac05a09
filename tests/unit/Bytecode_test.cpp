/*
 * Pins down the instruction word and the helpers that build, split, name and check it. A word
 * holds the opcode in its top byte, then the second type, the first type and a 16-bit immediate,
 * while branches use the low 24 bits as an offset. Most expected values are written as literal
 * numbers, so a changed constant cannot alter both sides of a comparison. The last two tests cover
 * the growing write buffer and the check that instructions stay within their bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Code/VM_Bytecode.h"

namespace {

TEST(Bytecode, PushOfASmallIntegerIsOneWord) {
  EXPECT_EQ(VM_MakeWord(eVM_PUSH, eVMT_ERROR, 0, 5), 0xC00F0005u);
  // The immediate is cut to 16 bits before it is merged, otherwise the sign bits of -1 would
  // overwrite the type and opcode. Reading it extends the sign again.
  const uint32_t minusOne = VM_MakeWord(eVM_PUSH, eVMT_ERROR, 0, -1);
  EXPECT_EQ(minusOne, 0xC00FFFFFu);
  EXPECT_EQ(VM_Immediate(minusOne), -1);
  EXPECT_EQ(VM_Opcode(minusOne), eVM_PUSH);
  EXPECT_EQ(VM_FirstType(minusOne), eVMT_ERROR);
  EXPECT_EQ(VM_SecondType(minusOne), 0);
  EXPECT_FALSE(VM_HasOperand(VM_Opcode(VM_MakeWord(eVM_CONV, 0, 2, 0))));
  EXPECT_TRUE(VM_HasOperand(eVM_PUSH));
}

TEST(Bytecode, TwoTypeWordsKeepFirstAndSecondType) {
  // conv from .d to .i: first type in bits 19-16, second in 23-20.
  const uint32_t conv = VM_MakeWord(eVM_CONV, eVMT_DOUBLE, eVMT_INT, 0);
  EXPECT_EQ(conv, 0x03200000u);
  EXPECT_EQ(VM_FirstType(conv), eVMT_DOUBLE);
  EXPECT_EQ(VM_SecondType(conv), eVMT_INT);
  EXPECT_EQ(VM_MakeWord(eVM_POP, eVMT_VARIABLE, eVMT_DOUBLE, -1), 0x4105FFFFu);
}

// Bit 23 is the sign, so offsets run from -0x800000 to 0x7FFFFF. The low bit of the opcode byte
// lies just above it: in 0xB9800000 it must not leak into the offset.
TEST(Bytecode, BranchOffsetsAreSigned24BitWordCounts) {
  EXPECT_EQ(VM_BranchOffset(0xB7FFFFFFu), -1);  // the word before
  EXPECT_EQ(VM_BranchOffset(0xB7000001u), 1);   // the next word
  EXPECT_EQ(VM_BranchOffset(0xB9800000u), -0x800000);
  EXPECT_EQ(VM_BranchOffset(0xB87FFFFFu), 0x7FFFFF);
  EXPECT_EQ(VM_MakeBranch(eVM_B, -1), 0xB7FFFFFFu);
  EXPECT_EQ(VM_MakeBranch(eVM_BF, 3), 0xB9000003u);
}

// The forms are separate questions, not one classification: pop is a two-type word that also has
// an operand, and break has an operand but is none of the other three.
TEST(Bytecode, OpcodeForms) {
  struct Case {
    uint8_t op;
    bool branch, oneType, twoType, operand;
  };
  const Case cases[] = {
      {eVM_ADD, false, false, true, false},   {eVM_CONV, false, false, true, false},
      {eVM_POP, false, false, true, true},    {eVM_DUP, false, true, false, false},
      {eVM_RET, false, true, false, false},   {eVM_POPZ, false, true, false, false},
      {eVM_B, true, false, false, false},     {eVM_POPENV, true, false, false, false},
      {eVM_PUSH, false, true, false, true},   {eVM_CALL, false, true, false, true},
      {eVM_BREAK, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(VM_OpcodeName(c.op));
    EXPECT_EQ(VM_IsBranch(c.op), c.branch);
    EXPECT_EQ(VM_IsOneType(c.op), c.oneType);
    EXPECT_EQ(VM_IsTwoType(c.op), c.twoType);
    EXPECT_EQ(VM_HasOperand(c.op), c.operand);
  }
  // popz and break share a handler (low 5 bits 31); push is handler 0.
  EXPECT_EQ(eVM_POPZ & 0x1F, eVM_BREAK & 0x1F);
  // The low five bits of the opcode select the handler, so 0xC0 gives 0 and 0xDA gives 26. A new
  // opcode has to be checked against this as well as against the full byte.
  EXPECT_EQ(eVM_PUSH & 0x1F, 0);
  EXPECT_EQ(eVM_CALL & 0x1F, 26);
}

// Opcode bytes without a name give "unknown" and type numbers without a suffix give an empty
// string, so callers can print either result without a null check.
TEST(Bytecode, MnemonicsAndSuffixes) {
  const struct {
    uint8_t op;
    const char* name;
  } names[] = {{0x03, "conv"}, {0x04, "mul"},  {0x05, "div"},  {0x06, "rem"},  {0x07, "mod"},     {0x08, "add"},
               {0x09, "sub"},  {0x0A, "and"},  {0x0B, "or"},   {0x0C, "xor"},  {0x0D, "neg"},     {0x0E, "not"},
               {0x0F, "shl"},  {0x10, "shr"},  {0x11, "slt"},  {0x12, "sle"},  {0x13, "seq"},     {0x14, "sne"},
               {0x15, "sge"},  {0x16, "sgt"},  {0x41, "pop"},  {0x82, "dup"},  {0x9D, "ret"},     {0x9E, "exit"},
               {0x9F, "popz"}, {0xB7, "b"},    {0xB8, "bt"},   {0xB9, "bf"},   {0xBB, "pushenv"}, {0xBC, "popenv"},
               {0xC0, "push"}, {0xDA, "call"}, {0xFF, "break"}, {0x00, "unknown"}, {0x42, "unknown"}};
  for (const auto& n : names) EXPECT_STREQ(VM_OpcodeName(n.op), n.name) << int(n.op);
  const char* suffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", "", "", "", "", "", "", "", "", ".e"};
  for (int t = 0; t < 16; ++t) EXPECT_STREQ(VM_TypeSuffix(t), suffixes[t]) << t;
}

TEST(Bytecode, OperandSizes) {
  // Type 15 has no operand bytes because its value is the immediate inside the word, as in the
  // push of 5 above.
  const int32_t sizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int t = 0; t < 16; ++t) EXPECT_EQ(VM_OperandSize(t), sizes[t]) << t;
  // The dispatch loop's table gives the debugger's strings (type 7) 4 bytes.
  for (int t = 0; t < 16; ++t) EXPECT_EQ(g_VMOperandSizes[t], t == 7 ? 4 : sizes[t]) << t;
}

TEST(Bytecode, VariableReferenceBits) {
  const uint32_t id = 100003;
  const uint32_t ref = kVarRefNoIndex | kVarRefImmediate | id;
  // The flags lie above the id bits, so the parts can be combined with OR and separated again by
  // the two masks.
  EXPECT_EQ(ref, 0xA0000000u | id);
  EXPECT_EQ(ref & kVarRefIdMask, id);
  EXPECT_EQ(ref & kVarRefFlagMask, 0xA0000000u);
  EXPECT_EQ(ref & kVarRefInstanceId, 0u);
}

TEST(Bytecode, WriteBufferDoublesAndFinishesAtTheBytesWritten) {
  // Until it is finished, m_size is the capacity. Four words fill 16 bytes without growth, the
  // fifth needs 20 and doubles it to 32, and the long reaches 36 and doubles it to 64. Finishing
  // changes m_size to the bytes written: 36 + 4 for the float + 4 for the bool = 44.
  VMWriteBuffer buffer(16);
  EXPECT_EQ(buffer.m_size, 16);
  for (uint32_t i = 0; i < 4; ++i) VMWriteBuffer_AppendWord(&buffer, i);
  EXPECT_EQ(buffer.m_size, 16);
  VMWriteBuffer_AppendInt(&buffer, -2);
  EXPECT_EQ(buffer.m_size, 32);
  VMWriteBuffer_AppendDouble(&buffer, 1.5);  // 28 bytes
  VMWriteBuffer_AppendLong(&buffer, 0x0102030405060708LL);  // 36 bytes
  EXPECT_EQ(buffer.m_size, 64);
  VMWriteBuffer_AppendFloat(&buffer, 0.25);
  VMWriteBuffer_AppendBool(&buffer, true);
  VMWriteBuffer_Finish(&buffer);
  EXPECT_EQ(buffer.m_size, 44);

  const uint8_t* p = buffer.m_pData;
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(VM_ReadWord(p + 4 * i), i);
  EXPECT_EQ(VM_ReadWord(p + 16), 0xFFFFFFFEu);
  double d;
  // Offset 20 is not a multiple of 8, so the double is copied out instead of being read through a
  // cast pointer.
  std::memcpy(&d, p + 20, 8);  // low word first: the double's own little-endian bytes
  EXPECT_EQ(d, 1.5);
  EXPECT_EQ(VM_ReadWord(p + 28), 0x05060708u);
  EXPECT_EQ(VM_ReadWord(p + 32), 0x01020304u);
  float f;
  std::memcpy(&f, p + 36, 4);
  EXPECT_EQ(f, 0.25f);
  EXPECT_EQ(VM_ReadWord(p + 40), 1u);
}

TEST(Bytecode, CheckBytecodeFindsAnOperandPastTheEnd) {
  uint8_t code[16] = {};
  VM_WriteWord(code, VM_MakeWord(eVM_PUSH, eVMT_ERROR, 0, 5));
  VM_WriteWord(code + 4, VM_MakeWord(eVM_PUSH, eVMT_DOUBLE, 0, 0));  // needs 8 more bytes
  int32_t bad = -1;
  EXPECT_EQ(VM_CheckBytecode(code, 16, &bad), 1);
  // With 12 bytes the double keeps just half its operand. The offset reported is that of the
  // instruction at 4, not the place where the bytes run out.
  EXPECT_EQ(VM_CheckBytecode(code, 12, &bad), 0);
  EXPECT_EQ(bad, 4);
  EXPECT_EQ(VM_CheckBytecode(code, 6, &bad), 0);  // half a word
  EXPECT_EQ(bad, 4);
  EXPECT_EQ(VM_CheckBytecode(code, 0, &bad), 1);
}

}  // namespace
