// The compiler on a unit of many distinct variable names: "n0 = 0; n1 = n0;
// ..." with 1,000 and 8,000 names, each named twice. Every name is new to the
// variable-name table on each compile, so the time shows how adding and
// finding names grows with their number (linear is expected).
#include <benchmark/benchmark.h>

#include <string>

#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Variable/Variable_Register.h"
#include "Memory/MemoryManager.h"

namespace {

std::string ManyNames(int count) {
  std::string text = "n0 = 0;\n";
  for (int i = 1; i < count; ++i) {
    text.append("n").append(std::to_string(i)).append(" = n").append(std::to_string(i - 1)).append(";\n");
  }
  return text;
}

void BM_CompileDistinctNames(benchmark::State& state) {
  static bool installed = false;
  if (!installed) {
    Code_Compile_Install();
    Variable_InitBuiltins();
    Variable_InitGlobals();
    Code_Constant_Init();
    installed = true;
  }
  const int count = int(state.range(0));
  const std::string text = ManyNames(count);
  for (auto _ : state) {
    state.PauseTiming();
    Code_Variable_Free();
    CCode* code = new CCode();
    code->InitFromText(MemoryManager_StrDup(text.c_str(), __FILE__, __LINE__), 0);
    state.ResumeTiming();
    const bool ok = code->Compile("names");
    state.PauseTiming();
    if (!ok || Code_Variable_Count() != count) {
      state.SkipWithError("the unit did not compile to one entry per name");
    }
    delete code;
    state.ResumeTiming();
  }
  state.SetComplexityN(count);
}

}  // namespace

BENCHMARK(BM_CompileDistinctNames)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
