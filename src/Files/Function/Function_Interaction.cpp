/*
 * Answers the dialog, high-score and splash-screen builtins. The plain dialogs open no window: a
 * message goes to the console, and questions and inputs return a fixed or default answer at once,
 * while the _async forms pass their texts to InputQuery and return what it gives back. The setters
 * store their values in g_HighScoreDisplay and g_SplashSettings for later use. Routines that stand
 * for a modal window also clear the input, through InputReset or a direct IO_Clear.
 * Function_Interaction_Register sets the caption before it adds the tables, and Interaction_Free
 * gives back what the splash settings own.
 */
#include "Files/Function/Function_Interaction.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Font/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Host/HostInterface.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/IO/InputQuery.h"
#include "Files/Step/Run_HighScore.h"
#include "Files/Step/Run_Main.h"
#include "Files/Base/GameFile.h"
#include "Files/Support/Support_String.h"
#include "Memory/MemoryManager.h"

// Owns its caption, which is a memory-manager copy or null. F_SplashSetCaption replaces it and
// Interaction_Free releases it.
static SplashSettings g_SplashSettings;

namespace {

constexpr size_t kNumberTextSize = 64;  // a number's display text, terminator included

// The index is tested first, so an argument that was not passed is not read.
bool ArgIsString(int argc, const RValue* arg, int i) { return i < argc && RValue_Kind(&arg[i]) == VALUE_STRING; }
// A string argument's text; null for another kind.
const char* ArgText(int argc, const RValue* arg, int i) {
  return ArgIsString(argc, arg, i) ? arg[i].pString : nullptr;
}

// A copy of a text with '#' turned into line breaks (the caller frees it).
char* ConvertedCopy(const char* text) {
  // The conversion works in place, so it gets a copy and the argument's own text stays as it was.
  // A null text becomes an empty copy, never a null pointer for the callers to handle.
  char* copy = MemoryManager_StrDup(text != nullptr ? text : "", __FILE__, __LINE__);
  Misc_ConvertHashNewlines(copy);
  return copy;
}

// A number as a message shows it: "%d" when it is a whole number that fits,
// else "%.2f", cut to the text's size.
char* NumberText(double value) {
  char text[kNumberTextSize];
  // 5 gives "5" and 2.5 gives "2.50". The size test keeps the integer conversion in range:
  // 3000000000 is whole but too large, and shows as "3000000000.00". Not-a-number fails the first
  // comparison and also takes the second form.
  if (std::floor(value) == value && std::fabs(value) < 2147483648.0) {
    std::snprintf(text, sizeof text, "%d", Real_QuantityToInt32(value));
  } else {
    std::snprintf(text, sizeof text, "%.2f", value);
  }
  return MemoryManager_StrDup(text, __FILE__, __LINE__);
}

// The display text of a text-or-number argument (the caller frees it); null
// for an empty string, which shows nothing.
char* DisplayText(int argc, const RValue* arg, int i) {
  if (ArgIsString(argc, arg, i)) {
    const char* text = arg[i].pString;
    // Callers must tell this null from a text: they return early on it and have nothing to free.
    if (text == nullptr || *text == '\0') return nullptr;
    return ConvertedCopy(text);
  }
  return NumberText(Code_LooseArgRealOrZero(argc, arg, i));
}

// The caption every dialog carries: the window caption.
const char* DialogCaption() { return GR_Window_Get_Caption(); }

// A once-modal dialog step keeps an attached debugger served.
class DebugKeepAlive {
 public:
  // The connection is looked up once and remembered, so the destructor stops the poll exactly when
  // this object started it, even if the debugger comes or goes in between.
  DebugKeepAlive() : m_polling(Debug_IsConnected() == 1) {
    if (m_polling) Debug_StartBackgroundPoll();
  }
  ~DebugKeepAlive() {
    if (m_polling) Debug_StopBackgroundPoll();
  }
  // A copy would stop the same poll a second time.
  DebugKeepAlive(const DebugKeepAlive&) = delete;
  DebugKeepAlive& operator=(const DebugKeepAlive&) = delete;

 private:
  bool m_polling;
};

// The input state after a modal window: cleared when the builtin ends.
class InputReset {
 public:
  InputReset() = default;
  // Work in the destructor covers every way out of a builtin, early returns included.
  ~InputReset() { IO_Clear(); }
  InputReset(const InputReset&) = delete;
  InputReset& operator=(const InputReset&) = delete;
};

// --- Dialogs -------------------------------------------------------------------------------

void F_ShowMessage(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // Declared before keepAlive and so destroyed after it: the input is cleared last, once the
  // background poll has stopped.
  const InputReset reset;
  Code_ReturnReal(Result, 1.0);
  char* text = DisplayText(argc, arg, 0);
  // An empty message prints nothing but still answers 1 and clears the input.
  if (text == nullptr) return;
  const DebugKeepAlive keepAlive;
  Console_PrintMessage(text);
  MemoryManager::Free(text);
}

void F_ShowMessageAsync(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const InputReset reset;
  Code_ReturnReal(Result, 1.0);
  char* text = DisplayText(argc, arg, 0);
  if (text == nullptr) return;
  // Replaces the 1 set above, which remains the answer for an empty text. The text is freed right
  // after this call, so the request must not hold on to the pointer.
  Code_ReturnReal(Result, InputQuery_ShowMessageAsync(DialogCaption(), text));
  MemoryManager::Free(text);
}

void F_ShowQuestion(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  const InputReset reset;
  const DebugKeepAlive keepAlive;
  // The arguments are not looked at; the answer is 0 each time, and the question is not printed.
  Code_ReturnReal(Result, 0.0);
}

void F_ShowQuestionAsync(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const InputReset reset;
  // A number here becomes an empty question, because ArgText yields null for it. show_message
  // differs: it turns numbers into text.
  char* text = ConvertedCopy(ArgText(argc, arg, 0));
  Code_ReturnReal(Result, InputQuery_QuestionAsync(DialogCaption(), text));
  MemoryManager::Free(text);
}

void F_ShowError(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  const char* text = ArgText(argc, arg, 0);
  // The flag follows the halves rule used for other switches here: 0.4 counts as false, 0.5 as
  // true.
  Code_RuntimeError(text != nullptr ? text : "", Code_LooseArgRealOrZero(argc, arg, 1) >= 0.5);
}

void F_GetString(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  const InputReset reset;
  const DebugKeepAlive keepAlive;
  // The game gets an empty string; the default it passed as second argument is not used.
  Code_ReturnString(Result, "");
}

void F_GetInteger(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const InputReset reset;
  const DebugKeepAlive keepAlive;
  // Here the default is the answer: a numeric second argument comes back rounded, and a string
  // gives 0.
  Code_ReturnReal(Result, ArgIsString(argc, arg, 1) ? 0.0 : double(Code_LooseArgQuantityRoundedOrZero(argc, arg, 1)));
}

// get_string_async and get_integer_async: a string default is shown converted,
// a number default as its rounded whole number.
void F_GetInputAsync(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  char* defaultText = nullptr;
  if (ArgIsString(argc, arg, 1)) {
    const char* text = arg[1].pString;
    // An empty string default ends the call with answer 0 and no request. Nothing has been
    // allocated yet, so nothing needs freeing.
    if (text == nullptr || *text == '\0') return;
    defaultText = ConvertedCopy(text);
  } else {
    char number[kNumberTextSize];
    std::snprintf(number, sizeof number, "%d", Code_LooseArgQuantityRoundedOrZero(argc, arg, 1));
    defaultText = MemoryManager_StrDup(number, __FILE__, __LINE__);
  }
  // Made after the early return above, so both copies are freed on the one path that creates them.
  char* prompt = ConvertedCopy(ArgText(argc, arg, 0));
  Code_ReturnReal(Result, InputQuery_InputAsync(DialogCaption(), prompt, defaultText));
  MemoryManager::Free(prompt);
  MemoryManager::Free(defaultText);
}

void F_GetLoginAsync(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // Needs exactly two strings. They go on as they are, without the '#' conversion that the other
  // dialogs apply.
  if (argc != 2 || !ArgIsString(argc, arg, 0) || !ArgIsString(argc, arg, 1)) return;
  Code_ReturnReal(Result, InputQuery_LoginAsync(arg[0].pString, arg[1].pString));
}

// --- Fixed answers ----------------------------------------------------------------------------

// Each prints its text (none for a null text) and answers result; reset: the
// input is cleared as after a modal window.
struct FixedAnswer {
  // The name and argument count go into the builtin table, while the remaining fields steer
  // F_FixedAnswer when the builtin is called.
  const char* name;
  int32_t argCount;
  const char* text;
  int32_t kind;  // 0: result 0; 1: result 1; 2: result the empty string
  bool reset;
};

// A row's position is the template index of its routine, so name, text and result stay together
// however the rows are ordered. A new row needs no routine of its own, since registration takes
// the count from the array's size.
const FixedAnswer kFixedAnswers[] = {
    {"show_info", 0, "show_info(str) not supported\n", 0, true},
    {"load_info", 1, "load_info(str) not supported\n", 0, false},
    {"show_message_ext", 4, "show_message_ext(str,but1,but2,but3) not impleneted\n", 1, true},
    {"message_background", 1, "message_background(back) not impleneted\n", 0, false},
    {"message_button", 1, "message_button(spr) not impleneted\n", 0, false},
    {"message_alpha", 1, "message_alpha(alpha) not impleneted\n", 0, false},
    {"message_text_font", 4, "message_text_font(name,size,color,style) not impleneted\n", 0, false},
    {"message_button_font", 4, "message_button_font(name,size,color,style) not impleneted\n", 0, false},
    {"message_input_font", 4, "message_input_font(name,size,color,style) not impleneted\n", 0, false},
    {"message_mouse_color", 1, "message_mouse_color(col) not impleneted\n", 0, false},
    {"message_input_color", 1, "message_input_color(col) not impleneted\n", 0, false},
    {"message_position", 2, "message_position(x,y) not impleneted\n", 0, false},
    {"message_size", 2, "message_size(w,h)not impleneted\n", 0, false},
    {"message_caption", 2, "message_caption(show,str) not impleneted\n", 0, false},
    {"show_menu", 2, "show_menu(str,default) not implemented.\n", 0, true},
    {"show_menu_pos", 4, "show_menu_pos(X,Y,str,default) not implemented.\n", 0, true},
    {"get_color", 1, "get_color(def) is not implemented\n", 0, true},
    {"get_directory", 1, "get_directory(dname) not implemented.\n", 2, true},
    {"get_directory_alt", 2, "get_directory_alt(capt,root) not implemented.\n", 2, true},
    {"get_open_filename", 2, nullptr, 2, true},
    {"get_save_filename", 2, nullptr, 2, true},
    {"get_open_filename_ext", 4, nullptr, 2, true},
    {"get_save_filename_ext", 4, nullptr, 2, true},
};

// One routine per row of kFixedAnswers.
template <int Index>
void F_FixedAnswer(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // A builtin's signature has no room for extra data, so the row is chosen at compile time through
  // the template index.
  const FixedAnswer& answer = kFixedAnswers[Index];
  if (answer.kind == 2) {
    Code_ReturnString(Result, "");
  } else {
    // Kinds 0 and 1 are themselves the number returned.
    Code_ReturnReal(Result, answer.kind);
  }
  // Printed through "%s", so a percent sign in a row's text would not be read as a format.
  if (answer.text != nullptr) DebugConsole->Output("%s", answer.text);
  if (answer.reset) IO_Clear();
}

// The table of kFixedAnswers' builtins, one row per answer in its order.
template <int... I>
void AddFixedAnswers(std::integer_sequence<int, I...>) {
  // The pack expands to one record per index: index 0 gives the first name, F_FixedAnswer<0> and
  // the first count, and so on. The array is static, so the rows stay valid after this function
  // returns.
  static const BuiltinRecord kRows[sizeof...(I)] = {{kFixedAnswers[I].name, F_FixedAnswer<I>, kFixedAnswers[I].argCount}...};
  Code_Function_AddTable(kRows);
}

// --- High scores -----------------------------------------------------------------------------

char* TextCopy(const char* text) { return MemoryManager_StrDup(text, __FILE__, __LINE__); }
// The slot owns its text: the old block is released and the slot gets a copy, so it does not
// depend on how long the argument lives. The new text must not be the slot's own, which is gone by
// the time of the copy.
void SetText(char** slot, const char* text) {
  MemoryManager::Free(*slot);
  *slot = TextCopy(text);
}

void F_HighscoreShow(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  // No table is shown; clearing the input is all that remains of the call.
  IO_Clear();
}

void F_HighscoreShowExt(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // Stores the settings that the separate setters also write, except the back colour and the
  // strings. The first argument is not read, and no table is shown.
  HighScoreDisplaySettings& s = g_HighScoreDisplay;
  s.background = Code_LooseArgQuantityRoundedOrZero(argc, arg, 1);
  s.border = Code_LooseArgRealOrZero(argc, arg, 2) >= 0.5;
  s.newColour = Code_LooseArgQuantityRoundedOrZero(argc, arg, 3);
  s.otherColour = Code_LooseArgQuantityRoundedOrZero(argc, arg, 4);
  SetText(&s.fontName, ArgText(argc, arg, 5));
  s.fontSet = true;
  s.fontSize = Code_LooseArgQuantityRoundedOrZero(argc, arg, 6);
  IO_Clear();
}

void F_HighscoreSetBackground(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  g_HighScoreDisplay.background = Code_LooseArgQuantityRoundedOrZero(argc, arg, 0);
}

void F_HighscoreSetBorder(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  g_HighScoreDisplay.border = Code_LooseArgRealOrZero(argc, arg, 0) >= 0.5;
}

// Sets the same three font fields as F_HighscoreShowExt. The builtin takes three arguments, but
// the third is not read.
void F_HighscoreSetFont(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  SetText(&g_HighScoreDisplay.fontName, ArgText(argc, arg, 0));
  g_HighScoreDisplay.fontSet = true;
  g_HighScoreDisplay.fontSize = Code_LooseArgQuantityRoundedOrZero(argc, arg, 1);
  DebugConsole->Output("Function F_HighscoreSetFont has no implementation.\n\n");
}

void F_HighscoreSetStrings(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  HighScoreDisplaySettings& s = g_HighScoreDisplay;
  SetText(&s.caption, ArgText(argc, arg, 0));
  SetText(&s.nobody, ArgText(argc, arg, 1));
  SetText(&s.escapeText, ArgText(argc, arg, 2));
  // Tells that the three texts come from the game; each of them is a copy owned by its slot.
  s.stringsSet = true;
}

void F_HighscoreSetColors(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  g_HighScoreDisplay.backColour = Code_LooseArgQuantityRoundedOrZero(argc, arg, 0);
  g_HighScoreDisplay.newColour = Code_LooseArgQuantityRoundedOrZero(argc, arg, 1);
  g_HighScoreDisplay.otherColour = Code_LooseArgQuantityRoundedOrZero(argc, arg, 2);
}

}  // namespace

// Defined outside the unnamed namespace, so code in other files can call it too.
void F_HighscoreClear(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  HighScore_Clear();
}

namespace {

void F_HighscoreAdd(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  HighScore_Add(ArgText(argc, arg, 0), Code_LooseArgQuantityRoundedOrZero(argc, arg, 1));
}

void F_HighscoreAddCurrent(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  // The running score is rounded to a whole number and entered under a fixed name. Unlike
  // highscore_add, this also clears the input.
  HighScore_Add("DEFAULT", Real_QuantityRoundToInt32(g_Game.score));
  IO_Clear();
}

void F_HighscoreValue(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, HighScore_Value(Code_LooseArgQuantityRoundedOrZero(argc, arg, 0)));
}

void F_HighscoreName(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  const char* name = HighScore_Name(Code_LooseArgQuantityRoundedOrZero(argc, arg, 0));
  // A place without a name reads as an empty string, so the game does not get a null text.
  Code_ReturnString(Result, name != nullptr ? name : "");
}

}  // namespace

// Also visible to other files. Draws one line per place into the box given by two corners, with
// names at the left edge and scores against the right.
void F_DrawHighscore(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  const double x1 = Code_LooseArgRealOrZero(argc, arg, 0);
  const double y1 = Code_LooseArgRealOrZero(argc, arg, 1);
  // Positions are summed in 64 bits: corners at the ends of the integer
  // range cannot overflow.
  const int64_t x = Real_QuantityRoundToInt32(x1);
  int64_t y = Real_QuantityRoundToInt32(y1);
  // The width is the rounded difference of the corners, not a difference of rounded corners.
  const int64_t w = Real_QuantityRoundToInt32(Code_LooseArgRealOrZero(argc, arg, 2) - x1);
  // The line step is a tenth of the height, rounded: corners (10, 20) and (210, 220) give a width
  // of 200 and a step of 20, so lines start at y 20, 40, 60 and so on.
  const int64_t step = Real_QuantityRoundToInt32((Code_LooseArgRealOrZero(argc, arg, 3) - y1) / 10.0);
  for (int32_t place = 1; place <= kHighScoreEntries; place++) {
    const char* name = HighScore_Name(place);
    GR_Text_Draw(name != nullptr ? name : "", -1, -1, float(x), float(y));
    char score[kNumberTextSize];
    std::snprintf(score, sizeof score, "%d", HighScore_Value(place));
    // Right-aligned by measuring the score first: with x 10, width 200 and a text 30 wide, it
    // starts at 180 and ends at 210.
    GR_Text_Draw(score, -1, -1, float(x + w - GR_Text_Width(score, -1, -1)), float(y));
    y += step;
  }
}

namespace {

// --- Splash screens ---------------------------------------------------------------------------

// Each flag builtin stores rnd(argument) > 0.
template <bool SplashSettings::*Flag>
void F_SplashFlag(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // The member pointer is fixed by the table row, so one body serves all the flag builtins and
  // each row names the field it sets.
  g_SplashSettings.*Flag = Code_LooseArgQuantityRoundedOrZero(argc, arg, 0) > 0;
}

void F_SplashSetCaption(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  const char* text = ArgText(argc, arg, 0);
  MemoryManager::Free(g_SplashSettings.caption);
  // An empty text or a non-string stores null, which drops the caption. The old one was released
  // just before, so the field has to be assigned in both cases.
  g_SplashSettings.caption = text != nullptr && *text != '\0' ? TextCopy(text) : nullptr;
}

void F_SplashSetSize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  g_SplashSettings.width = Code_LooseArgQuantityRoundedOrZero(argc, arg, 0);
  g_SplashSettings.height = Code_LooseArgQuantityRoundedOrZero(argc, arg, 1);
}

void F_SplashSetColor(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  g_SplashSettings.colour = Code_LooseArgQuantityRoundedOrZero(argc, arg, 0);
}

void F_SplashSetScale(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // Kept as a real number, unlike the size and colour, which are rounded to integers.
  g_SplashSettings.scale = Code_LooseArgRealOrZero(argc, arg, 0);
}

// splash_show_*: nothing is shown.
void F_SplashShow(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  IO_Clear();
}

// show_text, show_video and show_image: full screen and main from the second
// argument; show_text also takes the colour.
void SetShowFlags(int argc, const RValue* arg) {
  // The value is whole, so exactly one of the two flags ends up set: 1 gives full screen without
  // main, 0 gives main without full screen.
  const int32_t fullScreen = Code_LooseArgQuantityRoundedOrZero(argc, arg, 1);
  g_SplashSettings.fullScreen = fullScreen > 0;
  g_SplashSettings.main = fullScreen < 1;
}

void F_ShowText(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  SetShowFlags(argc, arg);
  // The first and fourth arguments are not read; the call leaves its settings behind and shows
  // nothing.
  g_SplashSettings.colour = Code_LooseArgQuantityRoundedOrZero(argc, arg, 2);
  IO_Clear();
}

}  // namespace

// Serves show_image and show_video alike. Just the second argument has an effect, through the two
// flags; the media itself is not opened. It is visible to other files as well.
void F_ShowMedia(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  SetShowFlags(argc, arg);
  IO_Clear();
}

namespace {

// Rows that share a routine differ in name alone, as with the three splash_show_* rows; the flag
// rows differ in the member they pass to F_SplashFlag.
const BuiltinRecord kSplashBuiltins[] = {
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashFlag<&SplashSettings::fullScreen>, 1},
    {"splash_set_border", F_SplashFlag<&SplashSettings::border>, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_adapt", F_SplashFlag<&SplashSettings::adapt>, 1},
    {"splash_set_top", F_SplashFlag<&SplashSettings::top>, 1},
    {"splash_set_color", F_SplashSetColor, 1},
    {"splash_set_main", F_SplashFlag<&SplashSettings::main>, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"splash_set_cursor", F_SplashFlag<&SplashSettings::cursor>, 1},
    {"splash_set_interrupt", F_SplashFlag<&SplashSettings::interrupt>, 1},
    {"splash_set_stop_key", F_SplashFlag<&SplashSettings::stopKey>, 1},
    {"splash_set_stop_mouse", F_SplashFlag<&SplashSettings::stopMouse>, 1},
    {"splash_show_video", F_SplashShow, 2},
    {"splash_show_image", F_SplashShow, 2},
    {"splash_show_text", F_SplashShow, 2},
    {"show_image", F_ShowMedia, 3},
    {"show_video", F_ShowMedia, 3},
    {"show_text", F_ShowText, 4},
};

// The string and integer forms of the async input share F_GetInputAsync, which goes by the kind of
// the default and not by the name used. Counts are those game code passes, even where a routine
// ignores its arguments.
const BuiltinRecord kDialogBuiltins[] = {
    {"show_message", F_ShowMessage, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"get_string", F_GetString, 2},
    {"get_integer", F_GetInteger, 2},
    {"get_string_async", F_GetInputAsync, 2},
    {"get_integer_async", F_GetInputAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
};

}  // namespace

void Function_Interaction_Register() {
  // The caption starts as the game's shown name, and the host's window (the
  // same for each game a game starts next) takes it as its title.
  GR_Window_Set_Caption(GameFile_DisplayName());
  // Reads the caption back from the window module, so it must follow the call that sets it; the
  // host then shows the same text the dialogs carry.
  Host_SetWindowCaption(GR_Window_Get_Caption());
  Code_Function_AddTable(kSplashBuiltins);
  Code_Function_AddTable(kDialogBuiltins);
  // The sequence length comes from the array itself: its 23 rows give the indices 0 to 22.
  AddFixedAnswers(std::make_integer_sequence<int, int(sizeof kFixedAnswers / sizeof kFixedAnswers[0])>{});
}

void Interaction_Free() {
  MemoryManager::Free(g_SplashSettings.caption);
  // Puts every setting back to its default and the caption to null, so a later F_SplashSetCaption
  // or a second call here does not free the old block again.
  g_SplashSettings = SplashSettings{};
}
