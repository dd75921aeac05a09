// The debug output builtins and the window and clipboard builtins that do
// nothing on this platform, with the registration routine of their family.
#pragma once

struct RValue;
class CInstance;

// show_debug_message (value): the value's text and a line feed on the message
// console.
void F_ShowDebugMessage(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// The one routine of window_handle, window_device, set_program_priority,
// set_application_title and the clipboard builtins: nothing; the result stays
// the real 0.
void F_DoNothing(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

// show_debug_overlay (flag): one real above 0.5 sets the overlay bit of the
// debug options, any other real clears it; anything else changes nothing.
void F_ShowDebugOverlay(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);

// Registers the family's builtins in the system's order.
void Function_Misc_Register();
