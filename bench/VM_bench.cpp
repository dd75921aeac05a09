// The dispatch loop: a loop of arithmetic on instance variables, a loop of
// integer arithmetic on the stack, and loops of builtin and script calls.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Code/Script_Main.h"
#include "Files/Code/Variable_Main.h"

namespace {

// These flag bits share the operand word with the variable id, so an id must leave them clear.
constexpr uint32_t kSelfNoIndex = kVarRefNoIndex | kVarRefImmediate;
constexpr int32_t kVarI = 100000;
constexpr int32_t kVarX = 100001;

// Writes bytecode words and patches branches to labels placed later.
struct Code {
  std::vector<uint32_t> words;

  int32_t Here() const { return int32_t(words.size()); }
  void Op(uint8_t op, uint8_t first, uint8_t second = 0, int32_t immediate = 0) {
    words.push_back(VM_MakeWord(op, first, second, immediate));
  }
  // The value travels in the instruction word itself, so it takes one word where PushI takes two;
  // it has to fit the immediate field.
  void PushE(int32_t v) { Op(eVM_PUSH, eVMT_ERROR, 0, v); }
  void PushI(int32_t v) {
    Op(eVM_PUSH, eVMT_INT);
    words.push_back(uint32_t(v));
  }
  void PushSelf(int32_t id) {
    Op(eVM_PUSH, eVMT_VARIABLE, 0, -1);
    words.push_back(kSelfNoIndex | uint32_t(id));
  }
  void PopSelf(int32_t id, uint8_t type) {
    Op(eVM_POP, eVMT_VARIABLE, type, -1);
    words.push_back(kSelfNoIndex | uint32_t(id));
  }
  void Call(int32_t id, int argc) {
    Op(eVM_CALL, eVMT_INT, 0, argc);
    words.push_back(uint32_t(id));
  }
  // Offsets count words from the branch's own word. Returns that word's index; a forward branch
  // leaves target at 0 and passes the index to Land once its destination is reached.
  int32_t Branch(uint8_t op, int32_t target = 0) {
    words.push_back(VM_MakeBranch(op, target - Here()));
    return Here() - 1;
  }
  // Rebuilds the branch with its opcode kept and the distance to the next word to be written. In
  // VariableLoop the exit branch is word 9 and lands at 26, giving 17.
  void Land(int32_t at) { words[size_t(at)] = VM_MakeBranch(VM_Opcode(words[size_t(at)]), Here() - at); }

  // The buffer is given the address of the words, not a copy made here, so finish emitting first
  // and keep this object alive while the buffer is in use.
  VMBuffer Buffer() { return VMBuffer(reinterpret_cast<uint8_t*>(words.data()), int32_t(4 * words.size()), false); }
};

void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

struct World {
  CInstance self{100001, 0, 0.0f, 0.0f};
  World() {
    Instance_Init();
    VM_Init();
    Variable_InitGlobals();
    // Added only to an empty table, making it the first entry; BM_BuiltinCalls calls id 0.
    if (g_Builtins.count == 0) Code_Function_Add("nothing", F_Nothing, 1);
  }
};
// Built on the first call and shared by the benchmarks, so variables stored on self outlast a run.
World& TheWorld() {
  static World world;
  return world;
}

// for (i = 0; i < n; i += 1) x = x + i * 2;   as the generator writes it.
Code VariableLoop(int32_t n) {
  Code c;
  c.PushE(0);
  c.Op(eVM_CONV, eVMT_INT, eVMT_VARIABLE);
  c.PopSelf(kVarI, eVMT_VARIABLE);
  const int32_t loop = c.Here();
  c.PushSelf(kVarI);
  c.PushI(n);
  // The first type is that of the top of the stack: n is an integer, i below it a value.
  c.Op(eVM_SLT, eVMT_INT, eVMT_VARIABLE);
  const int32_t exit = c.Branch(eVM_BF);
  c.PushSelf(kVarX);
  c.PushSelf(kVarI);
  c.PushE(2);
  c.Op(eVM_MUL, eVMT_INT, eVMT_VARIABLE);
  c.Op(eVM_ADD, eVMT_VARIABLE, eVMT_VARIABLE);
  c.PopSelf(kVarX, eVMT_VARIABLE);
  c.PushSelf(kVarI);
  c.PushE(1);
  c.Op(eVM_ADD, eVMT_INT, eVMT_VARIABLE);
  c.PopSelf(kVarI, eVMT_VARIABLE);
  c.Branch(eVM_B, loop);
  c.Land(exit);
  return c;
}

// repeat (n) { k = k + 3 * 5 } with the counter and k on the stack as integers.
Code StackLoop(int32_t n) {
  Code c;
  c.PushE(0);  // k
  c.PushI(n);  // the counter
  const int32_t loop = c.Here();
  // The comparison consumes its operands, so it tests a copy. With n = 2 the body runs at 2 and 1
  // and leaves at 0; zero or a negative n skips it.
  c.Op(eVM_DUP, eVMT_INT);
  c.PushE(0);
  c.Op(eVM_SLE, eVMT_INT, eVMT_INT);
  const int32_t exit = c.Branch(eVM_BT);
  c.PushE(-1);
  c.Op(eVM_ADD, eVMT_INT, eVMT_INT);  // counter - 1 ... then swap to reach k
  c.Op(eVM_POP, eVMT_ERROR, eVMT_INT, 1);  // k on top
  c.PushE(3);
  c.PushE(5);
  c.Op(eVM_MUL, eVMT_INT, eVMT_INT);
  c.Op(eVM_ADD, eVMT_INT, eVMT_INT);
  c.Op(eVM_POP, eVMT_ERROR, eVMT_INT, 1);  // the counter on top again
  c.Branch(eVM_B, loop);
  c.Land(exit);
  // Both k and the counter are still on the stack at the exit, and each needs its own pop.
  c.Op(eVM_POPZ, eVMT_INT);
  c.Op(eVM_POPZ, eVMT_INT);
  return c;
}

// repeat (n) { callee(1) } for a builtin or script id.
Code CallLoop(int32_t n, int32_t id) {
  Code c;
  c.PushI(n);
  const int32_t loop = c.Here();
  c.Op(eVM_DUP, eVMT_INT);
  c.PushE(0);
  c.Op(eVM_SLE, eVMT_INT, eVMT_INT);
  const int32_t exit = c.Branch(eVM_BT);
  c.PushE(1);
  c.Op(eVM_CONV, eVMT_INT, eVMT_VARIABLE);
  c.Call(id, 1);
  // Drops the call's result, so that the counter is on top again for the integer add.
  c.Op(eVM_POPZ, eVMT_VARIABLE);
  c.PushE(-1);
  c.Op(eVM_ADD, eVMT_INT, eVMT_INT);
  c.Branch(eVM_B, loop);
  c.Land(exit);
  c.Op(eVM_POPZ, eVMT_INT);
  return c;
}

// The buffer is built before the timed loop, so only execution and the result's setup are
// measured.
void Run(benchmark::State& state, Code& code, int64_t itemsPerRun) {
  World& world = TheWorld();
  VMBuffer buffer = code.Buffer();
  for (auto _ : state) {
    RValue result{};
    VM_Execute("bench", &world.self, &world.self, &buffer, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations() * itemsPerRun);
}

void BM_VariableLoop(benchmark::State& state) {
  Code code = VariableLoop(int32_t(state.range(0)));
  Run(state, code, state.range(0) * 15);  // instructions per pass
}
BENCHMARK(BM_VariableLoop)->Arg(10000);

void BM_StackLoop(benchmark::State& state) {
  Code code = StackLoop(int32_t(state.range(0)));
  // Four instructions test the counter, three decrement and swap, four update k, two swap back and
  // branch. Setup and the exit are not counted.
  Run(state, code, state.range(0) * 13);
}
BENCHMARK(BM_StackLoop)->Arg(10000);

void BM_BuiltinCalls(benchmark::State& state) {
  TheWorld();
  Code code = CallLoop(int32_t(state.range(0)), 0);
  // An item here is one call, not one instruction as in the loops above.
  Run(state, code, state.range(0));
}
BENCHMARK(BM_BuiltinCalls)->Arg(10000);

void BM_ScriptCalls(benchmark::State& state) {
  TheWorld();
  // A script that returns x + 1. Its objects live to the end of the process.
  static Code* body = nullptr;
  static CScript* table[1] = {nullptr};
  // The library may enter this function several times while it settles the iteration count, so the
  // script is built once and kept.
  if (body == nullptr) {
    body = new Code();
    body->PushSelf(kVarX);
    body->PushE(1);
    body->Op(eVM_ADD, eVMT_INT, eVMT_VARIABLE);
    body->Op(eVM_RET, eVMT_VARIABLE);
    CScript* script = new CScript();
    script->m_pCode = new CCode();
    // Taken only after the last Op, since growing the vector could move its words.
    script->m_pCode->m_pVMInstructions =
        new VMBuffer(reinterpret_cast<uint8_t*>(body->words.data()), int32_t(4 * body->words.size()), false);
    script->m_pCode->m_pName = "tql_Script_bench";
    script->m_pName = "bench";
    table[0] = script;
  }
  g_ScriptTable.ppItems = table;
  g_ScriptTable.count = 1;
  // Script ids start at this base, so the base itself is entry 0 of the table. The script ignores
  // the argument that the loop passes.
  Code code = CallLoop(int32_t(state.range(0)), kCallableScriptBase);
  Run(state, code, state.range(0));
  g_ScriptTable.ppItems = nullptr;
  g_ScriptTable.count = 0;
}
BENCHMARK(BM_ScriptCalls)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
