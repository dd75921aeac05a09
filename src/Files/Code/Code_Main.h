// Code units and the code table. A CCode is one unit of game code (an event,
// a script, creation code, or text compiled at run time), made either from a
// code entry of the game data file's CODE chunk (bytecode, run by the virtual
// machine) or from code text (compiled by the front end). Code_Execute is the
// one entry that runs a unit.
#pragma once

#include <cstdint>

#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_RValue.h"

class CInstance;
struct ParseNode;
struct VMProgram;

// A routine of a native-compiled game, and its entry in the game's table.
using CodeNativeRoutine = void (*)(CInstance* self, CInstance* other);
struct CodeNativeEntry {
  const char* name;
  CodeNativeRoutine routine;
};

enum : int32_t {
  eCODE_PROGRAM = 1,
  eCODE_EXPRESSION = 2,
  eCODE_CONSTANT = 3,  // an expression folded to one value
};

class CCode {
 public:
  virtual ~CCode();

  // Over code entry `index` of the CODE chunk (or of the native routine
  // table). isExpression 1 makes an expression, anything else a program.
  void InitFromIndex(int32_t index, int isExpression);
  // Over code text (not copied).
  void InitFromText(const char* text, int isExpression);
  // 1 on success, 0 on a compile error (held by Code_CompileError).
  int Compile(const char* name);

  CCode* m_pNext = nullptr;            // code list link (code entries only)
  int32_t m_kind = eCODE_PROGRAM;
  uint8_t m_compiled = 0;
  const char* m_pText = nullptr;       // not owned; "" for native code and entries out of range
  ParseNode* m_pTree = nullptr;        // root of the parse tree, owned through the compiler
  RValue m_constant{};                 // value of a constant code
  VMBuffer* m_pVMInstructions = nullptr;  // bytecode, or null
  VMBuffer* m_pVMDebugInfo = nullptr;     // line table, or null
  const char* m_pSourceText = nullptr; // the text the debugger shows
  const char* m_pName = nullptr;       // in the file for code entries; an own copy after Compile
  // Code-entry index; code text gets the next free index once it compiled
  // (-1 before), so that every unit of the game is listed and named alike.
  int32_t m_index = -1;
  const CodeNativeEntry* m_pNativeEntry = nullptr;  // native-compiled games: this unit's routine
  uint8_t m_madeFromText = 0;

  // The text is the code's own copy (a memory-manager block), freed with it.
  bool m_ownsText = false;
  // Ownership of the blocks made by compiling.
  bool m_ownsName = false;
  bool m_ownsSourceText = false;
  // The virtual machine's decoded form of the bytecode, kept while
  // g_VMPrograms.generation (VM_Program.h) is still m_programGeneration.
  const VMProgram* m_pProgram = nullptr;
  uint32_t m_programGeneration = 0;
};

// The code's state: the switches that decide how code is made and run, and
// the code table.
struct CodeState {
  bool bytecode = false;  // the game data file carries bytecode (a CODE chunk was seen)
  bool useVM = true;      // the virtual machine runs code (off with "-oldexec")
  bool native = false;    // native-compiled game
  // The code table: entry i is the code object of the i-th Code_AddEntry.
  CCode** ppTable = nullptr;
  int32_t tableCount = 0;
  int32_t tableCapacity = 0;
  // Every code object made from a code entry with index >= 0, and every one
  // compiled from code text, newest first: the game's units.
  CCode* pList = nullptr;
  int32_t listCount = 0;
  int32_t listEnd = 0;  // one past the highest index a listed unit holds
};
extern CodeState g_Code;

// --- The CODE chunk ------------------------------------------------------------
// Header pass: checks and stores the CODE table (count and entry offsets) and
// sets the bytecode switch. The chunk must lie inside the file and hold its
// offset table. Every entry must lie inside the file: its name offset (0 =
// none) must name a NUL-terminated text, and its bytecode must be whole
// instructions. A bad entry is reported on ErrorConsole and loads as an entry
// without bytecode. Returns 1 when every entry is sound, 0 otherwise (also for
// a malformed table, which is not kept). Code_Load(null, ...) forgets the table.
int Code_Load(uint8_t* body, uint32_t length, uint8_t* file, uint32_t fileSize);
// Number of entries in the stored CODE table (0 without one).
int32_t Code_EntryCount();
// A sound entry's name (null for none) and bytecode; 0 for an entry that is
// absent, out of range or bad.
int Code_GetEntry(int32_t index, const char** name, uint8_t** bytecode, int32_t* length);
// The dispatch pass over the CODE chunk: walks every entry's bytecode; an
// operand that runs past its entry marks the file as damaged.
void Code_Walk();

// --- The code table ----------------------------------------------------------
// With the bytecode or native switch on, entry is a code-entry index (-1 stores
// a null code object); otherwise the offset of the code's text in the game file
// being loaded (GameFile_Text; 0 = no text). Returns the new table index.
int32_t Code_AddEntry(int32_t entry, int isExpression);
CCode* Code_GetByIndex(int32_t index);
// Deletes every code object of the table and frees the table (teardown).
void Code_FreeTable();

// --- Running code -------------------------------------------------------------
// Runs the code on self and other; result may be null, and what the code
// gives is then released.
int Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result);
// As Code_Execute; on failure the result becomes the string "ERROR".
int Code_ExecuteWithResult(CInstance* self, CInstance* other, CCode* code, RValue* result);
// As Code_Execute; on failure the held error text is reported as a non-fatal
// run-time error and the code-error flag is cleared.
int Code_ExecuteReportErrors(CInstance* self, CInstance* other, CCode* code, RValue* result);
// Releases the 16 global argument values (teardown).
void Code_FreeArguments();

// --- Engines installed by their areas ----------------------------------------
// The front end of the compiler: lexer, name resolution, parser and constant
// folding over code->m_pText into code->m_pTree (an expression whose root is
// a constant becomes eCODE_CONSTANT with m_constant set); 1 on success, 0
// after reporting through Code_CompileError. Frees its token lists itself.
using CodeFrontEnd = int (*)(CCode* code);
// The bytecode generator: the tree into new bytecode and line-table buffers.
using CodeGenerate = void (*)(CCode* code, VMBuffer** bytecode, VMBuffer** debugInfo);
// Frees the parse tree of a code object.
using CodeFreeTree = void (*)(CCode* code);
// The tree interpreter: 1 on success, 0 when it ends with its error status.
using CodeInterpret = int (*)(CInstance* self, CInstance* other, CCode* code, RValue* result);
// The virtual machine's run of a code object's bytecode (VM_ExecuteCode):
// 1, its errors reported by the machine.
using CodeVMExecute = int (*)(CCode* code, CInstance* self, CInstance* other, RValue* result);
// The profiler's sections (kind 1: code, keyed by the code index).
using CodeProfilerBegin = void (*)(int kind, int id);
using CodeProfilerEnd = void (*)();

struct CodeEngines {
  CodeFrontEnd pFrontEnd;
  CodeGenerate pGenerate;
  CodeFreeTree pFreeTree;
  CodeInterpret pInterpret;
  CodeVMExecute pVMExecute;
  CodeProfilerBegin pProfilerBegin;  // called only while the profiler is active
  CodeProfilerEnd pProfilerEnd;
  const bool* pProfilerActive;
  const CodeNativeEntry* pNativeTable;  // native-compiled games
  int32_t nativeCount;

  // The profiler is on and has its routines.
  bool ProfilerActive() const {
    return pProfilerActive != nullptr && *pProfilerActive && pProfilerBegin != nullptr && pProfilerEnd != nullptr;
  }
};
extern CodeEngines g_CodeEngines;
