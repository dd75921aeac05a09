/*
 * Exercises code objects from loading through compiling to execution, with fakes in place of the
 * front end, the generator and both engines. Tests lay out a small game file in memory, load its
 * code table and then add entries, which become objects pointing into that image. The fakes count
 * their calls and return different numbers, so a test can tell which engine ran. Nearly everything
 * under test is global state, so the fixture resets it before and after each test. The final test
 * covers the joining of texts on its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_TextAppend.h"
#include "Files/Code/VMState.h"
#include "Files/Base/GameFile.h"
#include "Pack_Game.h"
#include "Memory/MemoryManager.h"

namespace {

// Appends a NUL-terminated text padded to whole words; returns its offset.
uint32_t AddText(PackImage& image, const char* s) {
  // The offset is taken before the characters are written, so it points at the text itself.
  const uint32_t at = image.Pos();
  image.Raw(s, std::strlen(s) + 1);
  while (image.Pos() % 4 != 0) image.U8(0);
  return at;
}

// Describes one code entry to be laid out. Its byte length is derived from the words, so a test
// that wants a wrong length has to patch the image afterwards.
struct Entry {
  const char* name;  // null: no name
  std::vector<uint32_t> words;
};

// Lays out a game file image: "FORM", then a CODE chunk with the entries.
// Returns the chunk body's offset and length.
void BuildCode(PackImage& image, const std::vector<Entry>& entries, uint32_t* body, uint32_t* length) {
  // Lengths and offsets are written as zeros first and patched once the positions they describe
  // are known. The body holds the entry count, a table of offsets, the entry records and then the
  // names. Offsets count from the start of the image, not from the chunk.
  image.bytes.clear();
  image.Raw("FORM", 4);
  image.U32(0);
  image.Raw("CODE", 4);
  const uint32_t lengthAt = image.Pos();
  image.U32(0);
  *body = image.Pos();
  image.U32(uint32_t(entries.size()));
  const uint32_t table = image.Pos();
  for (size_t i = 0; i < entries.size(); ++i) image.U32(0);
  std::vector<uint32_t> nameFixups;
  for (size_t i = 0; i < entries.size(); ++i) {
    image.PatchU32(table + 4 * uint32_t(i), image.Pos());
    nameFixups.push_back(image.Pos());
    image.U32(0);
    image.U32(uint32_t(entries[i].words.size() * 4));
    for (uint32_t w : entries[i].words) image.U32(w);
  }
  // Names follow all the records. An entry without a name keeps the zero written in its name
  // field.
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].name != nullptr) image.PatchU32(nameFixups[i], AddText(image, entries[i].name));
  *length = image.Pos() - *body;
  image.PatchU32(lengthAt, *length);
  // The outer length leaves out the 8 bytes of its own tag and length field.
  image.PatchU32(4, image.Pos() - 8);
}

// Records what the virtual machine was given on its latest call. The pointers still belong to the
// code object; the name is copied.
struct VMCall {
  int count = 0;
  std::string name;
  VMBuffer* bytecode = nullptr;
  VMBuffer* debugInfo = nullptr;
  const char* source = nullptr;
};
VMCall g_VMCall;
// Answers 42 where the fake interpreter answers 7, so the result shows which engine was chosen.
int FakeVMExecute(CCode* code, CInstance*, CInstance*, RValue* result) {
  ++g_VMCall.count;
  g_VMCall.name = code->m_pName != nullptr ? code->m_pName : "";
  g_VMCall.bytecode = code->m_pVMInstructions;
  g_VMCall.debugInfo = code->m_pVMDebugInfo;
  g_VMCall.source = code->m_pSourceText;
  if (result != nullptr) RValue_SetReal(result, 42);
  return 1;
}

int g_Interpreted = 0;
int FakeInterpret(CInstance*, CInstance*, CCode*, RValue* result) {
  ++g_Interpreted;
  if (result != nullptr) RValue_SetReal(result, 7);
  return 1;
}
// Fails the way a real run does: it records an error and returns 0, leaving the result untouched.
int FailingInterpret(CInstance*, CInstance*, CCode* code, RValue*) {
  Code_CompileError(code, 0, "boom");
  return 0;
}

int g_FrontEnd = 0;
// Turns any expression into the constant 6 whatever its text is, and lets programs through
// unchanged.
int FrontEnd(CCode* code) {
  ++g_FrontEnd;
  // "2*3": folded to a constant expression.
  if (code->m_kind == eCODE_EXPRESSION) {
    code->m_kind = eCODE_CONSTANT;
    RValue_SetReal(&code->m_constant, 6);
  }
  return 1;
}
// Hands over buffers that exist but hold zero bytes, which differs from handing over null as the
// next generator does for its line table.
void GenerateEmpty(CCode*, VMBuffer** bytecode, VMBuffer** debugInfo) {
  auto* code = new VMWriteBuffer(16);
  VMWriteBuffer_Finish(code);
  *bytecode = code;
  auto* lines = new VMWriteBuffer(16);
  VMWriteBuffer_Finish(lines);
  *debugInfo = lines;
}
void GenerateOneWord(CCode*, VMBuffer** bytecode, VMBuffer** debugInfo) {
  auto* code = new VMWriteBuffer(16);
  VMWriteBuffer_AppendWord(code, VM_MakeWord(eVM_PUSH, eVMT_ERROR, 0, 1));
  VMWriteBuffer_Finish(code);
  *bytecode = code;
  *debugInfo = nullptr;
}

std::vector<std::string>& g_Console = console_capture::ConsoleTexts();

class CodeTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override {
    // Reset starts capturing the console again, so the release has to come after it.
    Reset();
    console_capture::ReleaseConsole();
  }
  // Code objects are freed before the game file because their bytecode can point into it. Clearing
  // the engines keeps one test's fakes out of the next.
  static void Reset() {
    Code_FreeTable();
    Code_FreeErrors();
    Code_FreeArguments();
    Code_Load(nullptr, 0, nullptr, 0);
    GameFile_Free();
    g_Code.bytecode = false;
    g_Code.useVM = true;
    g_Code.native = false;
    g_CodeEngines = CodeEngines{};
    g_ErrorState.codeError = 0;
    g_ErrorState.fatalError = 0;
    g_ErrorState.errorOccurred = 0;
    g_VMCall = VMCall{};
    g_Interpreted = 0;
    g_FrontEnd = 0;
    console_capture::CaptureConsoleTexts();
  }
};

const uint32_t kPush5 = 0xC00F0005u;
const uint32_t kPopz = VM_MakeWord(eVM_POPZ, eVMT_INT, 0, 0);

TEST_F(CodeTest, CodeEntriesBecomeCodeObjectsOverTheFile) {
  PackImage image;
  uint32_t body, length;
  BuildCode(image, {{"tql_Script_a", {kPush5, kPopz}}, {nullptr, {}}}, &body, &length);
  ASSERT_EQ(Code_Load(&image.bytes[body], length, image.bytes.data(), image.Pos()), 1);
  EXPECT_TRUE(g_Code.bytecode);
  EXPECT_EQ(Code_EntryCount(), 2);

  // Each call returns the index of the new table slot, whatever entry it names. Entry -1 takes a
  // slot without an object, and an entry beyond the table makes an object without bytecode. A
  // second argument of 1 makes an expression instead of a program.
  EXPECT_EQ(Code_AddEntry(0, 0), 0);
  EXPECT_EQ(Code_AddEntry(-1, 0), 1);
  EXPECT_EQ(Code_AddEntry(1, 1), 2);
  EXPECT_EQ(Code_AddEntry(9, 0), 3);  // beyond the table

  CCode* code = Code_GetByIndex(0);
  ASSERT_NE(code, nullptr);
  EXPECT_STREQ(code->m_pName, "tql_Script_a");
  EXPECT_EQ(code->m_kind, eCODE_PROGRAM);
  EXPECT_EQ(code->m_compiled, 1);
  EXPECT_EQ(code->m_index, 0);
  ASSERT_NE(code->m_pVMInstructions, nullptr);
  EXPECT_EQ(code->m_pVMInstructions->m_size, 8);
  // 12 is the count plus two table offsets, and 8 is the entry's name offset and length. The
  // object points straight at the file's bytes, so the image has to outlive any use of them.
  EXPECT_EQ(code->m_pVMInstructions->m_pData, &image.bytes[body + 12 + 8]);  // in place, not copied
  EXPECT_EQ(code->m_pText, nullptr);  // no debug-information file
  EXPECT_EQ(code->m_pVMDebugInfo, nullptr);

  EXPECT_EQ(Code_GetByIndex(1), nullptr);
  CCode* empty = Code_GetByIndex(2);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->m_kind, eCODE_EXPRESSION);
  EXPECT_EQ(empty->m_pName, nullptr);
  ASSERT_NE(empty->m_pVMInstructions, nullptr);
  // An entry with no words gets a buffer of size 0, while an entry outside the table gets no
  // buffer at all.
  EXPECT_EQ(empty->m_pVMInstructions->m_size, 0);
  CCode* outside = Code_GetByIndex(3);
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->m_pVMInstructions, nullptr);
  EXPECT_STREQ(outside->m_pText, "");

  EXPECT_EQ(Code_GetByIndex(4), nullptr);  // index equal to the count
  EXPECT_EQ(Code_GetByIndex(-1), nullptr);

  // The code list holds the three objects made from entries, newest first;
  // destroying one unlinks it.
  EXPECT_EQ(g_Code.listCount, 3);
  EXPECT_EQ(g_Code.pList, outside);
  delete outside;
  // The table still holds the deleted pointer, and freeing the table in the teardown would delete
  // it a second time.
  g_Code.ppTable[3] = nullptr;
  EXPECT_EQ(g_Code.listCount, 2);
  EXPECT_EQ(g_Code.pList, empty);
}

TEST_F(CodeTest, TableCapacityStartsAtTheEntryCountThenGrowsByHalf) {
  PackImage image;
  uint32_t body, length;
  BuildCode(image, {{"a", {}}, {"b", {}}}, &body, &length);
  ASSERT_EQ(Code_Load(&image.bytes[body], length, image.bytes.data(), image.Pos()), 1);
  // Capacity after each of six additions. It starts at 2 for the two entries and then grows by
  // half, rounded up: 2 to 3, 3 to 5, 5 to 8.
  const int32_t expected[] = {2, 2, 3, 5, 5, 8};
  for (int32_t expectedCapacity : expected) {
    Code_AddEntry(0, 0);
    EXPECT_EQ(g_Code.tableCapacity, expectedCapacity);
  }
  // Without code entries the table still grows.
  Code_FreeTable();
  // With nothing loaded the capacity starts from zero, and half of zero adds nothing, so the first
  // addition has to give room for one.
  Code_Load(nullptr, 0, nullptr, 0);
  Code_AddEntry(-1, 0);
  EXPECT_EQ(g_Code.tableCapacity, 1);
  EXPECT_EQ(g_Code.tableCount, 1);
}

// The CODE table points into the game file: freeing the file forgets it, so
// code made after a second file without a CODE chunk reads nothing of the first.
TEST_F(CodeTest, FreeingTheGameFileForgetsItsCodeTable) {
  PackImage image;
  uint32_t body, length;
  BuildCode(image, {{"a", {kPush5}}}, &body, &length);
  ASSERT_EQ(Code_Load(&image.bytes[body], length, image.bytes.data(), image.Pos()), 1);
  ASSERT_EQ(Code_EntryCount(), 1);
  GameFile_Free();
  EXPECT_EQ(Code_EntryCount(), 0);
  const char* name = nullptr;
  uint8_t* bytecode = nullptr;
  int32_t bytes = 0;
  // The lookup has to report failure instead of following the old table into memory that has been
  // given back.
  EXPECT_EQ(Code_GetEntry(0, &name, &bytecode, &bytes), 0);
  Code_AddEntry(0, 0);
  EXPECT_EQ(Code_GetByIndex(0)->m_pVMInstructions, nullptr);
}

// One bad entry does not spoil the others: loading returns 0 and prints a line for each of the
// three bad ones, yet the good entry keeps its bytecode.
TEST_F(CodeTest, BadEntriesAreReportedAndLoadWithoutBytecode) {
  PackImage image;
  uint32_t body, length;
  BuildCode(image,
            {{"good", {kPush5}},
             {"truncated", {VM_MakeWord(eVM_PUSH, eVMT_DOUBLE, 0, 0), 0}},  // operand half missing
             {"long", {kPush5}},
             {"badname", {kPush5}}},
            &body, &length);
  // Entry 2 claims more bytecode than the file holds; entry 3 names a text
  // outside the file.
  const uint32_t table = body + 4;
  // Table slots are 4 bytes, so entry 2 is found at +8 and entry 3 at +12. In a record the name
  // offset comes first and the byte length 4 bytes later.
  const uint32_t entry2 = VM_ReadWord(&image.bytes[table + 8]);
  image.PatchU32(entry2 + 4, 0x1000);
  const uint32_t entry3 = VM_ReadWord(&image.bytes[table + 12]);
  image.PatchU32(entry3, 0x7FFFFFF0);
  EXPECT_EQ(Code_Load(&image.bytes[body], length, image.bytes.data(), image.Pos()), 0);
  int reports = 0;
  for (const std::string& line : g_Console) reports += line.rfind("Code_Load: code entry ", 0) == 0;
  EXPECT_EQ(reports, 3);
  for (int i = 0; i < 4; ++i) Code_AddEntry(i, 0);
  ASSERT_NE(Code_GetByIndex(0)->m_pVMInstructions, nullptr);
  // Entry 3 has sound bytecode and just a bad name, but it is dropped as a whole like the other
  // two.
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(Code_GetByIndex(i)->m_pVMInstructions, nullptr) << i;
    EXPECT_STREQ(Code_GetByIndex(i)->m_pText, "") << i;
  }

  // A count that does not fit the chunk keeps no table at all.
  image.PatchU32(body, 1000);
  EXPECT_EQ(Code_Load(&image.bytes[body], length, image.bytes.data(), image.Pos()), 0);
  EXPECT_EQ(Code_EntryCount(), 0);
  // A chunk that runs past the file.
  EXPECT_EQ(Code_Load(&image.bytes[body], image.Pos(), image.bytes.data(), image.Pos()), 0);
}

TEST_F(CodeTest, DebugInformationGivesTextAndLineTable) {
  PackImage image;
  uint32_t body, length;
  BuildCode(image, {{"a", {kPush5, kPopz}}, {"b", {kPush5}}}, &body, &length);
  ASSERT_EQ(Code_Load(&image.bytes[body], length, image.bytes.data(), image.Pos()), 1);

  // Debug image: DBGI table (2), SCPT table (2), records.
  PackImage debug;
  // Zero in a table means that there is no record, so no real record may start there. Entry 1
  // relies on this below: its text slot stays 0 and its text is null.
  debug.U32(0);  // offset 0 stays unused
  const uint32_t dbgi = debug.Pos();
  debug.U32(0);
  debug.U32(0);
  const uint32_t scpt = debug.Pos();
  debug.U32(0);
  debug.U32(0);
  const uint32_t lines = debug.Pos();
  // The count is in words, and the words come in pairs. In the second pair, 4 is the byte offset
  // of the popz word and 7 is where "y" starts in the text.
  debug.U32(4);  // four words: two entries
  for (uint32_t w : {0u, 0u, 4u, 7u}) debug.U32(w);
  const uint32_t text = AddText(debug, "x = 5;\ny = 6;");
  // Text is reached in two steps: the table slot leads to this record, and the record holds the
  // offset of the characters.
  const uint32_t record = debug.Pos();
  debug.U32(text);
  debug.PatchU32(dbgi, lines);
  debug.PatchU32(scpt, record);
  debug.PatchU32(dbgi + 4, 0x7FFFFFF0);  // entry 1: a line table outside the image
  // The image is copied into a block from the memory manager before it is handed to the game file,
  // and the test does not free that block itself.
  uint8_t* const file = static_cast<uint8_t*>(MemoryManager::Alloc(debug.Pos(), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(file, debug.bytes.data(), debug.Pos());
  GameFile_SetDebugImage(file, debug.Pos());
  g_GameFile.pDebugDBGI = file + dbgi;
  g_GameFile.debugDBGICount = 2;
  g_GameFile.pDebugSCPT = file + scpt;
  g_GameFile.debugSCPTCount = 2;

  Code_AddEntry(0, 0);
  Code_AddEntry(1, 0);
  const CCode* a = Code_GetByIndex(0);
  EXPECT_STREQ(a->m_pText, "x = 5;\ny = 6;");
  EXPECT_EQ(a->m_pSourceText, a->m_pText);
  ASSERT_NE(a->m_pVMDebugInfo, nullptr);
  EXPECT_EQ(a->m_pVMDebugInfo->m_size, 16);
  // The object's line table starts after the count word, so its size is 4 words of 4 bytes, 16.
  EXPECT_EQ(a->m_pVMDebugInfo->m_pData, file + lines + 4);
  EXPECT_EQ(Code_GetByIndex(1)->m_pVMDebugInfo, nullptr);
  EXPECT_EQ(Code_GetByIndex(1)->m_pText, nullptr);
}

TEST_F(CodeTest, ExecuteRunsBytecodeOnTheVirtualMachine) {
  PackImage image;
  uint32_t body, length;
  BuildCode(image, {{"tql_Object_o_Step_0", {kPush5}}, {"none", {}}}, &body, &length);
  ASSERT_EQ(Code_Load(&image.bytes[body], length, image.bytes.data(), image.Pos()), 1);
  Code_AddEntry(0, 0);
  Code_AddEntry(1, 0);
  g_CodeEngines.pVMExecute = FakeVMExecute;
  g_CodeEngines.pInterpret = FakeInterpret;
  g_ErrorState.codeError = 1;  // every run clears it

  RValue result{};
  EXPECT_EQ(Code_Execute(nullptr, nullptr, Code_GetByIndex(0), &result), 1);
  EXPECT_EQ(g_ErrorState.codeError, 0);
  EXPECT_EQ(g_VMCall.count, 1);
  EXPECT_EQ(g_VMCall.name, "tql_Object_o_Step_0");
  EXPECT_EQ(g_VMCall.bytecode, Code_GetByIndex(0)->m_pVMInstructions);
  EXPECT_EQ(result.val, 42);
  // Empty bytecode runs nothing and succeeds.
  EXPECT_EQ(Code_Execute(nullptr, nullptr, Code_GetByIndex(1), &result), 1);
  EXPECT_EQ(g_VMCall.count, 1);
  EXPECT_EQ(g_Interpreted, 0);
}

TEST_F(CodeTest, ConstantExpressionRunsWithoutAnInterpreter) {
  // No generator and no virtual machine are installed. Compiling still succeeds, and both settings
  // below have to take the number from the object itself.
  g_CodeEngines.pFrontEnd = FrontEnd;
  g_CodeEngines.pInterpret = FakeInterpret;
  CCode code;
  code.InitFromText("2*3", 1);
  EXPECT_EQ(code.m_madeFromText, 1);
  EXPECT_EQ(code.m_index, -1);
  ASSERT_EQ(code.Compile("expr"), 1);
  EXPECT_EQ(code.m_kind, eCODE_CONSTANT);
  RValue result{};
  // The result starts as a string so that the first run has to replace a value that owns memory.
  RValue_SetString(&result, "old");
  for (bool vm : {true, false}) {
    g_Code.useVM = vm;
    EXPECT_EQ(Code_Execute(nullptr, nullptr, &code, &result), 1);
    EXPECT_EQ(RValue_Kind(&result), VALUE_REAL);
    EXPECT_EQ(result.val, 6);
  }
  EXPECT_EQ(g_Interpreted, 0);
}

TEST_F(CodeTest, CompileCopiesTheNameAndRefusesASecondCompile) {
  g_CodeEngines.pFrontEnd = FrontEnd;
  CCode code;
  code.InitFromText("x = 1", 0);
  ASSERT_EQ(code.Compile("Object obj_a\tStep"), 1);
  // Blanks and tabs in the name become underscores in the object's own copy.
  EXPECT_STREQ(code.m_pName, "Object_obj_a_Step");
  EXPECT_EQ(code.m_compiled, 1);
  // The refusal comes after the name is replaced: the object is now called "again" although the
  // front end did not run a second time. A null name likewise clears the old one.
  EXPECT_EQ(code.Compile("again"), 0);
  EXPECT_EQ(g_FrontEnd, 1);
  EXPECT_STREQ(code.m_pName, "again");
  EXPECT_STREQ(g_ErrorState.pLastCodeError,
               "Error in code at line 1:\n   x = 1\n\nat position 1: Internal Error: Recompiling compiled code.");
  ASSERT_EQ(code.Compile(nullptr), 0);
  EXPECT_EQ(code.m_pName, nullptr);
}

TEST_F(CodeTest, CompileWithTheVirtualMachineKeepsOnlyNonEmptyBytecode) {
  g_CodeEngines.pFrontEnd = FrontEnd;
  g_CodeEngines.pGenerate = GenerateEmpty;
  CCode empty;
  empty.InitFromText("", 0);
  ASSERT_EQ(empty.Compile("e"), 1);
  // Generated bytecode of zero bytes is not kept, so the pointer is null here, unlike an empty
  // entry loaded from a file. The line table is kept even when empty.
  EXPECT_EQ(empty.m_pVMInstructions, nullptr);
  ASSERT_NE(empty.m_pVMDebugInfo, nullptr);
  EXPECT_STREQ(empty.m_pSourceText, "");

  g_CodeEngines.pGenerate = GenerateOneWord;
  CCode one;
  const char* text = "return 1";
  one.InitFromText(text, 0);
  ASSERT_EQ(one.Compile("one"), 1);
  ASSERT_NE(one.m_pVMInstructions, nullptr);
  EXPECT_EQ(one.m_pVMInstructions->m_size, 4);
  EXPECT_STREQ(one.m_pSourceText, text);
  EXPECT_NE(one.m_pSourceText, text);  // a copy
}

TEST_F(CodeTest, TreeInterpreterPathAndItsErrors) {
  g_Code.useVM = false;
  g_CodeEngines.pFrontEnd = FrontEnd;
  g_CodeEngines.pInterpret = FakeInterpret;
  CCode code;
  code.InitFromText("x = 1", 0);
  RValue result{};

  // The compiled flag is checked before the instances, so this reports the uncompiled code
  // although both instances are null as well.
  EXPECT_EQ(Code_Execute(nullptr, nullptr, &code, &result), 0);
  EXPECT_STREQ(g_ErrorState.pLastCodeError,
               "Error in code at line 1:\n   x = 1\n\nat position 1: Internal Error: Executing non-compiled code->");

  ASSERT_EQ(code.Compile("c"), 1);
  // The tree interpreter path refuses null instances, whereas the virtual machine path above
  // accepted them.
  EXPECT_EQ(Code_Execute(nullptr, nullptr, &code, &result), 0);
  EXPECT_NE(std::strstr(g_ErrorState.pLastCodeError, "Internal Error: Executing code for nil instance."), nullptr);

  // Any non-null address will do, because the fake interpreters ignore their instances.
  CInstance* const self = reinterpret_cast<CInstance*>(&result);  // never dereferenced
  EXPECT_EQ(Code_Execute(self, self, &code, &result), 1);
  EXPECT_EQ(g_Interpreted, 1);
  EXPECT_EQ(result.val, 7);

  // A failing run: "ERROR" as the result, or a non-fatal report.
  g_CodeEngines.pInterpret = FailingInterpret;
  // On failure the result is overwritten with the string "ERROR", so the 7 from the earlier run
  // cannot be mistaken for an answer.
  EXPECT_EQ(Code_ExecuteWithResult(self, self, &code, &result), 0);
  ASSERT_EQ(RValue_Kind(&result), VALUE_STRING);
  EXPECT_STREQ(result.pString, "ERROR");
  // Earlier failures may have printed lines too, and the search below should see just those of the
  // next run.
  g_Console.clear();
  EXPECT_EQ(Code_ExecuteReportErrors(self, self, &code, &result), 0);
  // This variant prints the error and then clears it, so the failed run leaves no pending code
  // error and no fatal one.
  EXPECT_EQ(g_ErrorState.codeError, 0);
  EXPECT_EQ(g_ErrorState.fatalError, 0);
  bool reported = false;
  for (const std::string& line : g_Console) reported |= line.rfind("ERROR!!! :: ", 0) == 0 && line.find("boom") != std::string::npos;
  EXPECT_TRUE(reported);
  RValue_Free(&result);
}

TEST_F(CodeTest, TextOffsetsWithoutBytecode) {
  // The text starts at offset 4, because offset 0 stands for no text. With no code table loaded,
  // the first argument of Code_AddEntry is such an offset and not an entry index.
  const char file[] = "\0\0\0\0x = 1;\0";
  uint8_t image[sizeof file];
  std::memcpy(image, file, sizeof file);
  GameFile_SetFrame(image, sizeof image);
  Code_AddEntry(4, 0);
  Code_AddEntry(0, 0);
  Code_AddEntry(4000, 0);  // outside the file
  EXPECT_STREQ(Code_GetByIndex(0)->m_pText, "x = 1;");
  // The object holds source text that has still to be compiled, and it stays out of the code list.
  EXPECT_EQ(Code_GetByIndex(0)->m_compiled, 0);
  EXPECT_EQ(Code_GetByIndex(1)->m_pText, nullptr);
  EXPECT_EQ(Code_GetByIndex(2)->m_pText, nullptr);
  EXPECT_EQ(g_Code.listCount, 0);
}

TEST_F(CodeTest, NativeEntries) {
  // Static because a lambda converted to a plain function pointer cannot capture a local.
  static int ran = 0;
  static const CodeNativeEntry table[] = {{"tql_Script_native", [](CInstance*, CInstance*) { ++ran; }}};
  g_Code.native = true;
  g_CodeEngines.pNativeTable = table;
  g_CodeEngines.nativeCount = 1;
  Code_AddEntry(0, 0);
  Code_AddEntry(1, 0);
  EXPECT_STREQ(Code_GetByIndex(0)->m_pName, "tql_Script_native");
  EXPECT_STREQ(Code_GetByIndex(0)->m_pText, "");
  EXPECT_EQ(Code_Execute(nullptr, nullptr, Code_GetByIndex(0), nullptr), 1);
  // Index 1 lies outside the one-entry native table. The object still exists, and running it
  // succeeds without doing anything.
  EXPECT_EQ(Code_Execute(nullptr, nullptr, Code_GetByIndex(1), nullptr), 1);
  EXPECT_EQ(ran, 1);
}

TEST_F(CodeTest, FreeArgumentsReleasesTheSlots) {
  RValue_SetString(&ScriptArgumentSlots[0], "first");
  RValue_SetString(&ScriptArgumentSlots[15], "last");
  // Counted after both strings are in place, so the drop of exactly two is one block for each
  // slot.
  const uint32_t blocks = MemoryManager::BlocksInUse();
  Code_FreeArguments();
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks - 2);
  EXPECT_EQ(RValue_Kind(&ScriptArgumentSlots[0]), VALUE_UNDEFINED);
  EXPECT_EQ(RValue_Kind(&ScriptArgumentSlots[15]), VALUE_UNDEFINED);
}

}  // namespace

// Every join of texts (the add of both interpreters, its fast forms and
// constant folding) is made in one place under one limit: the longest text a
// string value holds. A longer join makes nothing.
TEST(CodeTextJoin, OneLimitAndOneJoin) {
  // The argument is the joined length without the terminator. The limit itself still fits and one
  // more does not.
  EXPECT_TRUE(TextJoinFits(0));
  EXPECT_TRUE(TextJoinFits(size_t(kStringMaxLength)));
  EXPECT_FALSE(TextJoinFits(size_t(kStringMaxLength) + 1));
  EXPECT_FALSE(TextJoinFits(SIZE_MAX));
  struct Case {
    const char* a;
    const char* b;
    const char* joined;
  };
  const Case cases[] = {
      {"ab", "cd", "abcd"}, {nullptr, "x", "x"}, {"x", nullptr, "x"}, {nullptr, nullptr, ""}, {"", "", ""}};
  for (const Case& c : cases) {
    // A null part counts as empty, and two nulls still give a block holding an empty text. The
    // caller owns that block and frees it.
    char* const text = JoinTexts(c.a, c.b);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.joined);
    // The block has room for the join and its terminator.
    EXPECT_GE(MemoryManager_OwnSize(text), std::strlen(c.joined) + 1);
    MemoryManager::Free(text);
  }
}
