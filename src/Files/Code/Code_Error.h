// Run-time and compile error reporting. A compile error is recorded once as the
// last code error text (Code_CompileError). A run-time error is reported by
// Code_RuntimeError: where it happened (event and object, timeline moment or
// shader), the position in the code and the virtual machine's call stack, shown
// through Code_ShowError, then the variables in scope. Code_ShowError is the one
// place that shows an error; a fatal one ends the game at the end of the frame.
//
// Every text made here is bounded: the heading is cut at 32767 bytes, the box
// at twice the text's length + 256 bytes, and the collecting console grows as
// needed.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "Files/Base/Console.h"

class CCode;
class CInstance;
class CVariableList;

// The error form: the last boxed text and whether the user may abort.
struct ErrorForm {
  char* pText;           // memory-manager block, or null
  uint8_t abortAllowed;
};

struct ErrorState {
  uint8_t codeError;        // set by Code_CompileError and by captured VM errors
  uint8_t errorOccurred;    // error_occurred
  uint8_t fatalError;       // once set, nothing more is shown
  ErrorForm* pErrorForm;    // from the start-up step "Create Error Form"
  char* pLastCodeError;     // first compile error since codeError was cleared
  char* pLastError;         // error_last
  uint8_t showErrors;       // 0: no box and no variable dumps ("-noerrors")
  uint8_t errorCapture;     // the debugger evaluates code: no "ERROR!!! :: " line
  // The game has ended (Code_EndGame or Code_Interrupt): no game code runs
  // any more. Atomic: Code_Interrupt may come from another thread.
  std::atomic<bool> gameEnded{false};
  // Code_Interrupt ended it (set after its reason is stored).
  std::atomic<bool> interrupted{false};
};
extern ErrorState g_ErrorState;

// A console that collects its output into a growing memory-manager block.
class TErrStreamConsole : public tagIConsole {
 public:
  static constexpr int32_t kInitialCapacity = 102400;
  static constexpr int kScratchSize = 16384;  // one Output is cut to 16383 bytes

  TErrStreamConsole();
  ~TErrStreamConsole() override;
  TErrStreamConsole(const TErrStreamConsole&) = delete;
  TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

  int StartBuffering() override { return 1; }
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  // Appends text as it stands (no formatting, no cut).
  void AppendText(const char* text);

  const char* Text() const { return m_pText; }
  int32_t Length() const { return m_length; }
  int32_t Capacity() const { return m_capacity; }

 private:
  int32_t m_capacity;
  char* m_pText;
  int32_t m_length = 0;
};

// Records the first compile error since the code-error flag was cleared.
void Code_CompileError(CCode* code, int32_t position, const char* message);
// Builds the run-time error report and shows it. message may be null.
void Code_RuntimeError(const char* message, bool fatal);
// The same for code that has ended: the variables dumped are self's and
// locals' (either may be null).
void Code_RuntimeErrorIn(const char* message, bool fatal, CInstance* self, const CVariableList* locals);
// Shows an error: the box, error_last, "ERROR!!! :: %s\n" on ErrorConsole,
// error_occurred; a fatal error sets the room-change code -400.
void Code_ShowError(const char* text, bool fatal);
// Boxes and prints the text, and shows the box of a fatal error (no abort
// allowed) through the host; 1 when the user chose to abort (never here).
int Code_DisplayError(const char* text, bool abortAllowed);
// The start-up step "Create Error Form".
void Code_CreateErrorForm();
// Teardown: the error form and the held texts.
void Code_FreeErrors();

// The end of the process: the installed handler runs (the host flushes what it
// writes and may end the process itself, a test may throw); when it returns,
// or without one, the process exits with the code. Only a game that cannot
// start ends so.
using CodeEndProcessHandler = void (*)(int exitCode);
void Code_SetEndProcessHandler(CodeEndProcessHandler handler);
[[noreturn]] void Code_EndProcess(int exitCode);

// The end of a running game after a fatal error of its code: the handler runs
// as above, the exit code is kept (the first one counts) and no more game code
// runs; the code under way stops at its next call or branch, the frame ends
// with the room-change code -400, the game tears down as at a normal end and
// the host ends the process with the kept code.
void Code_EndGame(int exitCode);
// Whether Code_EndGame or Code_Interrupt ended the game (read before each
// run of game code); the code Code_EndGame kept (0 when none).
inline bool Code_GameEnded() { return g_ErrorState.gameEnded.load(std::memory_order_relaxed); }
int Code_EndExitCode();
// From any thread: the game code under way stops at its next call or branch
// and no more game code runs, with no exit code kept and no room change. The
// host's answer to a signal while a step does not end; the host then ends
// the game. why (copied, cut at 255 bytes) is the reason the report of where
// the code stopped gives.
void Code_Interrupt(const char* why);
// Whether Code_Interrupt ended the game: what the stopped code left open
// (files it was writing) is unfinished.
bool Code_Interrupted();
// On the game thread, where running code stops after Code_Interrupt: the
// place it stood (as a run-time error names it: event, object, line and
// code file, and the call stack) with the reason, once, on the console of
// errors. Nothing before an interrupt or after the first report.
void Code_ReportInterrupt();

// What the error report asks of the areas around it, installed by each area
// when it starts. An empty entry gives the neutral answer noted beside it.
struct CodeErrorHooks {
  // The event being performed: kind, subtype, object index and action number
  // (event_type, event_number, event_object, event_action). Empty: all 0.
  void (*currentEvent)(int32_t* kind, int32_t* subtype, int32_t* object, int32_t* action);
  // Event_GetDisplayName. Empty: "<Unknown Event>".
  const char* (*eventDisplayName)(int32_t kind, int32_t subtype);
  // Object_Name and TimeLine_Name. Empty: "<undefined>".
  const char* (*objectName)(int32_t index);
  const char* (*timeLineName)(int32_t index);
  // The shader being compiled (event kind -1): fragment (1) or vertex (0), and
  // its name. Empty: a vertex shader without a name.
  void (*shaderCompiling)(int* fragment, const char** name);
  // The game option "abort on all errors". Empty: off.
  bool (*abortOnAllErrors)();
  // IO_Clear. Empty: nothing.
  void (*ioClear)();
  // Sets the room-change code (-400 after a fatal error). Empty: nothing.
  void (*setNewRoom)(int32_t code);
  // The debugger link: Debug_IsConnected; holding a message (the box becomes
  // the pending message, the game pauses and the background poll starts) and
  // releasing it (poll stopped, pending message cleared). Empty: no debugger.
  int (*debugIsConnected)();
  void (*debugHoldMessage)(const char* box);
  void (*debugReleaseMessage)();
  // A replacement for the host's display of a fatal error's box (tests).
  // Empty: the host's (Host_ShowErrorBox), which shows nothing without a host.
  void (*showErrorBox)(const char* box);
};
extern CodeErrorHooks g_CodeErrorHooks;

// The name of object index for an error report; "<undefined>" while no hook
// names objects.
const char* Code_ObjectName(int32_t index);
