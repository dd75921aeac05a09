/*
 * Formats log lines and routes them to a shared buffer, a host sink or the debugger. Both consoles
 * use the same file-level state, so buffering started on one holds back the other's text too.
 * OutputV either stores a line or hands it to Deliver, and FlushBuffer sends what was stored.
 */
#include "Files/Base/Console.h"

#include <cstdio>
#include <cstring>

#include "Memory/MemoryManager.h"

namespace {
TConsole g_TraceConsole(true);
TConsole g_Console;
char g_Buffer[TConsole::kBufferSize];
int g_BufferedLength = 0;
bool g_Buffering = false;
ConsoleHostSink g_HostSink = nullptr;
ConsoleHostSink g_TraceSink = nullptr;
ConsoleDebugSink g_DebugSink = nullptr;
}  // namespace

tagIConsole* DebugConsole = &g_TraceConsole;
tagIConsole* ErrorConsole = &g_Console;
bool g_HostDebugOutput = false;
bool g_DebuggerLinkActive = false;

void Console_SetHostSink(ConsoleHostSink sink) { g_HostSink = sink; }
void Console_SetTraceSink(ConsoleHostSink sink) { g_TraceSink = sink; }
void Console_SetDebugSink(ConsoleDebugSink sink) { g_DebugSink = sink; }
const char* Console_BufferText() { return g_Buffer; }
int Console_BufferedLength() { return g_BufferedLength; }
bool Console_IsBuffering() { return g_Buffering; }

void Console_ResetBuffer() {
  g_Buffering = false;
  g_BufferedLength = 0;
  g_Buffer[0] = '\0';
}

int TConsole::StartBuffering() {
  g_Buffering = true;
  return 1;
}

void TConsole::Output(const char* format, ...) {
  va_list args;
  va_start(args, format);
  OutputV(format, args);
  va_end(args);
}

void TConsole::OutputV(const char* format, va_list args) {
  char text[kLineSize];
  // vsnprintf cuts a longer result to 2047 bytes and terminates it.
  int n = std::vsnprintf(text, sizeof text, format, args);
  if (n < 0) text[0] = '\0';
  // n counts the uncut result, so the length is taken from the text: a 3000-byte line has n 3000
  // but len 2047.
  const int len = int(std::strlen(text));

  if (g_Buffering) {
    // A line that does not fit with its NUL is dropped whole: after 16000 bytes, 383 more fit and
    // 384 do not.
    if (len > 0 && g_BufferedLength + len + 1 <= kBufferSize) {
      std::memcpy(g_Buffer + g_BufferedLength, text, size_t(len) + 1);
      g_BufferedLength += len;
    }
  } else if (g_HostDebugOutput) {
    Deliver(text);
  }
  // The debugger gets the line at once, even while the host's text is buffered.
  if (g_DebuggerLinkActive && g_DebugSink != nullptr) g_DebugSink(text);
}

void TConsole::FlushBuffer() {
  // The whole buffer goes to the sink of the console that flushes; without host output the text
  // stays and only buffering ends.
  if (g_Buffering && g_HostDebugOutput) {
    g_Buffer[g_BufferedLength] = '\0';
    Deliver(g_Buffer);
    g_BufferedLength = 0;
    g_Buffer[0] = '\0';
  }
  g_Buffering = false;
}

void TConsole::SendToHost(const char* text) {
  if (g_HostSink != nullptr) g_HostSink(text);
}

void TConsole::Deliver(const char* text) const {
  if (m_trace && g_TraceSink != nullptr) {
    g_TraceSink(text);
  } else {
    SendToHost(text);
  }
}

void Console_PrintMessage(const char* text) {
  ErrorConsole->Output("Tessarine: %s\n", text);
}

// The memory manager's report of the bytes in use, a console line.
void MemoryManager::DumpMemory() {
  // Read once so that both forms show the same number.
  const uint32_t bytes = BytesInUse();
  DebugConsole->Output("Total memory used = %d(0x%08lx) bytes\n", int(bytes), (unsigned long)bytes);
}
