#include "Files/Variable/Variable_Register.h"
#include "Pack_Compile.h"

#include <cstring>
#include <set>
#include <unordered_map>

#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorWords.h"
#include "Files/Code/Code_Generate.h"
#include "Files/Code/Code_Fold.h"
#include "Files/Code/Code_Lex.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Parse.h"
#include "Files/Code/Code_Resolve.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable_BuiltIn.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

using NameIndex = std::unordered_map<std::string, int32_t>;

// The project's names, one map per resource kind (first name wins).
struct ProjectNames {
  NameIndex objects, sprites, sounds, backgrounds, paths, fonts, timelines, scripts, rooms;
  std::vector<std::string> scriptNames;
  std::vector<PackCompileNames::ExtensionFunction> extensionFunctions;  // first name wins
  // User variables set anywhere (assigned, declared, or in assembled code),
  // and the first read of every user variable: where it is.
  std::set<std::string> set;
  struct Read {
    std::string name, file;
    int32_t line, column;
  };
  std::vector<Read> reads;
  std::set<std::string> read;
  // Every resource name of every kind, in the order of PackCompileNames.
  std::vector<std::string> resources;
};
ProjectNames* g_pNames = nullptr;

void Fill(NameIndex& index, const std::vector<std::string>& names) {
  index.clear();
  for (size_t i = 0; i < names.size(); i++) index.emplace(names[i], int32_t(i));
}

int32_t Find(const NameIndex ProjectNames::*which, const char* name) {
  if (g_pNames == nullptr || name == nullptr) return -1;
  const NameIndex& index = g_pNames->*which;
  const auto it = index.find(name);
  return it != index.end() ? it->second : -1;
}

int32_t FindObject(const char* name) { return Find(&ProjectNames::objects, name); }
int32_t FindSprite(const char* name) { return Find(&ProjectNames::sprites, name); }
int32_t FindSound(const char* name) { return Find(&ProjectNames::sounds, name); }
int32_t FindBackground(const char* name) { return Find(&ProjectNames::backgrounds, name); }
int32_t FindPath(const char* name) { return Find(&ProjectNames::paths, name); }
int32_t FindFont(const char* name) { return Find(&ProjectNames::fonts, name); }
int32_t FindTimeLine(const char* name) { return Find(&ProjectNames::timelines, name); }
int32_t FindScript(const char* name) { return Find(&ProjectNames::scripts, name); }
int32_t FindRoom(const char* name) { return Find(&ProjectNames::rooms, name); }
int FindScriptForCalls(const char* name) { return Find(&ProjectNames::scripts, name); }

const PackCompileNames::ExtensionFunction* ExtensionById(int id) {
  if (g_pNames == nullptr) return nullptr;
  for (const auto& f : g_pNames->extensionFunctions) {
    if (f.id == id) return &f;
  }
  return nullptr;
}
int FindExtensionForCalls(const char* name) {
  if (g_pNames == nullptr || name == nullptr) return -1;
  for (const auto& f : g_pNames->extensionFunctions) {
    if (f.name == name) return f.id;
  }
  return -1;
}
int ExtensionArgCount(int id) {
  const PackCompileNames::ExtensionFunction* f = ExtensionById(id);
  return f != nullptr ? f->argCount : -100;
}

std::string TakeError() {
  std::string text = g_ErrorState.pLastCodeError != nullptr ? g_ErrorState.pLastCodeError : "compile error";
  g_ErrorState.codeError = 0;
  return text;
}

// The name a call operand stands for in the FUNC chunk.
bool CallableName(int32_t id, std::string& name) {
  if (id >= 0 && id < kCallableScriptBase) {
    const BuiltinFunction* f = Code_Function_Get(id);
    if (f == nullptr) return false;
    name = f->name;
    return true;
  }
  if (id == kCallableScriptExecute) {
    name = "script_execute";
    return true;
  }
  if (id >= kCallableExtensionBase) {
    const PackCompileNames::ExtensionFunction* f = ExtensionById(id - kCallableExtensionBase);
    if (f == nullptr) return false;
    name = f->name;
    return true;
  }
  if (id >= kCallableScriptBase && id < kCallableScriptExecute && g_pNames != nullptr) {
    const size_t index = size_t(id - kCallableScriptBase);
    if (index >= g_pNames->scriptNames.size()) return false;
    name = g_pNames->scriptNames[index];
    return true;
  }
  return false;
}

std::string UserVariableName(int32_t id) { return id >= kUserVariableBase ? Code_Variable_GetName(id) : std::string(); }

// True when one edit makes a into b: a letter added, removed or changed, or
// two neighbours swapped.
bool OneEditApart(const std::string& a, const std::string& b) {
  if (a == b) return false;
  const std::string& longer = a.size() >= b.size() ? a : b;
  const std::string& shorter = a.size() >= b.size() ? b : a;
  if (longer.size() - shorter.size() > 1) return false;
  size_t i = 0;
  while (i < shorter.size() && longer[i] == shorter[i]) i++;
  if (longer.size() != shorter.size()) return longer.compare(i + 1, std::string::npos, shorter, i, std::string::npos) == 0;
  if (longer.compare(i + 1, std::string::npos, shorter, i + 1, std::string::npos) == 0) return true;
  return i + 1 < longer.size() && longer[i] == shorter[i + 1] && longer[i + 1] == shorter[i] &&
         longer.compare(i + 2, std::string::npos, shorter, i + 2, std::string::npos) == 0;
}

// The words after a part's first "_" ("coin" of "spr_coin"), empty without one.
std::string AfterPrefix(const std::string& name) {
  const size_t cut = name.find('_');
  return cut == std::string::npos || cut == 0 ? std::string() : name.substr(cut + 1);
}

// The resource a name read but never set most likely stands for: one edit
// from a resource's name, else a resource of another kind with the same words
// after its prefix ("spr_coin" read, the sound "snd_coin"). Empty when none.
std::string LikelyResource(const std::string& name) { return PackCompile_Likely(name, g_pNames->resources); }

// Notes the user variables a tree sets and reads. The target of an
// assignment is set (a compound assignment reads a set name, so it needs no
// read); its target expression and indices are read.
void NoteNames(const ParseNode* node, const std::string& file, const std::string& text) {
  const auto children = [&](int32_t from) {
    for (int32_t k = from; k < node->childCount; k++) NoteNames(&node->pChildren[k], file, text);
  };
  switch (node->kind) {
    case eNODE_ASSIGN:
      if (node->childCount > 0) {
        const ParseNode& target = node->pChildren[0];
        const std::string name = UserVariableName(target.id);
        if (!name.empty()) g_pNames->set.insert(name);
        for (int32_t k = 0; k < target.childCount; k++) NoteNames(&target.pChildren[k], file, text);
      }
      children(1);
      return;
    case eNODE_VAR:
    case eNODE_GLOBALVAR:
      for (int32_t k = 0; k < node->childCount; k++) {
        const std::string name = UserVariableName(node->pChildren[k].id);
        if (!name.empty()) g_pNames->set.insert(name);
      }
      return;
    case eNODE_VARIABLE:
    case eNODE_VARIABLE_CONST_TARGET: {
      const std::string name = UserVariableName(node->id);
      if (!name.empty() && g_pNames->read.insert(name).second) {
        int32_t line = 0, column = 0, lineStart = 0;
        Code_TextLineColumn(text.c_str(), node->position, &line, &column, &lineStart);
        g_pNames->reads.push_back({name, file, line, column + 1});
      }
      children(0);
      return;
    }
    case eNODE_FUNCTION: {
      // variable_global_set ("name", ...) and the other setters by name set
      // the variable their first argument names.
      const BuiltinFunction* f = node->id >= 0 && node->id < kCallableScriptBase ? Code_Function_Get(node->id) : nullptr;
      if (f != nullptr && node->childCount > 0 && node->pChildren[0].kind == eNODE_CONSTANT &&
          RValue_Kind(&node->pChildren[0].value) == VALUE_STRING) {
        const std::string called = f->name;
        const char* text = node->pChildren[0].value.pString;
        if (called.rfind("variable_", 0) == 0 && called.size() > 4 && called.compare(called.size() - 4, 4, "_set") == 0 &&
            text != nullptr)
          g_pNames->set.insert(text);
      }
      children(0);
      return;
    }
    default:
      children(0);
  }
}

void CollectGlobalvars(const ParseNode* node) {
  if (node->kind == eNODE_GLOBALVAR) {
    for (int32_t k = 0; k < node->childCount; k++) Variable_DeclareGlobal(node->pChildren[k].id);
  }
  for (int32_t k = 0; k < node->childCount; k++) CollectGlobalvars(&node->pChildren[k]);
}

// A program code object over the text, through the front end. False with the
// compile error.
bool FrontEnd(CCode& code, const std::string& unitName, const std::string& text, std::string& error) {
  code.InitFromText(text.c_str(), 0);
  if (Code_Compile_FrontEnd(&code) == 0) {
    error = unitName + ": " + TakeError();
    return false;
  }
  return true;
}

// The bytecode and line table of a program that passed the front end; its
// tree is freed.
void Generate(CCode& code, PackCodeUnit& out, VMCodeGenReferences* references) {
  VMCodeGenContext context;
  VMCodeGen_Init(&context);
  VMCodeGen_CreateBuffers(&context, 16, 16);
  context.pReferences = references;
  context.lineTable = true;
  VMCodeGen_Program(&context, code.m_pTree);
  VMBuffer* bytecode = nullptr;
  VMBuffer* debugInfo = nullptr;
  VMCodeGen_Finish(&context, &bytecode, &debugInfo);
  VMCodeGen_Free(&context);
  Code_Compile_FreeTree(&code);
  out.code.assign(bytecode->m_pData, bytecode->m_pData + bytecode->m_size);
  if (debugInfo != nullptr && debugInfo->m_size > 0)
    out.lines.assign(debugInfo->m_pData, debugInfo->m_pData + debugInfo->m_size);
  delete bytecode;
  delete debugInfo;
}

// The line of the statement whose code holds byte `offset` of the unit (the
// line table's last entry at or before it); 0 without an entry.
int32_t LineOfOffset(const std::string& text, const std::vector<uint8_t>& lines, int32_t offset) {
  int32_t position = -1;
  for (size_t k = 0; k + 8 <= lines.size(); k += 8) {
    int32_t code = 0, at = 0;
    std::memcpy(&code, &lines[k], 4);
    std::memcpy(&at, &lines[k + 4], 4);
    if (code > offset) break;
    position = at;
  }
  if (position < 0) return 0;
  int32_t line = 0, column = 0, lineStart = 0;
  Code_TextLineColumn(text.c_str(), position, &line, &column, &lineStart);
  return line;
}

// The compile error just reported as "at position N: MESSAGE" (N counted in
// the text compiled), on one line.
std::string CompileMessage() {
  std::string text = TakeError();
  const size_t at = text.rfind("position ");
  if (at != std::string::npos) text = "at " + text.substr(at);
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// What is wrong with a game constant's value text, in words that follow
// "its value ", or "" when the text is exactly one expression that folds to
// one value: the runner reads a text of blanks and comments, or one that
// does not fold, as 0, and of more than one expression only the first.
std::string ValueFault(const std::string& text) {
  CCode code;
  code.InitFromText(text.c_str(), 1);
  TokenList tokens{0, 0, nullptr};
  ResolvedList resolved{0, nullptr};
  ParseNode root;
  ParseNode_Init(&root, 0);
  int32_t rest = -1;
  bool ok = Code_Phase1_Lex(&code, &tokens) != 0 && Code_Phase2_Resolve(&code, &tokens, &resolved) != 0;
  const bool empty = ok && (resolved.count <= 0 || resolved.pTokens[0].kind == eTOKEN_EOF);
  ok = ok && !empty && Code_Phase3_ParseExpression(&code, &resolved, &root, &rest) != 0 &&
       Code_Phase4_Fold(&code, &root) != 0;
  std::string why;
  if (empty)
    why = text.empty() ? "is empty" : text + " holds no expression";
  else if (!ok)
    why = text + " does not compile: " + CompileMessage();
  else if (root.kind != eNODE_CONSTANT)
    why = text + " is not a constant expression";
  else if (rest >= 0)
    why = text + " is more than one expression";
  ParseNode_Free(&root, false);
  ResolvedList_Free(&resolved);
  TokenList_Free(&tokens);
  g_ErrorState.codeError = 0;
  return why;
}

}  // namespace

bool PackCompile_Begin(const PackCompileNames& names, std::string& error, PackRefusedConstant* refused) {
  PackCompile_End();
  g_pNames = new ProjectNames();
  Fill(g_pNames->objects, names.objects);
  Fill(g_pNames->sprites, names.sprites);
  Fill(g_pNames->sounds, names.sounds);
  Fill(g_pNames->backgrounds, names.backgrounds);
  Fill(g_pNames->paths, names.paths);
  Fill(g_pNames->fonts, names.fonts);
  Fill(g_pNames->timelines, names.timelines);
  Fill(g_pNames->scripts, names.scripts);
  Fill(g_pNames->rooms, names.rooms);
  g_pNames->scriptNames = names.scripts;
  for (const std::vector<std::string>* kind : {&names.objects, &names.sprites, &names.sounds, &names.backgrounds,
                                               &names.paths, &names.fonts, &names.timelines, &names.scripts,
                                               &names.rooms})
    for (const std::string& name : *kind)
      if (!name.empty()) g_pNames->resources.push_back(name);
  g_pNames->extensionFunctions = names.extensionFunctions;

  Code_Compile_Install();
  g_Code.useVM = true;
  if (Builtin_Variable_Table.count == 0) Variable_InitBuiltins();
  g_ConstantResourceFinders = {FindObject, FindSprite, FindSound,    nullptr,    FindBackground,
                               FindPath,   FindFont,   FindTimeLine, FindScript, FindRoom};
  g_pScriptFind = FindScriptForCalls;
  g_pExtensionFindFunction = FindExtensionForCalls;
  g_pExtensionGetArgCount = ExtensionArgCount;
  Code_Constant_Free();
  Code_Constant_Init();
  for (const auto& [name, value] : names.constants) {
    bool folded = true;
    if (Code_Constant_AddChecked(name.c_str(), value.c_str(), &folded) == 0) {
      error = "options: constant name \"" + name + "\" is not valid";
      if (refused != nullptr) *refused = {name, true};
      return false;
    }
    std::string why = ValueFault(value);
    if (why.empty() && !folded) why = value + " is not a constant expression";
    if (!why.empty()) {
      error = "options: constant \"" + name + "\": its value " + why + " (code that folds to one value)";
      // Words meant as a text are the usual slip: the line shows them quoted.
      if (value.find_first_of("\"'") == std::string::npos)
        error += "; a text is written in quotes inside the JSON string, as \"" + name + "\": \"\\\"" + value + "\\\"\"";
      if (refused != nullptr) *refused = {name, false};
      return false;
    }
  }
  return true;
}

bool PackCompile_Declare(const std::string& unitName, const std::string& text, std::string& error) {
  CCode code;
  if (!FrontEnd(code, unitName, text, error)) return false;
  if (code.m_pTree != nullptr) CollectGlobalvars(code.m_pTree);
  Code_Compile_FreeTree(&code);
  return true;
}

bool PackCompile_Code(const std::string& unitName, const std::string& text, PackCodeUnit& out, std::string& error,
                      const std::string& file) {
  out = PackCodeUnit{};
  out.name = unitName;
  CCode code;
  if (!FrontEnd(code, unitName, text, error)) return false;
  if (g_pNames != nullptr && code.m_pTree != nullptr) NoteNames(code.m_pTree, file.empty() ? unitName : file, text);

  VMCodeGenReferences references;
  Generate(code, out, &references);
  out.source = text;
  // The runner checks every unit before it runs it and ends the game on one
  // it refuses: a unit the code generator got wrong is refused here instead.
  if (!PackCompile_CheckUnit(unitName, text, out, error)) {
    out = PackCodeUnit{};
    return false;
  }

  std::set<int32_t> locals;
  for (const VMCodeGenReferences::Variable& v : references.variables) {
    PackRef ref;
    ref.offset = uint32_t(v.offset);
    ref.name = Code_Variable_GetName(v.id);
    ref.instanceType = v.instance == INT32_MIN ? kPackInstanceFromStack : v.instance;
    if (v.instance == eVMI_LOCAL) locals.insert(v.id);
    out.variables.push_back(ref);
  }
  for (const VMCodeGenReferences::Call& c : references.calls) {
    PackRef ref;
    ref.offset = uint32_t(c.offset);
    if (!CallableName(c.id, ref.name)) {
      error = unitName + ": a call names no builtin or script of the project";
      out = PackCodeUnit{};
      return false;
    }
    out.functions.push_back(ref);
  }
  for (const VMCodeGenReferences::String& s : references.strings) {
    PackRef ref;
    ref.offset = uint32_t(s.offset);
    ref.name = s.text;
    out.strings.push_back(ref);
  }
  out.locals = uint32_t(locals.size());
  return true;
}

bool PackCompile_Check(const std::string& unitName, const std::string& text, std::string& error) {
  CCode code;
  std::string ignored;
  // A mistake in the text is the runner's to report when it compiles it.
  if (!FrontEnd(code, unitName, text, ignored)) return true;
  VMCodeGenReferences references;
  PackCodeUnit unit;
  Generate(code, unit, &references);
  return PackCompile_CheckUnit(unitName, text, unit, error);
}

bool PackCompile_CheckUnit(const std::string& unitName, const std::string& text, const PackCodeUnit& unit,
                           std::string& error) {
  int32_t at = 0;
  const char* why = nullptr;
  if (VM_VerifyGenerated(unit.code.data(), int32_t(unit.code.size()), &at, &why) != 0) return true;
  const int32_t line = LineOfOffset(text, unit.lines, at);
  error = unitName + ": " + (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
          "the code compiles to bytecode the runner refuses (" + (why != nullptr ? why : "refused") +
          " at offset " + std::to_string(at) + "); please report it with this code";
  return false;
}

std::string PackCompile_Likely(const std::string& name, const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates)
    if (OneEditApart(name, candidate)) return candidate;
  const std::string words = AfterPrefix(name);
  if (words.empty()) return std::string();
  for (const std::string& candidate : candidates)
    if (AfterPrefix(candidate) == words) return candidate;
  return std::string();
}

void PackCompile_NoteSet(const std::string& name) {
  if (g_pNames != nullptr) g_pNames->set.insert(name);
}

std::vector<std::string> PackCompile_Warnings(const char* severity) {
  std::vector<std::string> lines;
  if (g_pNames == nullptr) return lines;
  for (const ProjectNames::Read& r : g_pNames->reads) {
    if (g_pNames->set.count(r.name) != 0) continue;
    std::string line = r.file + ":" + std::to_string(r.line) + ":" + std::to_string(r.column) + ": " + severity +
                       ": " + r.name + " is read but never set";
    const std::string likely = LikelyResource(r.name);
    if (!likely.empty()) line += "; did you mean " + likely + "?";
    lines.push_back(line);
  }
  return lines;
}

void PackCompile_End() {
  delete g_pNames;
  g_pNames = nullptr;
  g_ConstantResourceFinders = {};
  g_pScriptFind = nullptr;
  g_pExtensionFindFunction = nullptr;
  g_pExtensionGetArgCount = nullptr;
}
