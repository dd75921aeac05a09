#include "Files/Code/Code_Error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/GameFile.h"
#include "Files/Code/Code_ErrorWords.h"
#include "Files/Code/Code_Interpret.h"
#include "Files/Code/Code_LineTable.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/VMState.h"
#include "Files/Code/Variable_Main.h"
#include "Files/Host/HostInterface.h"
#include "Memory/MemoryManager.h"

ErrorState g_ErrorState = {0, 0, 0, nullptr, nullptr, nullptr, 1, 0};
CodeErrorHooks g_CodeErrorHooks = {};

const char* Code_ObjectName(int32_t index) {
  return g_CodeErrorHooks.objectName != nullptr ? g_CodeErrorHooks.objectName(index) : "<undefined>";
}

namespace {

constexpr int kHeadingSize = 32768;
constexpr char kHashLine[] =
    "############################################################################################\n";
constexpr char kDashLine[] =
    "--------------------------------------------------------------------------------------------\n";
static_assert(sizeof kHashLine == 94, "92 '#' and a line feed");
static_assert(sizeof kDashLine == 94, "92 '-' and a line feed");

// Shared by every TErrStreamConsole (game thread only).
char g_Scratch[TErrStreamConsole::kScratchSize];
char g_Heading[kHeadingSize];

CodeEndProcessHandler g_EndProcessHandler = nullptr;
int g_EndExitCode = 0;

bool StartsWith(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The number formed by the trailing decimal digits of a source name ("tql_Object..."),
// 0 when it ends in no digit.
int32_t TrailingNumber(const char* name) {
  const char* end = name + std::strlen(name);
  const char* p = end;
  while (p > name && p[-1] >= '0' && p[-1] <= '9') --p;
  if (p == end) return 0;
  // Keep the last nine digits so the value fits 32 bits.
  if (end - p > 9) p = end - 9;
  return int32_t(std::strtol(p, nullptr, 10));
}

// A new memory-manager text formatted with the arguments.
char* FormatBlock(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* FormatBlock(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  const uint32_t size = uint32_t(n < 0 ? 0 : n) + 1;
  char* text = static_cast<char*>(MemoryManager::Alloc(size, __FILE__, __LINE__, MemoryFill::Uninitialised));
  if (n < 0)
    text[0] = '\0';
  else
    std::vsnprintf(text, size, format, args);
  va_end(args);
  return text;
}

void DumpVariables(const char* title, const CVariableList* list) {
  if (list == nullptr || list->m_Count == 0) return;
  ErrorConsole->Output("%s", kDashLine);
  ErrorConsole->Output("%s", title);
  list->Dump(ErrorConsole);
}

// The project file and line an author wrote the code at, as "PREFIX FILE:LINE"
// on a line of its own, when the debug-information file names them.
void SourceFileLine(TErrStreamConsole* console, const char* prefix, const char* sourceText, int32_t position) {
  const char* file = nullptr;
  int32_t line = -1;
  if (!Debug_SourceFile(sourceText, position, &file, &line)) return;
  if (line >= 0)
    console->Output("%s %s:%d\n", prefix, file, line);
  else
    console->Output("%s %s\n", prefix, file);
}

// Where the tree interpreter stands: the code's name, the line and text of
// the statement that runs (its first line, as bytecode's line table names a
// statement) and the project file and line it was written at.
void TreePlace(TErrStreamConsole* report, const CodeExecContext* tree) {
  const CCode* const code = tree->pCode;
  const char* const name = code != nullptr && code->m_pName != nullptr ? code->m_pName : "";
  const char* const text = code != nullptr ? code->m_pText : nullptr;
  if (text == nullptr || tree->statement < 0) {
    report->Output("at %s\n", name);
    return;
  }
  const VMDebugEntry entry{0, tree->statement};
  char* sourceName = nullptr;
  const int32_t line = VM_GetSourceLine(&entry, text, &sourceName);
  report->Output(" at %s (line %d) - %s\n", sourceName != nullptr ? sourceName : name, line,
                 VM_GetSourceLineText(&entry, text));
  MemoryManager::Free(sourceName);
  SourceFileLine(report, "at", Debug_SourceTextOf(text), tree->statement);
}

// Appends one character to a bounded text, keeping room for the terminator.
void Put(char* text, int32_t* length, int32_t capacity, char c) {
  if (*length < capacity - 1) text[(*length)++] = c;
}
void Put(char* text, int32_t* length, int32_t capacity, const char* s) {
  while (*s != '\0') Put(text, length, capacity, *s++);
}

}  // namespace

// --- TErrStreamConsole ------------------------------------------------------------

TErrStreamConsole::TErrStreamConsole() : m_capacity(kInitialCapacity) {
  m_pText = static_cast<char*>(MemoryManager::Alloc(uint32_t(m_capacity), __FILE__, __LINE__, MemoryFill::Zero));
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager::Free(m_pText); }

void TErrStreamConsole::Output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(g_Scratch, sizeof g_Scratch, format, args);
  va_end(args);
  if (n < 0) return;
  AppendText(g_Scratch);
}

void TErrStreamConsole::AppendText(const char* text) {
  if (text == nullptr) return;
  const int32_t n = int32_t(std::strlen(text));
  if (m_length + n + 2 >= m_capacity) {
    m_capacity += n + 1024;
    MemoryManager::Resize(&m_pText, uint32_t(m_capacity), __FILE__, __LINE__);
  }
  std::memcpy(m_pText + m_length, text, size_t(n) + 1);
  m_length += n;
}

// --- Compile errors ------------------------------------------------------------------

void Code_CompileError(CCode* code, int32_t position, const char* message) {
  if (g_ErrorState.codeError) return;
  g_ErrorState.codeError = 1;
  MemoryManager::Free(g_ErrorState.pLastCodeError);
  g_ErrorState.pLastCodeError = nullptr;
  if (message == nullptr) message = "";

  const char* text = code != nullptr && code->m_pText != nullptr ? code->m_pText : "";
  const int32_t length = int32_t(std::strlen(text));
  if (position < 0) position = 0;
  if (position > length) position = length;

  int32_t line = 1;
  int32_t column = 0;
  int32_t lineStart = 0;
  Code_TextLineColumn(text, position, &line, &column, &lineStart);
  int32_t lineEnd = position;
  while (lineEnd < length && text[lineEnd] != '\n') ++lineEnd;

  if (code != nullptr && code->m_kind == eCODE_PROGRAM) {
    // Code text the packer wrote names its project file, as bytecode's
    // run-time errors do.
    const char* file = nullptr;
    int32_t fileLine = -1;
    char where[1100] = "";
    if (Debug_SourceFile(Debug_SourceTextOf(text), position, &file, &fileLine) && fileLine >= 0)
      std::snprintf(where, sizeof where, "\nat %.1024s:%d", file, fileLine);
    g_ErrorState.pLastCodeError = FormatBlock("Error in code at line %d:\n   %.*s\n\nat position %d: %s%s", line,
                                              lineEnd - lineStart, text + lineStart, column + 1, message, where);
  } else {
    g_ErrorState.pLastCodeError = FormatBlock("Error in expression: %s\n position %d: %s", text, column + 1, message);
  }
}

// --- Showing errors ------------------------------------------------------------------

int Code_DisplayError(const char* text, bool abortAllowed) {
  if (text == nullptr) text = "";
  const int32_t capacity = int32_t(2 * std::strlen(text) + 256);
  char* box = static_cast<char*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, MemoryFill::Uninitialised));
  int32_t length = 0;
  Put(box, &length, capacity, "\r\n___________________________________________\r\n");
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\r' || *p == '\n') {
      // A line end; a second '\r' or '\n' right after it belongs to it.
      if (p[1] == '\r' || p[1] == '\n') ++p;
      Put(box, &length, capacity, "\r\n");
    } else if (*p == '\t') {
      Put(box, &length, capacity, "       ");
    } else {
      Put(box, &length, capacity, *p);
    }
  }
  box[length] = '\0';

  if (g_ErrorState.pErrorForm != nullptr) {
    MemoryManager::Free(g_ErrorState.pErrorForm->pText);
    g_ErrorState.pErrorForm->pText = MemoryManager_StrDup(box, __FILE__, __LINE__);
    g_ErrorState.pErrorForm->abortAllowed = abortAllowed ? 1 : 0;
  }

  const bool debugger = g_CodeErrorHooks.debugIsConnected != nullptr && g_CodeErrorHooks.debugIsConnected() != 0;
  if (debugger && g_CodeErrorHooks.debugHoldMessage != nullptr) g_CodeErrorHooks.debugHoldMessage(box);
  DebugConsole->Output("Tessarine: %s\n", box);
  if (debugger && g_CodeErrorHooks.debugReleaseMessage != nullptr) g_CodeErrorHooks.debugReleaseMessage();
  // The game ends after a fatal error: the user sees why before it does.
  if (!abortAllowed) {
    if (g_CodeErrorHooks.showErrorBox != nullptr) {
      g_CodeErrorHooks.showErrorBox(box);
    } else {
      Host_ShowErrorBox(box);
    }
  }
  MemoryManager::Free(box);
  return 0;
}

void Code_ShowError(const char* text, bool fatal) {
  if (g_ErrorState.fatalError) return;
  if (g_CodeErrorHooks.abortOnAllErrors != nullptr && g_CodeErrorHooks.abortOnAllErrors()) fatal = true;
  if (g_ErrorState.showErrors) {
    if (fatal)
      Code_DisplayError(text, false);
    else if (Code_DisplayError(text, true) == 1)
      fatal = true;
  }
  if (g_CodeErrorHooks.ioClear != nullptr) g_CodeErrorHooks.ioClear();

  MemoryManager::Free(g_ErrorState.pLastError);
  g_ErrorState.pLastError = text != nullptr ? MemoryManager_StrDup(text, __FILE__, __LINE__) : nullptr;

  if (!g_ErrorState.errorCapture) ErrorConsole->Output("ERROR!!! :: %s\n", text != nullptr ? text : "");
  g_ErrorState.errorOccurred = 1;
  if (fatal) {
    g_ErrorState.fatalError = 1;
    if (g_CodeErrorHooks.setNewRoom != nullptr) g_CodeErrorHooks.setNewRoom(-400);
  }
}

// --- Run-time errors -------------------------------------------------------------------

namespace {

// The reason given by Code_Interrupt (written before the flag is set), and
// whether the place it stopped was reported (game thread).
char g_InterruptWhy[256];
bool g_InterruptReported = false;

// The report of where the running code stands, framed by hash lines: the
// heading (title, then the event and object or the timeline moment, then the
// message; a shader being compiled has its own), the position in the code
// and the call stack.
void BuildReport(TErrStreamConsole& report, const char* title, const char* message) {
  int32_t kind = 0, subtype = 0, object = 0, action = 0;
  if (g_CodeErrorHooks.currentEvent != nullptr) g_CodeErrorHooks.currentEvent(&kind, &subtype, &object, &action);
  int32_t actionNumber = action + 1;

  TErrStreamConsole stack;

  // Where the running unit stands.
  const VMContext* context = g_VMState.pCurrentContext;
  int32_t line = -1;
  char* sourceName = nullptr;
  const VMDebugEntry* entry = nullptr;
  const VMUnit* const unit = context != nullptr ? context->pUnit : nullptr;
  if (unit != nullptr && unit->pDebugInfo != nullptr) {
    // The machine's position lies past the instruction that runs, which may
    // be the last of its statement: the line is that of the instruction.
    entry = VM_FindDebugEntry(unit->pDebugInfo, VM_InstructionOffset(context));
    line = VM_GetSourceLine(entry, unit->pSourceText, &sourceName);
    if (StartsWith(sourceName, "tql_Object")) actionNumber = TrailingNumber(sourceName);
  }
  // Code the tree interpreter runs, when no bytecode runs.
  const CodeExecContext* const tree = unit == nullptr ? g_VMState.pTreeContext : nullptr;
  const char* unitName = unit != nullptr && unit->pName != nullptr ? unit->pName : "";
  const char* placeName = sourceName != nullptr ? sourceName : unitName;

  // The call stack, innermost caller first.
  if (context != nullptr && context->callDepth > 0) {
    stack.AppendText(kDashLine);
    stack.Output("stack frame is\n%s (line %d)\n", placeName, line);
    const VMCallFrame* frame = reinterpret_cast<const VMCallFrame*>(context->pFrame);
    for (int32_t i = 0; i < context->callDepth && frame != nullptr; ++i) {
      const VMUnit* const caller = frame->pUnit;
      if (caller == nullptr || caller->pBytecode == nullptr) break;
      const char* frameName = caller->pName != nullptr ? caller->pName : "";
      if (caller->pDebugInfo == nullptr) {
        stack.Output("%s\n", frameName);
      } else {
        // The caller's line is that of its call, which ends before the
        // return position.
        const VMDebugEntry* frameEntry = VM_FindDebugEntry(caller->pDebugInfo, VM_ReturnPosition(frame) - 1);
        char* frameSource = nullptr;
        const int32_t frameLine = VM_GetSourceLine(frameEntry, caller->pSourceText, &frameSource);
        stack.Output("called from - %s (line %d) - %s\n", frameSource != nullptr ? frameSource : frameName, frameLine,
                     VM_GetSourceLineText(frameEntry, caller->pSourceText));
        SourceFileLine(&stack, "called from", caller->pSourceText, frameEntry != nullptr ? frameEntry->sourcePosition : -1);
        if (StartsWith(frameSource, "tql_Object")) actionNumber = TrailingNumber(frameSource);
        MemoryManager::Free(frameSource);
      }
      frame = VM_CallerFrame(context, frame);
    }
  }

  // The heading, by the kind of the event that runs.
  if (kind == -1) {
    int fragment = 0;
    const char* shader = nullptr;
    if (g_CodeErrorHooks.shaderCompiling != nullptr) g_CodeErrorHooks.shaderCompiling(&fragment, &shader);
    const char* title = fragment ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                 : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
    std::snprintf(g_Heading, sizeof g_Heading, "%s%s\n\n\n%s\n", title, shader != nullptr ? shader : "", message);
  } else if (kind == 100000) {
    const char* timeline =
        g_CodeErrorHooks.timeLineName != nullptr ? g_CodeErrorHooks.timeLineName(object) : "<undefined>";
    std::snprintf(g_Heading, sizeof g_Heading, "%s\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                  title, actionNumber, subtype, timeline, message);
  } else {
    const char* event = g_CodeErrorHooks.eventDisplayName != nullptr ? g_CodeErrorHooks.eventDisplayName(kind, subtype)
                                                                     : "<Unknown Event>";
    const char* objectName = Code_ObjectName(object);
    std::snprintf(g_Heading, sizeof g_Heading, "%s\naction number %d\nof %s\nfor object %s:\n\n\n%s", title,
                  actionNumber, event, objectName, message);
  }

  report.AppendText(kHashLine);
  report.AppendText(g_Heading);
  report.AppendText("\n");
  if (unit != nullptr) {
    if (unit->pDebugInfo != nullptr) {
      report.Output(" at %s (line %d) - %s\n", placeName, line, VM_GetSourceLineText(entry, unit->pSourceText));
      SourceFileLine(&report, "at", unit->pSourceText, entry != nullptr ? entry->sourcePosition : -1);
    } else
      report.Output("at %s\n", unitName);
  } else if (tree != nullptr && message != g_ErrorState.pLastCodeError) {
    // A compile error's text (a read before a set on the tree) names its
    // line and file already.
    TreePlace(&report, tree);
  }
  report.AppendText(kHashLine);
  report.AppendText(stack.Text());
  MemoryManager::Free(sourceName);
}

}  // namespace

namespace {

void ReportRuntimeError(const char* message, bool fatal, bool inScope, CInstance* self, const CVariableList* locals) {
  if (message == nullptr) message = "";
  TErrStreamConsole report;
  BuildReport(report, fatal ? "FATAL ERROR in" : "ERROR in", message);

  if (!g_ErrorState.fatalError) {
    Code_ShowError(report.Text(), fatal);
    if (g_ErrorState.showErrors && inScope) {
      DumpVariables("Local Variables : \n", locals);
      if (g_pVariableWorld != nullptr && g_pVariableWorld->instanceVariables != nullptr && self != nullptr)
        DumpVariables("Self Variables : \n", g_pVariableWorld->instanceVariables(self));
    }
    if (g_ErrorState.showErrors) DumpVariables("Global Variables : \n", g_Globals.pList);
  }
}

}  // namespace

void Code_RuntimeError(const char* message, bool fatal) {
  // The running code's locals and self: the virtual machine's, else those of
  // the code the tree interpreter runs.
  const VMContext* const context = g_VMState.pCurrentContext;
  if (context != nullptr) {
    ReportRuntimeError(message, fatal, true, context->pSelf, VM_RunningLocals(context));
  } else if (const CodeExecContext* const tree = g_VMState.pTreeContext; tree != nullptr) {
    ReportRuntimeError(message, fatal, true, tree->pSelf, tree->pLocals);
  } else {
    ReportRuntimeError(message, fatal, false, nullptr, nullptr);
  }
}

void Code_RuntimeErrorIn(const char* message, bool fatal, CInstance* self, const CVariableList* locals) {
  ReportRuntimeError(message, fatal, true, self, locals);
}

// --- Life cycle ----------------------------------------------------------------------

void Code_CreateErrorForm() {
  if (g_ErrorState.pErrorForm != nullptr) return;
  g_ErrorState.pErrorForm =
      static_cast<ErrorForm*>(MemoryManager::Alloc(sizeof(ErrorForm), __FILE__, __LINE__, MemoryFill::Zero));
}

void Code_FreeErrors() {
  if (g_ErrorState.pErrorForm != nullptr) {
    MemoryManager::Free(g_ErrorState.pErrorForm->pText);
    MemoryManager::Free(g_ErrorState.pErrorForm);
    g_ErrorState.pErrorForm = nullptr;
  }
  MemoryManager::Free(g_ErrorState.pLastCodeError);
  g_ErrorState.pLastCodeError = nullptr;
  MemoryManager::Free(g_ErrorState.pLastError);
  g_ErrorState.pLastError = nullptr;
}

void Code_SetEndProcessHandler(CodeEndProcessHandler handler) { g_EndProcessHandler = handler; }

void Code_EndProcess(int exitCode) {
  if (g_EndProcessHandler != nullptr) g_EndProcessHandler(exitCode);
  std::exit(exitCode);
}

void Code_EndGame(int exitCode) {
  if (g_EndProcessHandler != nullptr) g_EndProcessHandler(exitCode);
  if (!g_ErrorState.gameEnded) g_EndExitCode = exitCode;
  g_ErrorState.gameEnded = true;
  // Also when the error came with the fatal-error flag already set.
  if (g_CodeErrorHooks.setNewRoom != nullptr) g_CodeErrorHooks.setNewRoom(-400);
}

int Code_EndExitCode() { return g_EndExitCode; }

void Code_Interrupt(const char* why) {
  std::snprintf(g_InterruptWhy, sizeof g_InterruptWhy, "%s", why != nullptr ? why : "");
  g_ErrorState.interrupted.store(true, std::memory_order_release);
  g_ErrorState.gameEnded.store(true);
}

bool Code_Interrupted() { return g_ErrorState.interrupted.load(std::memory_order_acquire); }

void Code_ReportInterrupt() {
  if (g_InterruptReported || !Code_Interrupted()) return;
  g_InterruptReported = true;
  TErrStreamConsole report;
  BuildReport(report, "STOPPED in", g_InterruptWhy);
  // Line by line: the console cuts a longer output.
  const char* line = report.Text();
  while (*line != '\0') {
    const char* end = std::strchr(line, '\n');
    const int length = end != nullptr ? int(end - line) : int(std::strlen(line));
    ErrorConsole->Output("%.*s\n", length, line);
    line += length + (end != nullptr ? 1 : 0);
  }
}
