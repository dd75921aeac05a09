// The programs of bench/vm on the virtual machine, each in three forms:
// NAME.code compiled by the runner's compiler (form code); NAME.asm, bytecode
// assembly in the instruction forms another producer of game files writes
// (constants as doubles, every operation on values; form asm); and
// NAME.gf.asm, the generic forms of a game file (every operand a value, a
// constant made one before it meets a variable, every store pop.v.v; form gf). A program's text up to its first
// "#define NAME" line is the main unit; each "#define NAME" section after it
// is a script of that name. bench/vm/run.sh sets the figures beside those of
// the same programs in Lua.
//
// Usage: VMPrograms_bench [--programs DIR] --results
//        VMPrograms_bench [--programs DIR] --run NAME FORM
//        VMPrograms_bench [--programs DIR] --disasm NAME FORM
// --results prints "name form value" for every program and form; --run runs
// one program once in one form (code, asm or gf) and prints "milliseconds value",
// the milliseconds being CPU time, as Lua's os.clock measures it; --disasm
// prints the units of one program in one form as the disassembler shows them
// and the kinds of their decoded operations.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/VM_Program.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Code/Script_Main.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Variable/Variable_Register.h"
#include "Pack_Code.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int kInstances = 100;

struct Program {
  std::string name;
  std::string main;
  std::vector<std::pair<std::string, std::string>> scripts;  // name, text
};

std::vector<std::string> g_ScriptNames;
std::vector<CScript*> g_Scripts;

// Compiled code finds its scripts by name: the first of that name, which is
// the code form's (the code forms are compiled before the assembly is read).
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
  std::string* current = &program.main;
  while (std::getline(text, line)) {
    if (line.rfind("#define ", 0) == 0) {
      program.scripts.emplace_back(line.substr(8), "");
      current = &program.scripts.back().second;
      continue;
    }
    *current += line + "\n";
  }
  return program;
}

// Adds scripts of the given names; the index of the first.
size_t AddScripts(const Program& program) {
  const size_t first = g_Scripts.size();
  for (const auto& [name, text] : program.scripts) {
    g_ScriptNames.push_back(name);
    g_Scripts.push_back(new CScript());
  }
  g_ScriptTable.ppItems = g_Scripts.data();
  g_ScriptTable.count = int32_t(g_Scripts.size());
  return first;
}

// The machine reads push.s operands as indices into the game file's string
// table. The compiled code's strings come first, then those of the assembly
// (their indices are given in the assembled units' operands).
void MakeStringTable(const std::vector<CCode*>& compiled, const std::vector<std::string>& assembled) {
  std::vector<std::string> texts;
  for (uint32_t i = 0;; i++) {
    const char* text = Code_String_Text(kCodeStringCompiled | i);
    if (text == nullptr) break;
    texts.emplace_back(text);
  }
  texts.insert(texts.end(), assembled.begin(), assembled.end());
  std::vector<uint8_t> image = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'S', 'T', 'R', 'G', 0, 0, 0, 0};
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; k++) image.push_back(uint8_t(v >> (8 * k)));
  };
  u32(uint32_t(texts.size()));
  const size_t table = image.size();
  for (size_t i = 0; i < texts.size(); i++) u32(0);
  for (size_t i = 0; i < texts.size(); i++) {
    VM_WriteWord(&image[table + 4 * i], uint32_t(image.size()));
    u32(uint32_t(texts[i].size()));
    image.insert(image.end(), texts[i].begin(), texts[i].end());
    image.push_back(0);
    while (image.size() % 4 != 0) image.push_back(0);
  }
  VM_WriteWord(&image[4], uint32_t(image.size() - 8));
  VM_WriteWord(&image[12], uint32_t(image.size() - 16));
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(image.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(block, image.data(), image.size());
  GameFile_SetImage(block, uint32_t(image.size()));
  Header_Scan(g_GameFile.pImage, g_GameFile.imageSize);

  for (CCode* code : compiled) {
    VMBuffer* buffer = code->m_pVMInstructions;
    if (buffer == nullptr) continue;
    for (int32_t pos = 0; pos < buffer->m_size;) {
      const uint32_t word = VM_ReadWord(buffer->m_pData + pos);
      const uint8_t op = VM_Opcode(word);
      if (op == eVM_PUSH && VM_FirstType(word) == eVMT_STRING) {
        const uint32_t operand = VM_ReadWord(buffer->m_pData + pos + 4);
        VM_WriteWord(buffer->m_pData + pos + 4, operand & ~kCodeStringCompiled);
      }
      pos += 4 + (VM_HasOperand(op) ? g_VMOperandSizes[VM_FirstType(word)] : 0);
    }
    VMBuffer_Changed(buffer);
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
    g_pScriptFind = FindScript;
    for (int i = 0; i < kInstances; i++) {
      CInstance* inst = new CInstance(100001 + i, 0, 0.0f, 0.0f);
      g_Instances.pRunList->InsertByDepth(inst);
      Instance_AddToTable(inst);
      instances.push_back(inst);
    }
  }
};

CCode* CompileUnit(const std::string& name, const std::string& text) {
  CCode* code = new CCode();
  code->InitFromText(MemoryManager_StrDup(text.c_str(), __FILE__, __LINE__), 0);
  if (!code->Compile(name.c_str())) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), g_ErrorState.pLastCodeError);
    return nullptr;
  }
  return code;
}

// Compiles a program and its scripts; null after printing the error.
CCode* Compile(const Program& program, std::vector<CCode*>& units) {
  const size_t first = AddScripts(program);
  for (size_t i = 0; i < program.scripts.size(); i++) {
    CCode* code = CompileUnit(program.scripts[i].first, program.scripts[i].second);
    if (code == nullptr) return nullptr;
    g_Scripts[first + i]->m_pCode = code;
    g_Scripts[first + i]->m_pName = g_ScriptNames[first + i].c_str();
    units.push_back(code);
  }
  CCode* code = CompileUnit(program.name, program.main);
  if (code != nullptr) units.push_back(code);
  return code;
}

// Assembles one unit and writes what the loader would into its references:
// variable ids, callable ids (the program's own scripts first) and string
// indices, counted from stringBase in the order the texts are added to strings.
CCode* AssembleUnit(const std::string& name, const std::string& text, const Program& program, size_t firstScript,
                    uint32_t stringBase, std::vector<std::string>& strings) {
  PackCodeUnit unit;
  std::string error;
  if (!PackAsm_Assemble(name, text, unit, error)) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
    return nullptr;
  }
  auto put = [&](uint32_t at, uint32_t value) { std::memcpy(&unit.code[at], &value, 4); };
  for (const PackRef& ref : unit.variables) {
    uint32_t word;
    std::memcpy(&word, &unit.code[ref.offset + 4], 4);
    put(ref.offset + 4, (word & kVarRefFlagMask) | uint32_t(Code_Variable_Find(ref.name.c_str())));
  }
  for (const PackRef& ref : unit.functions) {
    int32_t id = -1;
    for (size_t i = 0; i < program.scripts.size(); i++)
      if (program.scripts[i].first == ref.name) id = kCallableScriptBase + int32_t(firstScript + i);
    if (id < 0 && Code_Function_Find(ref.name.c_str(), &id) != 1) {
      std::fprintf(stderr, "%s: no function %s\n", name.c_str(), ref.name.c_str());
      return nullptr;
    }
    put(ref.offset + 4, uint32_t(id));
  }
  for (const PackRef& ref : unit.strings) {
    auto at = std::find(strings.begin(), strings.end(), ref.name);
    if (at == strings.end()) at = strings.insert(strings.end(), ref.name);
    put(ref.offset + 4, stringBase + uint32_t(at - strings.begin()));
  }
  auto* data = static_cast<uint8_t*>(MemoryManager::Alloc(uint32_t(unit.code.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(data, unit.code.data(), unit.code.size());
  CCode* code = new CCode();
  code->m_pVMInstructions = new VMBuffer(data, int32_t(unit.code.size()), true);
  code->m_pName = MemoryManager_StrDup(name.c_str(), __FILE__, __LINE__);
  code->m_ownsName = true;
  return code;
}

CCode* Assemble(const Program& program, uint32_t stringBase, std::vector<std::string>& strings) {
  const size_t first = AddScripts(program);
  for (size_t i = 0; i < program.scripts.size(); i++) {
    CCode* code = AssembleUnit(program.scripts[i].first, program.scripts[i].second, program, first, stringBase,
                               strings);
    if (code == nullptr) return nullptr;
    g_Scripts[first + i]->m_pCode = code;
    g_Scripts[first + i]->m_pName = g_ScriptNames[first + i].c_str();
  }
  return AssembleUnit(program.name, program.main, program, first, stringBase, strings);
}

// Prints the disassembly of a unit on standard output.
struct PrintConsole : tagIConsole {
  int StartBuffering() override { return 0; }
  void Output(const char* format, ...) override {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
  }
};

// The names of the decoded operations, by kind.
const char* const kOpNames[eOp_Count] = {
#define VM_OPERATION(Name, span, form, made) #Name,
#define VM_OPERATION4(Name, span, form, made) #Name "_ADD", #Name "_SUB", #Name "_MUL", #Name "_DIV",
#include "Files/Code/VM_Operations.h"
#undef VM_OPERATION
#undef VM_OPERATION4
};

// Prints a unit's bytecode and then its decoded operations, one a line: the
// offset of each operation's instruction and its kind.
void PrintUnit(const char* name, const VMBuffer* buffer) {
  PrintConsole console;
  std::printf("%s\n", name);
  VM_Disassemble(buffer, &console);
  const VMProgram* program = VM_ProgramOf(buffer, nullptr, nullptr);
  if (program == nullptr) return;
  for (const VMOp& op : program->ops) std::printf("  %08x %s\n", unsigned(op.offset), kOpNames[op.kind]);
}

double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double RunOnce(CCode* code, double* ms) {
  RValue result{};
  const double start = CpuMilliseconds();
  Code_Execute(nullptr, nullptr, code, &result);
  *ms = CpuMilliseconds() - start;
  const double value = RValue_Kind(&result) == VALUE_REAL ? result.val : double(result.v64);
  RValue_Free(&result);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dir = std::filesystem::path(TESS_SOURCE_DIR) / "bench" / "vm";
  bool results = false;
  std::string runName, runForm;
  bool disassemble = false;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--results") == 0) {
      results = true;
    } else if (std::strcmp(argv[i], "--programs") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--run") == 0 && i + 2 < argc) {
      runName = argv[++i];
      runForm = argv[++i];
    } else if (std::strcmp(argv[i], "--disasm") == 0 && i + 2 < argc) {
      runName = argv[++i];
      runForm = argv[++i];
      disassemble = true;
    } else {
      std::fprintf(stderr, "usage: %s [--programs DIR] (--results | --run NAME FORM | --disasm NAME FORM)\n", argv[0]);
      return 2;
    }
  }
  if (!results && runName.empty()) {
    std::fprintf(stderr, "usage: %s [--programs DIR] (--results | --run NAME FORM | --disasm NAME FORM)\n", argv[0]);
    return 2;
  }

  static World world;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".code") files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  // name -> form -> main unit; and the first and end index of its scripts
  // in g_Scripts.
  std::map<std::string, std::map<std::string, CCode*>> mains;
  std::map<std::string, std::map<std::string, std::pair<size_t, size_t>>> scripts;
  std::vector<CCode*> compiled;
  for (const auto& file : files) {
    const size_t first = g_Scripts.size();
    CCode* code = Compile(ReadProgram(file), compiled);
    if (code == nullptr) return 1;
    mains[file.stem().string()]["code"] = code;
    scripts[file.stem().string()]["code"] = {first, g_Scripts.size()};
  }
  uint32_t stringBase = 0;
  while (Code_String_Text(kCodeStringCompiled | stringBase) != nullptr) stringBase++;
  std::vector<std::string> strings;
  for (const auto& file : files) {
    for (const char* form : {"asm", "gf"}) {
      std::filesystem::path asmFile = file;
      asmFile.replace_extension(std::strcmp(form, "gf") == 0 ? ".gf.asm" : ".asm");
      if (!std::filesystem::exists(asmFile)) continue;
      const size_t first = g_Scripts.size();
      Program program = ReadProgram(asmFile);
      program.name = file.stem().string();
      CCode* code = Assemble(program, stringBase, strings);
      if (code == nullptr) return 1;
      mains[file.stem().string()][form] = code;
      scripts[file.stem().string()][form] = {first, g_Scripts.size()};
    }
  }
  MakeStringTable(compiled, strings);

  if (results) {
    for (const auto& [name, forms] : mains) {
      for (const auto& [form, code] : forms) {
        double ms = 0;
        std::printf("%s %s %.17g\n", name.c_str(), form.c_str(), RunOnce(code, &ms));
      }
    }
    return 0;
  }
  auto program = mains.find(runName);
  if (program == mains.end() || program->second.count(runForm) == 0) {
    std::fprintf(stderr, "%s: no program %s in the form %s\n", argv[0], runName.c_str(), runForm.c_str());
    return 1;
  }
  if (disassemble) {
    PrintUnit(runName.c_str(), program->second[runForm]->m_pVMInstructions);
    const auto [first, end] = scripts[runName][runForm];
    for (size_t i = first; i < end; i++) PrintUnit(g_ScriptNames[i].c_str(), g_Scripts[i]->m_pCode->m_pVMInstructions);
    return 0;
  }
  double ms = 0;
  const double value = RunOnce(program->second[runForm], &ms);
  std::printf("%.3f %.17g\n", ms, value);
  return 0;
}
