// The message console: all logging of the runner goes through DebugConsole
// and ErrorConsole, two static TConsoles that share one buffer. DebugConsole
// carries the runner's own trace (start-up and teardown steps, loading);
// ErrorConsole carries errors and the game's own messages. Their output goes
// to the host (when host debug output is on) and to the debugger link (while
// one is active); the trace goes to the host's trace sink when it set one, so
// that a host can show the game's lines apart from the runner's. The console
// keeps no log file and never writes to standard output.
#pragma once

#include <cstdarg>
#include <cstdint>

struct tagIConsole {
  virtual ~tagIConsole() = default;
  virtual int StartBuffering() = 0;
  virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole : public tagIConsole {
 public:
  static constexpr int kLineSize = 2048;
  static constexpr int kBufferSize = 16384;

  // trace: the runner's own trace, delivered through the trace sink.
  explicit TConsole(bool trace = false) : m_trace(trace) {}

  int StartBuffering() override;
  void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  void OutputV(const char* format, va_list args);
  void FlushBuffer();
  static void SendToHost(const char* text);

 private:
  // The host sink, or the trace sink for a trace console that has one.
  void Deliver(const char* text) const;
  bool m_trace;
};

extern tagIConsole* DebugConsole;
extern tagIConsole* ErrorConsole;

// Set once the start-up options hand the host a debug-output address.
extern bool g_HostDebugOutput;
// Set when the debug server was started at start-up.
extern bool g_DebuggerLinkActive;

// Where SendToHost delivers text: the host interface's debug-text operation,
// wired by the component once the host interface is set. Null sends nothing.
using ConsoleHostSink = void (*)(const char* text);
void Console_SetHostSink(ConsoleHostSink sink);
// Where DebugConsole's trace goes instead of the host sink; null (the start
// state) sends it to the host sink with everything else.
void Console_SetTraceSink(ConsoleHostSink sink);
// Where debugger output goes while the link is active.
using ConsoleDebugSink = void (*)(const char* text);
void Console_SetDebugSink(ConsoleDebugSink sink);

// Buffered text and its length (for the debugger and tests).
const char* Console_BufferText();
int Console_BufferedLength();
bool Console_IsBuffering();
// Back to the start state: not buffering, empty buffer.
void Console_ResetBuffer();

// "Tessarine: %s\n" through ErrorConsole: a message meant for the player
// (the game's show_message, a failed start), never trace.
void Console_PrintMessage(const char* text);
