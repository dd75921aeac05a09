// Replays the fuzzing corpora of code text (compiled and run with a bound on
// its branches), of the data structures' text forms, of bytecode listed by
// the disassembler and of debug-information files (their texts and line
// tables looked up) under the sanitizers: each input compiles or is refused,
// runs or stops, is read or refused, and is listed, without touching memory
// outside it and without keeping a block.
#define TESS_CORPUS_REPLAY 1

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "../../fuzz/CodeText_fuzz.cpp"
#include "../../fuzz/DebugInfo_fuzz.cpp"
#include "../../fuzz/DSText_fuzz.cpp"
#include "../../fuzz/Disassemble_fuzz.cpp"

namespace {

int ReplayCorpus(const char* name, int (*fuzzOne)(const uint8_t*, size_t)) {
  const std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / name;
  EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
  return corpus_replay::ForEachInput(name, fuzzOne);
}

}  // namespace

TEST(CodeCorpus, EveryCodeTextCompilesOrIsRefusedAndRunsWithinItsBound) {
  // The first input sets up the compiler and the machine for good.
  codetext_fuzz::FuzzOne(reinterpret_cast<const uint8_t*>(""), 0);
  const uint32_t blocks = MemoryManager::BlocksInUse();
  EXPECT_GE(ReplayCorpus("CodeText", codetext_fuzz::FuzzOne), 10);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(CodeCorpus, AnEndlessLoopStopsWithARunErrorWhenItsBudgetIsSpent) {
  const std::string text = "while (true) { y += 1; }";
  codetext_fuzz::FuzzOne(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  EXPECT_TRUE(codetext_fuzz::g_RunStopped);
  EXPECT_EQ(g_VMBranchBudget, INT64_MAX);
  const std::string finite = "for (i = 0; i < 100; i += 1) { y += 1; }";
  codetext_fuzz::FuzzOne(reinterpret_cast<const uint8_t*>(finite.data()), finite.size());
  EXPECT_FALSE(codetext_fuzz::g_RunStopped);
}

TEST(CodeCorpus, EveryDataStructureTextReadsBackAsItWasWritten) {
  // The first structure of each kind makes its pool's slot array for good.
  for (uint8_t kind = 0; kind < 6; kind++) dstext_fuzz::FuzzOne(&kind, 1);
  const uint32_t blocks = MemoryManager::BlocksInUse();
  EXPECT_GE(ReplayCorpus("DSText", dstext_fuzz::FuzzOne), 6);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(CodeCorpus, EveryBytecodeIsListedWithinItsBytes) {
  disassemble_fuzz::FuzzOne(nullptr, 0);
  const uint32_t blocks = MemoryManager::BlocksInUse();
  EXPECT_GE(ReplayCorpus("Disassemble", disassemble_fuzz::FuzzOne), 4);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  // A push whose double is cut by the end is not listed.
  const uint8_t cut[] = {1, 0, 0x0F, 0xC0, 0, 0, 0, 0xC0, 0, 0, 0, 0};
  EXPECT_EQ(disassemble_fuzz::FuzzOne(cut, sizeof cut), 1);
}

TEST(CodeCorpus, EveryDebugInformationFileGivesLinesWithinItsTexts) {
  const uint32_t blocks = MemoryManager::BlocksInUse();
  EXPECT_GE(ReplayCorpus("DebugInfo", DebugInfo_FuzzOne), 8);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}
