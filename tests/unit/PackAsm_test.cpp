/*
 * Turns short assembly listings into code units and compares the resulting words, names and error
 * messages with hand-written ones. The helpers call PackAsm_Assemble and either return the unit
 * or, for text that must fail, the message. The early tests look at instructions, variable
 * operands, labels and directives one unit at a time. Two later tests pass units on to
 * Pack_WriteGame: one reads the written file back through the runner's Code_Load, the other
 * expects a malformed unit to be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Main.h"
#include "GameFile_fixture.h"
#include "Pack_Code.h"
#include "Pack_Game.h"

namespace {

// Reads the code four bytes at a time; a tail shorter than a word is dropped, so a test that cares
// about length must also check the size.
std::vector<uint32_t> Words(const PackCodeUnit& unit) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i + 4 <= unit.code.size(); i += 4) words.push_back(VM_ReadWord(&unit.code[i]));
  return words;
}

// A failure here is recorded with the assembler's message but does not stop the test: the unit is
// returned as it stands, and the caller's comparisons run on it.
PackCodeUnit Assemble(const std::string& text) {
  PackCodeUnit unit;
  std::string error;
  EXPECT_TRUE(PackAsm_Assemble("unit", text, unit, error)) << error;
  return unit;
}

// The reverse of Assemble: the text must be refused, and a refused text must leave no code behind
// in the unit.
std::string AssembleError(const std::string& text) {
  PackCodeUnit unit;
  std::string error;
  EXPECT_FALSE(PackAsm_Assemble("unit", text, unit, error)) << text;
  EXPECT_TRUE(unit.code.empty());
  return error;
}

TEST(PackAsm, SingleInstructions) {
  struct Case {
    const char* text;
    std::vector<uint32_t> words;
  };
  // The bit patterns are copied out rather than typed in. 1.5 is 0x3FF8000000000000 as a double,
  // so push.d is followed by the low word 0 and then the high word 0x3FF80000; 0.25f is
  // 0x3E800000.
  uint64_t onePointFive;
  const double d = 1.5;
  std::memcpy(&onePointFive, &d, 8);
  uint32_t quarter;
  const float f = 0.25f;
  std::memcpy(&quarter, &f, 4);
  // The opcode is the top byte and the types fill the next one, first type in the low half:
  // conv.d.i has d = 0 and i = 2, which gives 0x20, while add.i.d gives 0x02. Operands too wide
  // for the low bits follow as extra words, low word first.
  const Case cases[] = {
      {"push.e 5", {0xC00F0005u}},
      {"push.e -1", {0xC00FFFFFu}},
      {"push.d 1.5", {0xC0000000u, uint32_t(onePointFive), uint32_t(onePointFive >> 32)}},
      {"push.f 0.25", {0xC0010000u, quarter}},
      {"push.i -100000", {0xC0020000u, uint32_t(-100000)}},
      {"push.l 0x100000002", {0xC0030000u, 2u, 1u}},
      {"push.b true", {0xC0040000u, 1u}},
      {"push.b false", {0xC0040000u, 0u}},
      {"push.s 3", {0xC0060000u, 3u}},
      {"push.7 2", {0xC0070000u, 2u}},
      {"conv.d.i", {0x03200000u}},
      {"add.i.d", {0x08020000u}},
      {"seq.v.v", {0x13550000u}},
      {"neg.v", {0x0D050000u}},
      {"not.b", {0x0E040000u}},
      {"dup.i", {0x82020000u}},
      {"dup.v 2", {0x82050002u}},
      {"ret.v", {0x9D050000u}},
      {"exit.i", {0x9E020000u}},
      {"popz.s", {0x9F060000u}},
      {"pop.e.v 4 0", {0x410F0004u | (5u << 20)}},
      {"pop.e.i -1, 1", {0x412F01FFu}},
      {"break", {0xFF0F0000u}},
      {"break.e 65535", {0xFF0FFFFFu}},
      {"popenv.unwind", {0xBCF00000u}},
      {"b +1", {0xB7000001u}},
      {"bf -1", {0xB9FFFFFFu}},
      {".word 0xFFFF0000, 7", {0xFFFF0000u, 7u}},
      {"call.i 45 2", {0xDA020002u, 45u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PackCodeUnit unit = Assemble(c.text);
    EXPECT_EQ(Words(unit), c.words);
    // The operands in this table are numbers, not names, so nothing is left for the packer to
    // resolve later.
    EXPECT_TRUE(unit.variables.empty());
    EXPECT_TRUE(unit.functions.empty());
  }
}

TEST(PackAsm, VariableReferences) {
  struct Case {
    const char* text;
    // The instruction and the word that follows it. Without [] the second word has 0x80000000 set;
    // an instance other than stack sets 0x20000000.
    uint32_t word, reference;
    int32_t instance;  // of the VARI reference
  };
  const Case cases[] = {
      {"push.v self.x", 0xC005FFFFu, 0xA0000000u, -1},
      {"push.v other.x", 0xC005FFFEu, 0xA0000000u, -2},
      {"push.v global.score[]", 0xC005FFFBu, 0x20000000u, -5},
      {"push.v globalvar.x", 0xC005FFFAu, 0xA0000000u, -6},
      {"push.v local.i", 0xC005FFF9u, 0xA0000000u, -7},
      {"push.v localvar.i", 0xC005FFF8u, 0xA0000000u, -8},
      {"push.v 3.speed", 0xC0050003u, 0xA0000000u, 3},
      {"push.v 100005.hp", 0xC0050005u, 0xE0000000u, 100005},
      {"push.v stack.x[]", 0xC0050000u, 0x00000000u, kPackInstanceFromStack},
      {"push.v stack.x", 0xC0050000u, 0x80000000u, kPackInstanceFromStack},
      {"pop.v.d self.x", 0x4105FFFFu, 0xA0000000u, -1},
      {"pop.i.v all.x[]", 0x4152FFFDu, 0x20000000u, -3},
  };
  // Instances from 100000 up are stored less 100000: 100005 leaves 5 in the immediate and adds
  // 0x40000000 to the second word. The reference keeps the full 100005.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PackCodeUnit unit = Assemble(c.text);
    EXPECT_EQ(Words(unit), (std::vector<uint32_t>{c.word, c.reference}));
    ASSERT_EQ(unit.variables.size(), 1u);
    // The offset is that of the instruction, not of the word after it, which would be 4.
    EXPECT_EQ(unit.variables[0].offset, 0u);
    EXPECT_EQ(unit.variables[0].instanceType, c.instance);
  }
  // A number in place of the name is the variable id itself, with no reference.
  const PackCodeUnit literal = Assemble("push.v self.100003");
  EXPECT_EQ(Words(literal), (std::vector<uint32_t>{0xC005FFFFu, 0xA0000000u | 100003u}));
  EXPECT_TRUE(literal.variables.empty());
}

TEST(PackAsm, LabelsReferencesAndDirectives) {
  // Words by line: push.v 0-1, push.e 2, slt 3, bf 4, push.s 5-6, call 7-8, popz 9, b 10, exit 11.
  // The listing has a forward and a backward jump, so labels must resolve in both directions.
  const PackCodeUnit unit = Assemble(
      "; a loop\n"
      ".locals 2\n"
      ".arguments 1\n"
      "start:  push.v self.count      ; offset 0\n"
      "        push.e 10\n"
      "        slt.i.v\n"
      "        bf end\n"
      "        push.s \"semi;colon \\\"q\\\"\"\n"
      "        call.i show_message 1\n"
      "        popz.v\n"
      "        b start\n"
      "end: exit.i\n");
  EXPECT_EQ(unit.name, "unit");
  EXPECT_EQ(unit.locals, 2u);
  EXPECT_EQ(unit.arguments, 1u);
  const std::vector<uint32_t> words = Words(unit);
  ASSERT_EQ(words.size(), 12u);
  // Branches count words from the branch itself: 11 - 4 = 7 here, and 0 - 10 = -10 below, which is
  // 0xFFFFF6 in 24 bits.
  EXPECT_EQ(words[4], 0xB9000007u);   // bf at word 4 to end at word 11
  EXPECT_EQ(words[10], 0xB7FFFFF6u);  // b at word 10 back to word 0
  EXPECT_EQ(words[11], 0x9E020000u);
  ASSERT_EQ(unit.variables.size(), 1u);
  EXPECT_EQ(unit.variables[0].name, "count");
  ASSERT_EQ(unit.functions.size(), 1u);
  EXPECT_EQ(unit.functions[0].name, "show_message");
  // Byte offset of the call at word 7: 7 * 4 = 28. The string's 20 below is word 5 in the same
  // way.
  EXPECT_EQ(unit.functions[0].offset, 28u);
  EXPECT_EQ(words[7], 0xDA020001u);
  ASSERT_EQ(unit.strings.size(), 1u);
  // A semicolon inside quotes does not begin a comment, and an escaped quote does not end the
  // string.
  EXPECT_EQ(unit.strings[0].name, "semi;colon \"q\"");
  EXPECT_EQ(unit.strings[0].offset, 20u);
}

TEST(PackAsm, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Messages are compared whole, so a change of wording in the assembler must be made here too.
  // The two-line listings show that lines count from 1 and that the line at fault is named, not
  // the first.
  const Case cases[] = {
      {"push.e 1\npusj.e 2", "unit: line 2: unknown mnemonic 'pusj'"},
      {"add.i", "unit: line 1: add needs two types, as add.i.d"},
      {"push 3", "unit: line 1: push needs one type, as push.i"},
      {"push.q 3", "unit: line 1: unknown type suffix '.q'"},
      {"b nowhere", "unit: line 1: unknown label 'nowhere'"},
      {"a:\na: exit.i", "unit: line 2: label 'a' defined twice"},
      {"push.e 70000", "unit: line 1: a 16-bit immediate out of range: 70000"},
      {"push.i 3000000000", "unit: line 1: a 32-bit integer out of range: 3000000000"},
      {"push.s \"open", "unit: line 1: string without its closing quote"},
      {"push.v x", "unit: line 1: expected a variable as instance.name, found 'x'"},
      {"push.v nobody.x", "unit: line 1: unknown instance 'nobody'"},
      {"push.v 200000.x", "unit: line 1: instance 200000 does not fit the immediate"},
      {"pop.d.d self.x", "unit: line 1: pop stores with .v, .i or .e as its first type"},
      {"call.v f 1", "unit: line 1: call takes the type .i"},
      {"exit.i 3", "unit: line 1: exit takes 0 operands, found 1"},
      {".origin 4", "unit: line 1: unknown directive '.origin'"},
      {"push.b maybe", "unit: line 1: expected true or false, found 'maybe'"},
  };
  for (const Case& c : cases) EXPECT_EQ(AssembleError(c.text), c.message) << c.text;
}

// The packer's CODE chunk read back by the runner's CODE loader.
TEST(PackAsm, CodeChunkLoadsIntoTheCodeTable) {
  PackGame game;
  // "first" already stands in the project's strings and is also pushed by the code below, so it
  // must be reused, while "hello" has to be added.
  game.strings = {"first"};
  game.code.push_back(Assemble("push.s \"hello\"\npush.s \"first\"\npopz.s\npopz.s"));
  game.code.back().name = "tql_Script_a";
  game.code.push_back(Assemble("push.e 1\nexit.i"));
  game.code.back().name = "tql_Object_b_Create_0";
  std::vector<uint8_t> file = Pack_WriteGame(game);

  // The CODE and STRG chunks.
  const int64_t code = gamefile_test::FindChunk(file, "CODE");
  const int64_t text = gamefile_test::FindChunk(file, "STRG");
  // Skips the chunk's tag and length, four bytes each. 0 stands for a chunk that was not found and
  // stops the test at the asserts.
  const uint32_t body = code < 0 ? 0 : uint32_t(code) + 8;
  const uint32_t strg = text < 0 ? 0 : uint32_t(text) + 8;
  ASSERT_NE(body, 0u);
  ASSERT_NE(strg, 0u);
  const uint32_t length = VM_ReadWord(&file[body - 4]);
  // STRG holds a count, then file offsets; each offset leads to a four-byte length with the text
  // after it.
  const auto stringAt = [&](uint32_t index) {
    return std::string(reinterpret_cast<const char*>(&file[VM_ReadWord(&file[strg + 4 + 4 * index]) + 4]));
  };
  ASSERT_EQ(Code_Load(&file[body], length, file.data(), uint32_t(file.size())), 1);
  ASSERT_EQ(Code_EntryCount(), 2);
  const char* name = nullptr;
  uint8_t* bytecode = nullptr;
  int32_t size = 0;
  ASSERT_EQ(Code_GetEntry(0, &name, &bytecode, &size), 1);
  EXPECT_STREQ(name, "tql_Script_a");
  // Two push.s of two words and two popz.s of one: 6 words, 24 bytes. The string operands are
  // therefore at bytes 4 and 12.
  EXPECT_EQ(size, 24);
  EXPECT_EQ((bytecode - file.data()) % 4, 0);
  EXPECT_EQ(stringAt(VM_ReadWord(bytecode + 4)), "hello");
  EXPECT_EQ(VM_ReadWord(bytecode + 12), 0u);  // the project's own strings come first
  EXPECT_EQ(stringAt(0), "first");
  ASSERT_EQ(Code_GetEntry(1, &name, &bytecode, &size), 1);
  EXPECT_STREQ(name, "tql_Object_b_Create_0");
  EXPECT_EQ(VM_ReadWord(bytecode), 0xC00F0001u);
  // The bytecode pointers lead into the local file buffer, so the loader is called with no chunk
  // before that buffer goes away.
  Code_Load(nullptr, 0, nullptr, 0);
}

TEST(PackAsm, CodeWriterRefusesBrokenUnits) {
  PackGame game;
  PackCodeUnit unit;
  unit.name = "cut";
  // Filled in by hand, past the assembler. The word reads 0xC0000000, and push.d wants two more
  // words after it.
  unit.code = {0x00, 0x00, 0x00, 0xC0};  // push.d without its operand
  game.code.push_back(unit);
  EXPECT_THROW(Pack_WriteGame(game), PackError);
}

}  // namespace
