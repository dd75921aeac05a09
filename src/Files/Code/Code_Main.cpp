#include "Files/Code/Code_Main.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Interpret.h"
#include "Files/Code/VMState.h"
#include "Files/Code/VM_Breakpoint.h"
#include "Files/Code/VM_Program.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

CodeState g_Code;

CodeEngines g_CodeEngines = {};

RValue ScriptArgumentSlots[kScriptArgumentSlots] = {};
const RValue g_VMEmptyArgument = {};
VMState g_VMState = {nullptr, nullptr, 0, 0, nullptr, 0, kScriptArgumentSlots, ScriptArgumentSlots, {0, 0, nullptr},
                     0,       {-1, -1, nullptr, 0}};

namespace {

struct CodeEntry {
  const char* name;
  uint8_t* bytecode;
  int32_t length;
};

// Reads and checks code entry index. 1 when sound; 0 with a reason otherwise
// (reason null for an absent entry).
int ReadEntry(int32_t index, CodeEntry* entry, const char** reason) {
  *reason = nullptr;
  if (g_GameFile.pCODE == nullptr || index < 0 || index >= g_GameFile.codeCount) return 0;
  const uint32_t offset = GameFile_U32(g_GameFile.pCODE + 4 + 4 * uint32_t(index));
  if (offset == 0) return 0;
  if (offset > g_GameFile.codeFileSize || g_GameFile.codeFileSize - offset < 8) {
    *reason = "entry outside the file";
    return 0;
  }
  const uint32_t nameOffset = GameFile_U32(g_GameFile.pCodeFile + offset);
  const uint32_t length = GameFile_U32(g_GameFile.pCodeFile + offset + 4);
  if (length > g_GameFile.codeFileSize - offset - 8) {
    *reason = "bytecode runs past the end of the file";
    return 0;
  }
  if (length % 4 != 0 || length > 0x7FFFFFFFu) {
    *reason = "bytecode is not whole words";
    return 0;
  }
  const char* name = nullptr;
  if (nameOffset != 0) {
    name = GameFile_TextIn(g_GameFile.pCodeFile, g_GameFile.codeFileSize, nameOffset, nullptr);
    if (name == nullptr) {
      *reason = "name outside the file";
      return 0;
    }
  }
  uint8_t* bytecode = g_GameFile.pCodeFile + offset + 8;
  int32_t bad = 0;
  if (VM_CheckBytecode(bytecode, int32_t(length), &bad) == 0) {
    *reason = "an instruction runs past the end of the bytecode";
    return 0;
  }
  entry->name = name;
  entry->bytecode = bytecode;
  entry->length = int32_t(length);
  return 1;
}

__attribute__((noinline)) void CopyConstant(const CCode* code, RValue* result) {
  if (result == nullptr) return;
  RValue_Free(result);
  RValue_Copy(result, &code->m_constant);
}

}  // namespace

// --- The CODE chunk ------------------------------------------------------------

int Code_Load(uint8_t* body, uint32_t length, uint8_t* file, uint32_t fileSize) {
  g_GameFile.pCODE = nullptr;
  g_GameFile.codeCount = 0;
  if (body == nullptr) return 0;
  if (file == nullptr || body < file || uint64_t(body - file) + length > fileSize) {
    ErrorConsole->Output("Code_Load: the chunk lies outside the file\n");
    return 0;
  }
  if (length < 4) {
    ErrorConsole->Output("Code_Load: the chunk has no entry count\n");
    return 0;
  }
  uint32_t count = 0;
  if (!GameFile_TableCount(body, length, &count)) {
    ErrorConsole->Output("Code_Load: %u entries do not fit a chunk of %u bytes\n", count, length);
    return 0;
  }
  g_GameFile.pCODE = body;
  g_GameFile.codeCount = int32_t(count);
  g_GameFile.pCodeFile = file;
  g_GameFile.codeFileSize = fileSize;
  g_Code.bytecode = true;
  // The tree interpreter runs code text only, and a game of bytecode holds none.
  if (!g_Code.useVM)
    ErrorConsole->Output(
        "-oldexec: this game holds its code as bytecode, and the tree interpreter has no code text to run: "
        "no game code runs (drop -oldexec, or pack the game with --code-text)\n");

  int sound = 1;
  for (int32_t i = 0; i < g_GameFile.codeCount; ++i) {
    CodeEntry entry;
    const char* reason = nullptr;
    if (ReadEntry(i, &entry, &reason) == 0 && reason != nullptr) {
      ErrorConsole->Output("Code_Load: code entry %d: %s\n", i, reason);
      sound = 0;
    }
  }
  return sound;
}

int32_t Code_EntryCount() { return g_GameFile.codeCount; }

int Code_GetEntry(int32_t index, const char** name, uint8_t** bytecode, int32_t* length) {
  CodeEntry entry;
  const char* reason = nullptr;
  if (ReadEntry(index, &entry, &reason) == 0) return 0;
  *name = entry.name;
  *bytecode = entry.bytecode;
  *length = entry.length;
  return 1;
}

// The loader's dispatch pass only walks the bytecode; an operand that runs
// past its entry marks the file as damaged.
void Code_Walk() {
  for (int32_t i = 0; i < Code_EntryCount(); i++) {
    const char* name = nullptr;
    uint8_t* code = nullptr;
    int32_t length = 0;
    if (!Code_GetEntry(i, &name, &code, &length) || length < 0) continue;
    const uint32_t bytes = static_cast<uint32_t>(length);
    for (uint32_t at = 0; at + 4 <= bytes;) {
      const uint32_t word = GameFile_U32(code + at);
      at += 4;
      if ((word & 0x40000000u) != 0) {
        const uint32_t operand = static_cast<uint32_t>(VM_OperandSize(VM_FirstType(word)));
        if (operand > bytes - at) {
          GameFile_Corrupt("an operand runs past the end of its code entry");
          return;
        }
        at += operand;
      }
    }
  }
}

// --- CCode ---------------------------------------------------------------------

namespace {

// Puts a unit with its index at the head of the list of the game's units.
void ListUnit(CCode* code) {
  code->m_pNext = g_Code.pList;
  g_Code.pList = code;
  ++g_Code.listCount;
  if (code->m_index >= g_Code.listEnd) g_Code.listEnd = code->m_index + 1;
}

// A listed unit holds the index.
bool IndexTaken(int32_t index) {
  for (const CCode* code = g_Code.pList; code != nullptr; code = code->m_pNext) {
    if (code->m_index == index) return true;
  }
  return false;
}

// The debugger's breakpoints in a unit that goes, and a step begun in it,
// let go of it; bytes or a text that another unit still has stay held.
void ForgetInDebugger(const CCode* gone) {
  uint8_t* const bytes = gone->m_pVMInstructions != nullptr ? gone->m_pVMInstructions->m_pData : nullptr;
  const int32_t size = bytes != nullptr ? gone->m_pVMInstructions->m_size : 0;
  const bool stepHeld = gone->m_pSourceText != nullptr && g_VMState.step.pSourceText == gone->m_pSourceText;
  if (!stepHeld && (g_VMBreakpoints.count == 0 || bytes == nullptr)) return;
  bool bytesStay = false;
  bool textStays = false;
  for (const CCode* code = g_Code.pList; code != nullptr; code = code->m_pNext) {
    if (code == gone) continue;
    bytesStay = bytesStay || (bytes != nullptr && code->m_pVMInstructions != nullptr &&
                              code->m_pVMInstructions->m_pData == bytes);
    textStays = textStays || (gone->m_pSourceText != nullptr && code->m_pSourceText == gone->m_pSourceText);
  }
  VM_Breakpoint_UnitGone(bytes, size, gone->m_pSourceText, gone->m_pName, bytesStay, textStays);
}

}  // namespace

CCode::~CCode() {
  // Script calls remember the code object they reach (VM_Program.h); one
  // going away makes them look it up again.
  VM_AdvanceProgramGeneration();
  if (m_index >= 0) {
    for (CCode** link = &g_Code.pList; *link != nullptr; link = &(*link)->m_pNext) {
      if (*link == this) {
        *link = m_pNext;
        if (--g_Code.listCount == 0) g_Code.listEnd = 0;
        break;
      }
    }
  }
  ForgetInDebugger(this);
  if (m_pTree != nullptr && g_CodeEngines.pFreeTree != nullptr) g_CodeEngines.pFreeTree(this);
  RValue_Free(&m_constant);
  delete m_pVMInstructions;
  delete m_pVMDebugInfo;
  if (m_ownsName) MemoryManager::Free(const_cast<char*>(m_pName));
  if (m_ownsSourceText) MemoryManager::Free(const_cast<char*>(m_pSourceText));
  if (m_ownsText) MemoryManager::Free(const_cast<char*>(m_pText));
}

void CCode::InitFromIndex(int32_t index, int isExpression) {
  m_pVMInstructions = nullptr;
  m_pProgram = nullptr;
  m_pVMDebugInfo = nullptr;
  m_pNativeEntry = nullptr;
  m_index = index;
  m_madeFromText = 0;
  m_pName = nullptr;
  m_pText = nullptr;

  CodeEntry entry;
  const char* reason = nullptr;
  if (g_Code.native) {
    if (index >= 0 && index < g_CodeEngines.nativeCount && g_CodeEngines.pNativeTable != nullptr) {
      m_pNativeEntry = &g_CodeEngines.pNativeTable[index];
      m_pName = m_pNativeEntry->name;
    }
    m_pText = "";
  } else if (ReadEntry(index, &entry, &reason) == 0) {
    m_pText = "";
  } else {
    m_pVMInstructions = new VMBuffer(entry.bytecode, entry.length, false);
    m_pName = entry.name;
    // Text and line table from the debug-information file, when it has them.
    uint32_t record = 0;
    if (GameFile_DebugRecord(g_GameFile.pDebugSCPT, g_GameFile.debugSCPTCount, uint32_t(index), &record))
      m_pText = GameFile_TextIn(g_GameFile.pDebugFile, g_GameFile.debugFileSize, GameFile_U32(g_GameFile.pDebugFile + record), nullptr);
    // Records are read as 8-byte entries in place: they must be word-aligned.
    if (GameFile_DebugRecord(g_GameFile.pDebugDBGI, g_GameFile.debugDBGICount, uint32_t(index), &record) && record % 4 == 0) {
      const uint32_t words = GameFile_U32(g_GameFile.pDebugFile + record);
      if (words <= (g_GameFile.debugFileSize - record - 4) / 4) {
        m_pVMDebugInfo = new VMBuffer(g_GameFile.pDebugFile + record + 4, int32_t(words * 4), false);
      }
    }
  }
  m_pSourceText = m_pText;
  m_compiled = 1;
  m_kind = isExpression == 1 ? eCODE_EXPRESSION : eCODE_PROGRAM;
  m_pTree = nullptr;
  m_constant = RValue{};
  if (index >= 0) ListUnit(this);
}

void CCode::InitFromText(const char* text, int isExpression) {
  m_pName = nullptr;
  m_compiled = 0;
  m_pVMInstructions = nullptr;
  m_pProgram = nullptr;
  m_pVMDebugInfo = nullptr;
  m_pNativeEntry = nullptr;
  m_index = -1;
  m_pText = text;
  m_pSourceText = nullptr;
  m_kind = isExpression == 1 ? eCODE_EXPRESSION : eCODE_PROGRAM;
  m_pTree = nullptr;
  m_constant = RValue{};
  m_madeFromText = 1;
}

int CCode::Compile(const char* name) {
  // The code's own copy of its name, blanks made "_".
  if (name == nullptr) {
    if (m_ownsName) MemoryManager::Free(const_cast<char*>(m_pName));
    m_pName = nullptr;
    m_ownsName = false;
  } else {
    const uint32_t size = uint32_t(std::strlen(name)) + 1;
    char* copy = const_cast<char*>(m_pName);
    if (!m_ownsName || MemoryManager::GetSize(copy) < size) {
      if (m_ownsName) MemoryManager::Free(copy);
      copy = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, MemoryFill::Uninitialised));
    }
    std::memcpy(copy, name, size);
    for (char* p = copy; *p != '\0'; ++p) {
      if (std::isspace(static_cast<unsigned char>(*p))) *p = '_';
    }
    m_pName = copy;
    m_ownsName = true;
  }

  if (m_compiled) {
    Code_CompileError(this, 0, "Internal Error: Recompiling compiled code.");
    return 0;
  }
  if (g_CodeEngines.pFrontEnd == nullptr) {
    Code_CompileError(this, 0, "Internal Error: No compiler for code text.");
    return 0;
  }
  if (g_CodeEngines.pFrontEnd(this) == 0) return 0;
  m_compiled = 1;
  // Text from a game written as code text has its entry in the
  // debug-information file when the packer wrote one: the unit takes the
  // entry's index, the one its bytecode twin has, whatever order the units
  // compile in. Any other unit of code text takes the index after the game's
  // entries and the units listed before it. The debugger and the profiler
  // name a unit by its index.
  const int32_t entry = g_Code.bytecode ? -1 : Debug_EntryOfText(m_pText, IndexTaken);
  if (m_index < 0) {
    m_index = entry >= 0 ? entry
                         : std::max({g_Code.listEnd, Code_EntryCount(), int32_t(g_GameFile.debugSCPTCount)});
    ListUnit(this);
  }

  if (g_Code.useVM && g_CodeEngines.pGenerate != nullptr) {
    if (m_ownsSourceText) MemoryManager::Free(const_cast<char*>(m_pSourceText));
    // The entry's source text, with the names of the actions joined in it
    // and its project files (a text whose entries are all taken shows the
    // first one's).
    const char* debugText = g_Code.bytecode ? nullptr
                            : entry >= 0    ? Debug_SourceTextOfEntry(entry)
                                            : Debug_SourceTextOf(m_pText);
    m_ownsSourceText = debugText == nullptr;
    m_pSourceText = debugText != nullptr ? debugText
                                         : MemoryManager_StrDup(m_pText != nullptr ? m_pText : "", __FILE__, __LINE__);
    VMBuffer* bytecode = nullptr;
    VMBuffer* debugInfo = nullptr;
    g_CodeEngines.pGenerate(this, &bytecode, &debugInfo);
    if (bytecode != nullptr && bytecode->m_size == 0) {
      delete bytecode;
      bytecode = nullptr;
    }
    delete m_pVMInstructions;
    delete m_pVMDebugInfo;
    m_pVMInstructions = bytecode;
    m_pProgram = nullptr;
    m_pVMDebugInfo = debugInfo;
  }
  return 1;
}

// --- The code table ----------------------------------------------------------

int32_t Code_AddEntry(int32_t entry, int isExpression) {
  if (g_Code.tableCount + 1 > g_Code.tableCapacity) {
    int32_t capacity = (3 * g_Code.tableCapacity + 1) / 2;
    if (capacity == 0) capacity = g_GameFile.codeCount;
    if (capacity < g_Code.tableCount + 1) capacity = g_Code.tableCount + 1;
    MemoryManager::Resize(&g_Code.ppTable, uint32_t(capacity) * sizeof(CCode*), __FILE__, __LINE__);
    g_Code.tableCapacity = capacity;
  }
  CCode* code = nullptr;
  if (g_Code.bytecode || g_Code.native) {
    if (entry != -1) {
      code = new CCode();
      code->InitFromIndex(entry, isExpression);
    }
  } else {
    code = new CCode();
    code->InitFromText(GameFile_Text(uint32_t(entry), nullptr), isExpression);
  }
  g_Code.ppTable[g_Code.tableCount] = code;
  return g_Code.tableCount++;
}

CCode* Code_GetByIndex(int32_t index) {
  if (index < 0 || index >= g_Code.tableCount) return nullptr;
  return g_Code.ppTable[index];
}

void Code_FreeTable() {
  for (int32_t i = 0; i < g_Code.tableCount; ++i) delete g_Code.ppTable[i];
  MemoryManager::Free(g_Code.ppTable);
  g_Code.ppTable = nullptr;
  g_Code.tableCount = 0;
  g_Code.tableCapacity = 0;
}

// --- Running code --------------------------------------------------------------

namespace {

// A run through the virtual machine while the profiler is active.
__attribute__((noinline)) int ExecuteProfiled(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  g_CodeEngines.pProfilerBegin(1, code->m_index);
  g_CodeEngines.pVMExecute(code, self, other, result);
  g_CodeEngines.pProfilerEnd();
  return 1;
}

// Code_Execute with the virtual machine in use: always 1 (the machine
// reports its own errors). Unprofiled, the run is the last thing done.
inline int ExecuteOnVM(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  if (code->m_kind == eCODE_PROGRAM || code->m_kind == eCODE_EXPRESSION) {
    if (code->m_pNativeEntry != nullptr) {
      if (code->m_pNativeEntry->routine != nullptr) code->m_pNativeEntry->routine(self, other);
    } else if (code->m_pVMInstructions != nullptr && code->m_pVMInstructions->m_size >= 1 &&
               g_CodeEngines.pVMExecute != nullptr) {
      if (g_CodeEngines.ProfilerActive()) return ExecuteProfiled(self, other, code, result);
      return g_CodeEngines.pVMExecute(code, self, other, result);  // gives 1
    }
  } else if (code->m_kind == eCODE_CONSTANT) {
    CopyConstant(code, result);
  }
  return 1;
}

// Code_Execute through the tree interpreter.
__attribute__((noinline)) int ExecuteOnTree(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  if (!code->m_compiled) {
    // A unit without text (an instance without creation code) has nothing to run.
    if (code->m_pText == nullptr) return 1;
    Code_CompileError(code, 0, "Internal Error: Executing non-compiled code->");
    return 0;
  }
  if (code->m_kind == eCODE_CONSTANT) {
    CopyConstant(code, result);
    return 1;
  }
  if (self == nullptr || other == nullptr) {
    Code_CompileError(code, 0, "Internal Error: Executing code for nil instance.");
    return 0;
  }
  if (result != nullptr) RValue_Free(result);
  if (g_CodeEngines.pInterpret == nullptr) return 0;
  return g_CodeEngines.pInterpret(self, other, code, result) != 0 ? 1 : 0;
}

}  // namespace

int Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  g_ErrorState.codeError = 0;
  if (code == nullptr) return 1;
  if (Code_GameEnded()) return 1;  // no game code runs after a fatal error
  return g_Code.useVM ? ExecuteOnVM(self, other, code, result) : ExecuteOnTree(self, other, code, result);
}

int Code_ExecuteWithResult(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  const int ok = Code_Execute(self, other, code, result);
  if (ok == 0 && result != nullptr) {
    RValue_Free(result);
    RValue_SetString(result, "ERROR");
  }
  return ok;
}

namespace {

__attribute__((noinline)) int ExecuteOnTreeReportErrors(CInstance* self, CInstance* other, CCode* code,
                                                        RValue* result) {
  CodeTreeFailure failure;
  Code_Interpret_HoldFailure(&failure);
  const int ok = Code_Execute(self, other, code, result);
  if (ok == 0) {
    // The held self and locals are those of the failure reported, unless a
    // failure the code went on from was held and another one ended it (a
    // script's failure is reported inside its caller's words).
    const char* const message = g_ErrorState.pLastCodeError;
    const bool same = failure.held && message != nullptr && std::strstr(message, failure.message.c_str()) != nullptr;
    Code_RuntimeErrorIn(message, false, same ? failure.pSelf : self, same ? failure.pLocals : nullptr);
    g_ErrorState.codeError = 0;
  }
  Code_Interpret_ReleaseFailure(&failure);
  return ok;
}

}  // namespace

int Code_ExecuteReportErrors(CInstance* self, CInstance* other, CCode* code, RValue* result) {
  // Code run through the virtual machine reports its own errors and gives 1.
  if (g_Code.useVM) return Code_Execute(self, other, code, result);
  return ExecuteOnTreeReportErrors(self, other, code, result);
}

void Code_FreeArguments() {
  for (RValue& slot : ScriptArgumentSlots) RValue_Free(&slot);
}
