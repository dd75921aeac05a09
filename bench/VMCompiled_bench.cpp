// Game code compiled by the runner's compiler and run on the virtual machine:
// every bench/vm/NAME.code program, one benchmark each. A program's text up to
// its first "#define NAME" line is the main code; each "#define NAME" section
// after it is a script of that name. bench/vm/run.sh sets the figures beside
// those of the same programs in Lua.
//
// Usage: VMCompiled_bench [--programs DIR] [--results] [benchmark flags]
// --results prints each program's result ("name value") instead of timing.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Bytecode.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_VM.h"
#include "Files/Function/Function_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// World makes this many instances, with ids 100001 to 100100, before a program is compiled.
constexpr int kInstances = 100;

struct Program {
  std::string name;
  std::string main;
  std::vector<std::pair<std::string, std::string>> scripts;  // name, text
};

// An index here is also the script's index in Build's static list, so the two must grow together
// and in the same order.
std::vector<std::string> g_ScriptNames;

// Matches the whole name, case included, and gives the first index on a duplicate. The names of
// all programs share this one list.
int FindScript(const char* name) {
  for (size_t i = 0; i < g_ScriptNames.size(); i++)
    if (g_ScriptNames[i] == name) return int(i);
  return -1;
}

Program ReadProgram(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  Program program;
  program.name = path.stem().string();
  std::string line;
  // Points at the text being filled: the main code first, then the newest script. It is set again
  // after each emplace_back, because a growing vector moves its elements.
  std::string* current = &program.main;
  while (std::getline(text, line)) {
    if (line.rfind("#define ", 0) == 0) {
      // The name is all that follows the eight characters of "#define ", so "#define add" gives
      // "add". The line itself goes into no text.
      program.scripts.emplace_back(line.substr(8), "");
      current = &program.scripts.back().second;
      continue;
    }
    *current += line + "\n";
  }
  return program;
}

// The machine reads push.s operands as indices into the game file's string
// table. The strings of compiled code are given that table here: a game image
// whose STRG entry i is entry i of the compiler's table, and push.s operands
// made to index it.
void UseCompiledStrings(const std::vector<CCode*>& units) {
  std::vector<std::string> texts;
  // Collects entries until the first null, so the table has to be complete by now: a string
  // compiled later would have no entry in the image.
  for (uint32_t i = 0;; i++) {
    const char* text = Code_String_Text(kCodeStringCompiled | i);
    if (text == nullptr) break;
    texts.emplace_back(text);
  }
  // Two chunk headers of a tag and a size each, 16 bytes in all. The sizes stay zero until the
  // length is known.
  std::vector<uint8_t> image = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'S', 'T', 'R', 'G', 0, 0, 0, 0};
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; k++) image.push_back(uint8_t(v >> (8 * k)));
  };
  u32(uint32_t(texts.size()));
  const size_t table = image.size();
  for (size_t i = 0; i < texts.size(); i++) u32(0);
  // Each table slot gets the offset of its string's length word, followed by the text, a zero byte
  // and padding to four bytes. With "ab" and "c" the table starts at 20, the strings at 28 and 36,
  // and the image ends at 44.
  for (size_t i = 0; i < texts.size(); i++) {
    VM_WriteWord(&image[table + 4 * i], uint32_t(image.size()));
    u32(uint32_t(texts[i].size()));
    image.insert(image.end(), texts[i].begin(), texts[i].end());
    image.push_back(0);
    while (image.size() % 4 != 0) image.push_back(0);
  }
  // A chunk's size leaves out its own eight-byte header and what precedes it: for an image of 44
  // bytes, 36 for FORM and 28 for STRG.
  VM_WriteWord(&image[4], uint32_t(image.size() - 8));
  VM_WriteWord(&image[12], uint32_t(image.size() - 16));
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(image.size()), __FILE__, __LINE__, false));
  std::memcpy(block, image.data(), image.size());
  GameFile_SetImage(block, uint32_t(image.size()));
  Header_Scan(g_pGameFile, g_GameFileSize);

  for (CCode* code : units) {
    VMBuffer* buffer = code->m_pVMInstructions;
    if (buffer == nullptr) continue;
    // The walk has to land on instruction words exactly. A wrong step would take an operand for an
    // opcode and could rewrite unrelated bytes.
    for (int32_t pos = 0; pos < buffer->m_size;) {
      const uint32_t word = VM_ReadWord(buffer->m_pData + pos);
      const uint8_t op = VM_Opcode(word);
      if (op == eVM_PUSH && VM_FirstType(word) == eVMT_STRING) {
        const uint32_t operand = VM_ReadWord(buffer->m_pData + pos + 4);
        // Clearing the compiler's mark leaves the plain index, which is the entry's place in the
        // table built above.
        VM_WriteWord(buffer->m_pData + pos + 4, operand & ~kCodeStringCompiled);
      }
      pos += 4 + (VM_HasOperand(op) ? g_VMOperandSizes[VM_FirstType(word)] : 0);
    }
  }
}

struct World {
  std::vector<CInstance*> instances;
  World() {
    Code_Compile_Install();
    Variable_InitBuiltins();
    Variable_InitGlobals();
    Code_Constant_Init();
    Instance_Init();
    VM_Init();
    // FindScript reads g_ScriptNames at each call, so names that Build adds later are found
    // without setting this again.
    g_pScriptFind = FindScript;
    for (int i = 0; i < kInstances; i++) {
      CInstance* inst = new CInstance(100001 + i, 0, 0.0f, 0.0f);
      g_pRunInstances->InsertByDepth(inst);
      Instance_AddToTable(inst);
      instances.push_back(inst);
    }
  }
};

// Compiles a program and its scripts; null after printing the error.
CCode* Build(const Program& program, std::vector<CCode*>& units) {
  // Static, because script indices run on from one program to the next.
  static std::vector<CScript*> scripts;
  // All names are entered before any text is compiled, so a script can name one that stands
  // further down in its file.
  for (const auto& [name, text] : program.scripts) {
    g_ScriptNames.push_back(name);
    scripts.push_back(new CScript());
  }
  // Set again for each program, since push_back may have moved the array.
  g_ppScripts = scripts.data();
  g_ScriptCount = int32_t(scripts.size());
  // With three scripts from earlier programs and two new ones, first is 3 and the loop fills
  // entries 3 and 4.
  const size_t first = scripts.size() - program.scripts.size();
  for (size_t i = 0; i < program.scripts.size(); i++) {
    CCode* code = new CCode();
    code->InitFromText(MemoryManager_StrDup(program.scripts[i].second.c_str(), __FILE__, __LINE__), 0);
    if (!code->Compile(program.scripts[i].first.c_str())) {
      std::fprintf(stderr, "%s: %s\n", program.name.c_str(), g_ErrorState.pLastCodeError);
      return nullptr;
    }
    scripts[first + i]->m_pCode = code;
    scripts[first + i]->m_pName = g_ScriptNames[first + i].c_str();
    units.push_back(code);
  }
  CCode* code = new CCode();
  code->InitFromText(MemoryManager_StrDup(program.main.c_str(), __FILE__, __LINE__), 0);
  if (!code->Compile(program.name.c_str())) {
    std::fprintf(stderr, "%s: %s\n", program.name.c_str(), g_ErrorState.pLastCodeError);
    return nullptr;
  }
  units.push_back(code);
  return code;
}

void RunProgram(benchmark::State& state, CCode* code) {
  for (auto _ : state) {
    RValue result{};
    Code_Execute(nullptr, nullptr, code, &result);
    benchmark::DoNotOptimize(result);
    // Freed in every round, so the measured time includes releasing the result.
    RValue_Free(&result);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "bench" / "vm";
  // Holds what is left for the benchmark library once this program's own flags are taken out;
  // argv[0] stays in front.
  std::vector<char*> args;
  bool results = false;
  for (int i = 0; i < argc; i++) {
    if (std::strcmp(argv[i], "--results") == 0) {
      results = true;
      continue;
    }
    if (std::strcmp(argv[i], "--programs") == 0 && i + 1 < argc) {
      dir = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());

  // Has to exist before the first Build, which needs the compiler's tables and the script lookup
  // set up here.
  static World world;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".code") files.push_back(entry.path());
  // Directory order is unspecified; sorting keeps the output order the same between runs.
  std::sort(files.begin(), files.end());

  std::vector<CCode*> units;
  std::vector<std::pair<std::string, CCode*>> mains;
  for (const auto& file : files) {
    const Program program = ReadProgram(file);
    CCode* code = Build(program, units);
    if (code == nullptr) return 1;
    mains.emplace_back(program.name, code);
    benchmark::RegisterBenchmark(program.name.c_str(), RunProgram, code)->Unit(benchmark::kMillisecond);
  }
  // Runs once, after the last Build and before any code executes, since all units share one string
  // table.
  UseCompiledStrings(units);
  if (results) {
    for (const auto& [name, code] : mains) {
      RValue result{};
      Code_Execute(nullptr, nullptr, code, &result);
      // Seventeen significant digits give back a double exactly. A result of another kind is
      // printed from its 64-bit integer field.
      std::printf("%s %.17g\n", name.c_str(), RValue_Kind(&result) == VALUE_REAL ? result.val : double(result.v64));
      RValue_Free(&result);
    }
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
