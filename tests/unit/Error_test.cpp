/*
 * Checks the exact text and side effects of runtime, shown and compile errors, and the line-table
 * lookups that turn a bytecode offset into a source line. The error tests share process-wide
 * state: the error flags, the current context and a table of hooks, which the fixture resets
 * around each test and points at the stubs below. A test sets the stub data or builds a fake call
 * stack, raises an error, then compares the stored report, the captured console texts and the
 * recorded hook calls. The line-table tests build their tables by hand and need no fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Code/VM_Bytecode.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_LineTable.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VMState.h"
#include "Files/Code/VM_Context.h"
#include "Files/Code/Variable_Main.h"
#include "Memory/MemoryManager.h"

namespace {

// A reference to the capture's own list, so clearing it in the middle of a test drops the texts
// seen so far and later counts start from nothing.
std::vector<std::string>& g_Console = console_capture::ConsoleTexts();

std::string ConsoleText() {
  std::string all;
  for (const std::string& s : g_Console) all += s;
  return all;
}
// Counts captured texts, not lines split at line feeds: a report of many lines printed in one go
// counts once. Searching backwards from position 0 can match nowhere but at the very start.
int CountLinesStartingWith(const char* prefix) {
  int n = 0;
  for (const std::string& s : g_Console) n += s.rfind(prefix, 0) == 0;
  return n;
}

// What the CurrentEvent stub answers. The defaults give the heading "Step Event" for "obj_player";
// action counts from zero while the report counts from one, so 0 prints as "action number 1".
struct EventState {
  int32_t kind = 3, subtype = 0, object = 2, action = 0;
} g_Event;
void CurrentEvent(int32_t* kind, int32_t* subtype, int32_t* object, int32_t* action) {
  *kind = g_Event.kind;
  *subtype = g_Event.subtype;
  *object = g_Event.object;
  *action = g_Event.action;
}
const char* EventName(int32_t kind, int32_t) { return kind == 3 ? "Step Event" : "Other Event"; }
const char* ObjectName(int32_t index) { return index == 2 ? "obj_player" : "<undefined>"; }
const char* TimeLineName(int32_t index) { return index == 1 ? "tl_intro" : "<undefined>"; }
// A nonzero fragment flag selects the "Fragment Shader" wording; the hook matters for the event
// kind -1 case of the headings test.
void Shader(int* fragment, const char** name) {
  *fragment = 1;
  *name = "sh_glow";
}
// Records the requested codes in order without changing rooms, so a test can tell one request from
// several. A fatal error is expected to ask for -400.
std::vector<int32_t> g_NewRoom;
void SetNewRoom(int32_t code) { g_NewRoom.push_back(code); }
bool g_AbortOnAll = false;
bool AbortOnAll() { return g_AbortOnAll; }
int g_IOClears = 0;
void IOClear() { ++g_IOClears; }

class ErrorTest : public ::testing::Test {
 protected:
  // Every flag is put back because the engine keeps them between tests; a fatalError left at 1
  // would make the next test's errors vanish silently.
  void SetUp() override {
    Code_FreeErrors();
    g_ErrorState.codeError = 0;
    g_ErrorState.errorOccurred = 0;
    g_ErrorState.fatalError = 0;
    g_ErrorState.showErrors = 1;
    g_ErrorState.errorCapture = 0;
    g_VMState.pCurrentContext = nullptr;
    g_Event = EventState{};
    g_NewRoom.clear();
    g_AbortOnAll = false;
    g_IOClears = 0;
    // The trailing hooks start as null; the tests for the host's box and for the debugger assign
    // theirs by name.
    g_CodeErrorHooks = CodeErrorHooks{CurrentEvent, EventName, ObjectName, TimeLineName, Shader, AbortOnAll,
                                      IOClear,      SetNewRoom, nullptr, nullptr, nullptr, nullptr};
    Console_ResetBuffer();
    console_capture::CaptureConsoleTexts();
  }
  void TearDown() override {
    Code_FreeErrors();
    g_ErrorState.fatalError = 0;
    // The context a test installs lives inside a local CallFixture, which is already destroyed
    // when this runs, so the pointer must not survive into the next test.
    g_VMState.pCurrentContext = nullptr;
    g_CodeErrorHooks = CodeErrorHooks{};
    console_capture::ReleaseConsole();
  }
};

// The rulers are 93 bytes with their line feed. Hashes enclose the heading and message; dashes
// introduce the stack text and the variable dumps.
const std::string kHashes = std::string(92, '#') + "\n";
const std::string kDashes = std::string(92, '-') + "\n";

// A script called from an object's step event, with line tables for both.
struct CallFixture {
  const char* calleeText = "a = 1;\nb = c;";
  const char* callerText = "x = 0;\ny = scr();";
  VMDebugEntry calleeLines[1] = {{0, 7}};
  VMDebugEntry callerLines[2] = {{0, 0}, {8, 9}};
  // The tables, bytecode buffers and units point at members of this same object, so a copied
  // CallFixture would still refer to the one it was copied from.
  VMBuffer calleeTable{reinterpret_cast<uint8_t*>(calleeLines), int32_t(sizeof calleeLines), false};
  VMBuffer callerTable{reinterpret_cast<uint8_t*>(callerLines), int32_t(sizeof callerLines), false};
  uint8_t callerCode[16] = {};
  VMBuffer callerBytecode{callerCode, 16, false};
  uint8_t calleeCode[16] = {};
  VMBuffer calleeBytecode{calleeCode, 16, false};
  VMUnit caller{&callerBytecode, "tql_Object_obj_player_Step_0", &callerTable, callerText, nullptr};
  VMUnit callee{&calleeBytecode, "tql_Script_scr", &calleeTable, calleeText, nullptr};
  alignas(16) uint8_t stack[1024] = {};
  VMContext context{};
  VMCallFrame* frame = nullptr;
  VMOp resume{};  // the caller's operation after its call

  CallFixture() {
    // Leaves 16 bytes above the frame and plenty of space below it, where the call record has to
    // sit directly against the frame.
    frame = reinterpret_cast<VMCallFrame*>(stack + 1024 - 16 - sizeof(VMCallFrame));
    *frame = VMCallFrame{};
    // The call's record, below the frame, names where the caller goes on.
    resume.offset = 12;
    reinterpret_cast<VMCallRecord*>(reinterpret_cast<uint8_t*>(frame) - sizeof(VMCallRecord))->pResume = &resume;
    frame->callerFrame = 16;
    frame->pUnit = &caller;
    context.pStackBase = stack;
    context.stackSize = 1024;
    context.pFrame = reinterpret_cast<uint8_t*>(frame);
    context.pUnit = &callee;
    context.position = 4;
    context.callDepth = 1;
  }
};

TEST_F(ErrorTest, RuntimeErrorReportByteForByte) {
  CallFixture fx;
  g_VMState.pCurrentContext = &fx.context;
  // The bare percent sign shows that the message is copied as text and not read as a format
  // string.
  Code_RuntimeError("Push :: Execution Error - 100% wrong", false);

  const std::string expected = kHashes +
                               "ERROR in\naction number 1\nof Step Event\nfor object obj_player:\n\n\n"
                               "Push :: Execution Error - 100% wrong\n"
                               " at tql_Script_scr (line 2) - b = c;\n" +
                               kHashes + kDashes +
                               "stack frame is\ntql_Script_scr (line 2)\n"
                               "called from - tql_Object_obj_player_Step_0 (line 2) - y = scr();\n";
  ASSERT_NE(g_ErrorState.pLastError, nullptr);
  EXPECT_EQ(std::string(g_ErrorState.pLastError), expected);
  EXPECT_EQ(CountLinesStartingWith("ERROR!!! :: "), 1);
  // The console gets the stored report behind the prefix, plus one more line feed.
  EXPECT_NE(ConsoleText().find("ERROR!!! :: " + expected + "\n"), std::string::npos);
  EXPECT_EQ(g_ErrorState.errorOccurred, 1);
  EXPECT_EQ(g_ErrorState.fatalError, 0);
  EXPECT_TRUE(g_NewRoom.empty());
  EXPECT_EQ(g_IOClears, 1);
}

// Once fatalError is set, neither a runtime error nor a shown one prints, replaces the stored
// report or asks for a room again.
TEST_F(ErrorTest, FatalRuntimeErrorEndsTheGameAndSilencesLaterErrors) {
  CallFixture fx;
  fx.context.callDepth = 0;
  fx.callee.pDebugInfo = nullptr;  // no line table: "at" with the code name, no stack text
  g_VMState.pCurrentContext = &fx.context;
  Code_RuntimeError("DoDiv :: Divide by zero", true);
  const std::string expected = kHashes +
                               "FATAL ERROR in\naction number 1\nof Step Event\nfor object obj_player:\n\n\n"
                               "DoDiv :: Divide by zero\nat tql_Script_scr\n" +
                               kHashes;
  EXPECT_EQ(std::string(g_ErrorState.pLastError), expected);
  EXPECT_EQ(g_ErrorState.fatalError, 1);
  EXPECT_EQ(g_NewRoom, std::vector<int32_t>{-400});

  g_Console.clear();
  Code_RuntimeError("second", true);
  Code_ShowError("third", false);
  EXPECT_TRUE(g_Console.empty());
  EXPECT_EQ(std::string(g_ErrorState.pLastError), expected);
  EXPECT_EQ(g_NewRoom.size(), 1u);
}

TEST_F(ErrorTest, HeadingsOfTimelinesShadersAndActionNumbers) {
  // Kind 100000 selects the time line heading: subtype 30 is the step, object 1 is looked up as a
  // time line, and action 2 prints as 3.
  g_Event = EventState{100000, 30, 1, 2};
  Code_RuntimeError("msg", false);
  EXPECT_EQ(std::string(g_ErrorState.pLastError),
            kHashes + "ERROR in\naction number 3\nat time step30\nof time line tl_intro:\n\n\nmsg\n" + kHashes);

  // Kind -1 selects the shader heading, which says "FATAL ERROR" although the call passes false.
  // The null message leaves an empty line.
  g_Event = EventState{-1, 0, 0, 0};
  Code_RuntimeError(nullptr, false);
  EXPECT_EQ(std::string(g_ErrorState.pLastError),
            kHashes + "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\n\n\n" + kHashes);

  // A source name from "#line" beginning with tql_Object gives the action
  // number; the outermost such frame wins.
  g_Event = EventState{};
  CallFixture fx;
  fx.calleeText = "s\n#line tql_Object_5 10\nb = c;";
  fx.callerText = "x = 0;\n#line tql_Object_12 1\ny = scr();";
  // Byte 24 is the 'b' after the callee's directive, and byte 30 lies just after the 'y' behind
  // the caller's, so each directive sets the name and number of the line reported.
  fx.calleeLines[0] = {0, 24};
  fx.callerLines[1] = {8, 30};
  // The units copied the old text pointers when they were built and must be given the new ones.
  // The line tables need no such step, as they point at the arrays just edited.
  fx.callee.pSourceText = fx.calleeText;
  fx.caller.pSourceText = fx.callerText;
  g_VMState.pCurrentContext = &fx.context;
  Code_RuntimeError("m", false);
  const std::string report = g_ErrorState.pLastError;
  // The callee's name offers 5 and the caller's 12; the caller is outermost, so 12 replaces the 1
  // that the event's action would give.
  EXPECT_EQ(report.find("ERROR in\naction number 12\n"), kHashes.size()) << report;
  EXPECT_NE(report.find(" at tql_Object_5 (line 10) - b = c;\n"), std::string::npos) << report;
  EXPECT_NE(report.find("called from - tql_Object_12 (line 1) - y = scr();\n"), std::string::npos) << report;
}

TEST_F(ErrorTest, HeadingIsCutAt32767Bytes) {
  const std::string huge(40000, 'x');
  Code_RuntimeError(huge.c_str(), false);
  const std::string report = g_ErrorState.pLastError;
  // The limit covers the "ERROR in" lines and the message together, so fewer than 32767 of the x's
  // remain. The rulers and one line feed come on top: 93 + 32767 + 1 + 93 = 32954 bytes.
  EXPECT_EQ(report.size(), kHashes.size() + 32767 + 1 + kHashes.size());
}

TEST_F(ErrorTest, VariableDumpsFollowTheReport) {
  CVariableList locals;
  RValue five{};
  RValue_SetReal(&five, 5);
  locals.Set(100001, ARRAY_INDEX_NO_INDEX, &five);
  CallFixture fx;
  fx.context.callDepth = 0;
  fx.context.pLocals = &locals;
  g_VMState.pCurrentContext = &fx.context;
  Code_RuntimeError("m", false);
  const std::string text = ConsoleText();
  EXPECT_NE(text.find(kDashes + "Local Variables : \n"), std::string::npos);
  EXPECT_EQ(text.find("Self Variables : \n"), std::string::npos);  // no self

  g_Console.clear();
  g_ErrorState.showErrors = 0;  // "-noerrors": no box and no dumps
  Code_RuntimeError("m", false);
  EXPECT_EQ(ConsoleText().find("Local Variables"), std::string::npos);
  EXPECT_EQ(ConsoleText().find("Tessarine: "), std::string::npos);
  // Turning errors off removes the box and the dumps, but the report itself still reaches the
  // console.
  EXPECT_EQ(CountLinesStartingWith("ERROR!!! :: "), 1);
}

TEST_F(ErrorTest, ShowErrorAbortOnAllAndCapture) {
  g_AbortOnAll = true;
  Code_ShowError("plain", false);
  // The call passes false, yet the abort-on-all hook turns the error into a fatal one.
  EXPECT_EQ(g_NewRoom, std::vector<int32_t>{-400});
  EXPECT_EQ(g_ErrorState.fatalError, 1);

  // Must be cleared first, or the captured error below would be ignored like any error after a
  // fatal one.
  g_ErrorState.fatalError = 0;
  g_AbortOnAll = false;
  g_Console.clear();
  g_ErrorState.errorOccurred = 0;
  g_ErrorState.errorCapture = 1;
  Code_ShowError("captured", false);
  EXPECT_EQ(CountLinesStartingWith("ERROR!!! :: "), 0);
  EXPECT_EQ(g_ErrorState.errorOccurred, 1);
  // Capture keeps the bare text, without rulers or heading, and sets errorOccurred without
  // printing the error line.
  EXPECT_STREQ(g_ErrorState.pLastError, "captured");
  g_ErrorState.errorCapture = 0;
  Code_ShowError(nullptr, false);
  EXPECT_EQ(g_ErrorState.pLastError, nullptr);
}

TEST_F(ErrorTest, DisplayErrorBoxesTheText) {
  Code_CreateErrorForm();
  EXPECT_EQ(Code_DisplayError("a\tb\r\nc\n\nd\n\n\ne", true), 0);
  // The tab fills up to column 8, so seven spaces follow the 'a'. Line ends are taken in pairs:
  // "\r\n" and "\n\n" each become one break, and three line feeds become a pair and a single,
  // hence two.
  const std::string box = "\r\n" + std::string(43, '_') + "\r\n" + "a       b\r\nc\r\nd\r\n\r\ne";
  ASSERT_NE(g_ErrorState.pErrorForm, nullptr);
  EXPECT_EQ(std::string(g_ErrorState.pErrorForm->pText), box);
  EXPECT_EQ(g_ErrorState.pErrorForm->abortAllowed, 1);
  ASSERT_EQ(g_Console.size(), 1u);
  EXPECT_EQ(g_Console[0], "Tessarine: " + box + "\n");

  // The box is bounded by twice the text + 256 bytes, tabs and all.
  const std::string tabs(1000, '\t');
  Code_DisplayError(tabs.c_str(), false);
  // The bound is 2 * 1000 + 256 = 2256 bytes with the terminator, leaving 2255 characters; full
  // expansion of the tabs would need about 8000.
  EXPECT_EQ(std::strlen(g_ErrorState.pErrorForm->pText), 2 * tabs.size() + 255);
}

// The host is handed the box of a fatal error to show, after the console
// has it; a non-fatal error's box is only printed.
TEST_F(ErrorTest, DisplayErrorShowsAFatalBoxThroughTheHost) {
  // Static so that the lambda can reach it without a capture; it is cleared by hand because it
  // outlives a single run of the test.
  static std::vector<std::string> shown;
  shown.clear();
  g_CodeErrorHooks.showErrorBox = [](const char* box) {
    shown.emplace_back(box);
    EXPECT_EQ(g_Console.size(), 1u);
  };
  Code_DisplayError("kept going", true);
  EXPECT_TRUE(shown.empty());
  // The hook expects exactly one console text when it is called, so the non-fatal box printed
  // above has to go first.
  g_Console.clear();
  Code_DisplayError("ended", false);
  EXPECT_EQ(shown, (std::vector<std::string>{"\r\n" + std::string(43, '_') + "\r\nended"}));
}

const char* g_HeldBox = nullptr;
int g_Released = 0;

TEST_F(ErrorTest, DisplayErrorHoldsTheMessageForAnAttachedDebugger) {
  g_CodeErrorHooks.debugIsConnected = [] { return 1; };
  // Holding resets g_Released, so finding 1 afterwards proves that the release came after the hold
  // and not before it.
  g_CodeErrorHooks.debugHoldMessage = [](const char* box) { g_HeldBox = box; g_Released = 0; };
  g_CodeErrorHooks.debugReleaseMessage = [] { g_Released = 1; };
  Code_DisplayError("x", false);
  ASSERT_NE(g_HeldBox, nullptr);
  EXPECT_EQ(g_Released, 1);
  EXPECT_EQ(g_Console.size(), 1u);
}

TEST_F(ErrorTest, CompileErrorsRecordTheFirstWithLineAndPosition) {
  CCode code;
  code.InitFromText("a = 1;\r\nb = ;\nc = 2;", 0);
  Code_CompileError(&code, 12, "malformed assignment");
  EXPECT_STREQ(g_ErrorState.pLastCodeError,
               "Error in code at line 2:\n   b = ;\n\nat position 5: malformed assignment");
  // The first error set codeError, so this one leaves the text alone. The cases below clear the
  // flag before each call for that reason.
  Code_CompileError(&code, 0, "second");
  EXPECT_NE(std::strstr(g_ErrorState.pLastCodeError, "malformed assignment"), nullptr);

  struct Case {
    int32_t position;
    const char* expected;
  } cases[] = {
      {0, "Error in code at line 1:\n   a = 1;\r\n\nat position 1: m"},
      {-5, "Error in code at line 1:\n   a = 1;\r\n\nat position 1: m"},
      {1000, "Error in code at line 3:\n   c = 2;\n\nat position 7: m"},
  };
  // A negative position is treated as 0, and one past the end stops just behind the last
  // character: "c = 2;" has six, so position 7.
  for (const Case& c : cases) {
    g_ErrorState.codeError = 0;
    Code_CompileError(&code, c.position, "m");
    EXPECT_STREQ(g_ErrorState.pLastCodeError, c.expected) << c.position;
  }
  // The column counts characters: the 'x' after an emoji and an accented
  // letter (seven bytes) is the third character of its line.
  CCode wide;
  wide.InitFromText("a = 1;\n\xF0\x9F\x98\x80\xC3\xA9x = ;", 0);
  g_ErrorState.codeError = 0;
  // Byte 13 is the 'x': seven bytes for the first line with its feed, four for the emoji and two
  // for the accented letter.
  Code_CompileError(&wide, 13, "m");
  EXPECT_STREQ(g_ErrorState.pLastCodeError, "Error in code at line 2:\n   \xF0\x9F\x98\x80\xC3\xA9x = ;\n\nat position 3: m");

  CCode expression;
  expression.InitFromText("1 + ", 1);
  g_ErrorState.codeError = 0;
  // Code flagged as an expression is quoted whole, with a position but no line number.
  Code_CompileError(&expression, 4, "unexpected end");
  EXPECT_STREQ(g_ErrorState.pLastCodeError, "Error in expression: 1 + \n position 5: unexpected end");
}

TEST_F(ErrorTest, ErrStreamConsoleGrowsAndKeepsPercentSigns) {
  TErrStreamConsole console;
  EXPECT_EQ(console.Capacity(), 102400);
  console.Output("%s %d%%", "a", 5);
  console.AppendText("100%d");
  EXPECT_STREQ(console.Text(), "a 5%100%d");
  const std::string big(110000, 'z');
  console.AppendText(big.c_str());
  // The new size is the old capacity plus the length of the added text plus 1024, here 213424.
  EXPECT_EQ(console.Capacity(), 102400 + 110000 + 1024);
  EXPECT_EQ(console.Length(), int32_t(9 + big.size()));
  // One Output is cut to the 16384-byte scratch buffer.
  TErrStreamConsole small;
  small.Output("%s", big.c_str());
  // The scratch buffer keeps one byte for the terminator, so 16383 characters arrive.
  EXPECT_EQ(small.Length(), 16383);
}

int g_ExitCode = 0;
struct Ended {};

TEST_F(ErrorTest, EndProcessGoesThroughTheHandler) {
  // Throwing unwinds out of Code_EndProcess, so the test program goes on and can check the code it
  // was given.
  Code_SetEndProcessHandler([](int code) {
    g_ExitCode = code;
    throw Ended{};
  });
  EXPECT_THROW(Code_EndProcess(-1), Ended);
  EXPECT_EQ(g_ExitCode, -1);
  // The fixture does not reset this handler, so the test has to remove it itself.
  Code_SetEndProcessHandler(nullptr);
}

// --- Line tables ------------------------------------------------------------------

TEST(LineTable, FindDebugEntry) {
  VMDebugEntry entries[2] = {{8, 0}, {16, 5}};
  VMBuffer table(reinterpret_cast<uint8_t*>(entries), int32_t(sizeof entries), false);
  EXPECT_EQ(VM_FindDebugEntry(&table, 4), nullptr);
  EXPECT_EQ(VM_FindDebugEntry(&table, 8), &entries[0]);
  EXPECT_EQ(VM_FindDebugEntry(&table, 15), &entries[0]);
  EXPECT_EQ(VM_FindDebugEntry(&table, 400), &entries[1]);
  EXPECT_EQ(VM_FindDebugEntry(nullptr, 8), nullptr);
}

TEST(LineTable, SourceLinesAndDirectives) {
  VMDebugEntry third{0, 4};
  EXPECT_EQ(VM_GetSourceLine(&third, "a\nb\nc", nullptr), 3);
  char* name = nullptr;
  EXPECT_EQ(VM_GetSourceLine(&third, "a\nb\nc", &name), 3);
  EXPECT_EQ(name, nullptr);

  const char* directive = "a\n#line foo 10\nc";
  VMDebugEntry afterDirective{0, 15};
  EXPECT_EQ(VM_GetSourceLine(&afterDirective, directive, &name), 10);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "foo");
  // The name is handed out as a fresh allocation that the caller must free.
  MemoryManager::Free(name);

  VMDebugEntry beyond{0, 1000};
  // A position past the end gives the last line rather than failing.
  EXPECT_EQ(VM_GetSourceLine(&beyond, "a\nb\nc", nullptr), 3);
  VMDebugEntry first{0, 0};
  EXPECT_EQ(VM_GetSourceLine(&first, "\nb", nullptr), 1);  // the first character is never examined
  EXPECT_EQ(VM_GetSourceLine(nullptr, "a", nullptr), -1);
  EXPECT_EQ(VM_GetSourceLine(&first, "", nullptr), -1);

  // A directive's number beyond the range of line numbers stands at its end.
  const char* far = "a\n#line big 2147483647\nb\nc";
  VMDebugEntry onC{0, int32_t(std::strlen(far)) - 1};
  // The 'b' line already has the largest number; stepping on to 'c' holds it there instead of
  // wrapping round.
  EXPECT_EQ(VM_GetSourceLine(&onC, far, nullptr), INT32_MAX);
  const char* low = "a\n#line low -99999999999\nb";
  VMDebugEntry onB{0, int32_t(std::strlen(low)) - 1};
  EXPECT_EQ(VM_GetSourceLine(&onB, low, nullptr), INT32_MIN);

  // Positions count bytes; the walk steps over whole UTF-8 characters.
  VMDebugEntry utf8{0, 7};
  EXPECT_EQ(VM_GetSourceLine(&utf8, "\xC3\xA9\n\xC3\xA9\nxy", nullptr), 3);
}

TEST(LineTable, SourceLineText) {
  VMDebugEntry second{0, 6};
  EXPECT_STREQ(VM_GetSourceLineText(&second, "x = 1;\r\ny = 2;\nz"), "x = 1;");
  VMDebugEntry onY{0, 8};
  EXPECT_STREQ(VM_GetSourceLineText(&onY, "x = 1;\r\ny = 2;\nz"), "y = 2;");
  VMDebugEntry beyond{0, 99};
  EXPECT_STREQ(VM_GetSourceLineText(&beyond, "x\nlast"), "last");
  // Bytes, as the line number counts them: byte 6 is the 'b' on line 2 (as a
  // count of characters it would be the 'c' of line 3), and after a
  // four-byte character too.
  const char* twoByte = "\xC3\xA9\xC3\xA9\nab\ncd";
  const char* fourByte = "\xF0\x9F\x98\x80\nab\ncd";
  for (const char* text : {twoByte, fourByte}) {
    VMDebugEntry onB{0, 6};
    EXPECT_EQ(VM_GetSourceLine(&onB, text, nullptr), 2);
    EXPECT_STREQ(VM_GetSourceLineText(&onB, text), "ab");
  }
  // A blank first line counts as a line; a position on a line feed ends its line.
  VMDebugEntry onX{0, 1};
  EXPECT_EQ(VM_GetSourceLine(&onX, "\nx", nullptr), 2);
  EXPECT_STREQ(VM_GetSourceLineText(&onX, "\nx"), "x");
  VMDebugEntry onFeed{0, 3};
  EXPECT_EQ(VM_GetSourceLine(&onFeed, "a\nb\nc", nullptr), 2);
  EXPECT_STREQ(VM_GetSourceLineText(&onFeed, "a\nb\nc"), "b");
  EXPECT_STREQ(VM_GetSourceLineText(nullptr, "x"), "<unknown source line>");
  // At most 254 bytes of text, never half a character.
  std::string longLine;
  for (int i = 0; i < 200; ++i) longLine += "\xC3\xA9";
  VMDebugEntry start{0, 0};
  // The line is 400 bytes long; 254 of them hold 127 whole two-byte letters.
  EXPECT_EQ(std::strlen(VM_GetSourceLineText(&start, longLine.c_str())), 254u);
}

}  // namespace
