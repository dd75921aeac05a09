/*
 * Registers several families of builtins in a fixed order and supplies the handlers for debug
 * messages and the debug overlay. A message goes straight to ErrorConsole, while the overlay call
 * only changes a bit in g_CommandLine for other code to read. Names with no action here share one
 * empty handler.
 */
#include "Files/Function/Function_Debug.h"

#include "Files/Base/CommandLine.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Event.h"
#include "Files/Function/Function_External.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Variable.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

namespace {

constexpr int32_t kTextStart = 256;

}  // namespace

// The game's own line goes to the console of errors and game messages, not
// to the runner's trace.
void F_ShowDebugMessage(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  (void)Result;
  if (argc < 1) return;
  const RValue* const value = &arg[0];
  if (RValue_Kind(value) == VALUE_STRING) {
    // The text is passed as an argument to a fixed format, so percent signs in a game's message
    // print as they are. A null string prints an empty line.
    ErrorConsole->Output("%s\n", value->pString != nullptr ? value->pString : "");
    return;
  }
  int32_t capacity = kTextStart;
  char* start = static_cast<char*>(MemoryManager::Alloc(uint32_t(capacity), __FILE__, __LINE__, MemoryFill::Uninitialised));
  start[0] = '\0';
  char* cursor = start;
  // Start, cursor and capacity go by address, so the call can move the text to a larger block.
  // Print and free through start afterwards, not through a copy taken earlier.
  RValue_ToText(&cursor, &start, &capacity, value);
  ErrorConsole->Output("%s\n", start);
  MemoryManager::Free(start);
}

void F_DoNothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

namespace {

// A mask, not a bit number: it is combined with the flags directly, and the other bits are kept.
constexpr int32_t kDebugOverlayBit = 2;

}  // namespace

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int argc, RValue* arg) {
  // A wrong count or a value that is not a real leaves the overlay as it was. A value of exactly
  // 0.5 turns it off.
  if (argc != 1 || RValue_Kind(&arg[0]) != VALUE_REAL) return;
  if (arg[0].val > 0.5) {
    g_CommandLine.debugOverlayFlags |= kDebugOverlayBit;
  } else {
    g_CommandLine.debugOverlayFlags &= ~kDebugOverlayBit;
  }
}

namespace {

constexpr BuiltinRecord kWindowAndDebug[] = {
    {"window_handle", F_DoNothing, 0},
    {"window_device", F_DoNothing, 0},
    {"show_debug_message", F_ShowDebugMessage, 1},
    {"show_debug_overlay", F_ShowDebugOverlay, 1},
    {"set_program_priority", F_DoNothing, 1},
    {"set_application_title", F_DoNothing, 1},
};

constexpr BuiltinRecord kClipboard[] = {
    {"clipboard_has_text", F_DoNothing, 0},
    {"clipboard_set_text", F_DoNothing, 1},
    {"clipboard_get_text", F_DoNothing, 0},
};

}  // namespace

// The game file's header must be loaded before this runs, as storePlatform is read once here to
// decide on the external family.
void Function_Misc_Register() {
  Function_Event_Register();
  // A sandboxed game (header flag 0x1000) gets no way to native code.
  if (!g_GameFile.storePlatform) Function_External_Register();
  Code_Function_AddTable(kWindowAndDebug);
  Function_Variable_Register();
  Code_Function_AddTable(kClipboard);
  Function_Date_Register();
}
