// The display and window builtins. The game fills the host's drawing surface:
// there is no desktop, movable window or display mode, so these report the
// sizes the graphics engine keeps, map the pointer into window and room
// coordinates, keep the few window settings the engine stores, reset the
// display on request and accept the rest with fixed answers. Where the host
// shows the surface in a window of its own, full screen, the window's size
// and its caption reach that window too; headless they keep the fixed
// answers.
#include "Files/Function/Function_Display.h"

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_GUI.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Input/Input_Window.h"
#include "Files/Room/Room_Window.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Host/HostInterface.h"
#include "Files/Step/Run_Main.h"

namespace {

// Accepted and without effect (the arguments are not used).
void F_NoEffect(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0.0); }
// Serves the getters that have nothing to report, such as the window's position, its border flags
// and the pointer on the display. F_NoEffect has the same body and serves the calls that would
// change something.
void F_Zero(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0.0); }

// --- Display ------------------------------------------------------------------------------------

void F_DisplayGetWidth(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // The display is taken to be as large as the window: this is the same value window_get_width
  // returns, so a game that scales itself to the display gets the size of its own surface.
  Code_ReturnReal(Result, GR_Window_Get_Width());
}
void F_DisplayGetHeight(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // Like the width, the same value as window_get_height.
  Code_ReturnReal(Result, GR_Window_Get_Height());
}
// A fixed answer; display_set_colordepth cannot change it.
void F_DisplayGetColourDepth(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 32); }
// A fixed answer too, not a measured rate, and display_set_frequency leaves it as it is.
void F_DisplayGetFrequency(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 60); }
void F_DisplayGetOrientation(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, Display_GetOrientationFlag());
}

// The display mode cannot change: the setters succeed and reset the display
// at once (its surfaces are lost), the size stays.
void F_DisplaySetAndReset(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // The arguments are not read, so a request for any size, depth or frequency reports success.
  // Unlike display_reset, which only leaves a request, the reset below runs inside the call, and
  // drawing code after it in the same event already meets the reset display.
  Code_ReturnReal(Result, 1);
  GR_Display_Reset();
}
// Reports every mode as possible, in step with the setters above, which answer 1 for every mode.
void F_DisplayTestAll(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 1); }

// The frame driver resets the display before the next frame.
void F_DisplayReset(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, 0.0);
  // Only a request: the surfaces stay usable for the rest of the running event. The argument the
  // table asks for is not read.
  g_Game.displayResetCountdown = 1;
}

// --- Window -------------------------------------------------------------------------------------

void F_WindowGetVisible(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // Reads the stored flag. window_set_visible is registered with F_NoEffect, so a script cannot
  // change the flag through that builtin.
  Code_ReturnReal(Result, g_Game.windowVisible);
}
// The host's window, where there is one, is full screen or not; without one
// the game's surface always fills the screen.
void F_WindowGetFullscreen(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  bool fullScreen = false;
  // The call's own result tells whether there is a window to ask. Only then is fullScreen used;
  // otherwise the answer is 1, whatever the variable holds.
  Code_ReturnReal(Result, Host_GetWindowFullScreen(&fullScreen) ? double(fullScreen) : 1.0);
}
void F_WindowSetFullscreen(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // The result is 0 whether or not the host has a window to switch; window_get_fullscreen tells a
  // script what came of it.
  Host_SetWindowFullScreen(Code_GetArgFlagAtLeastOrZero(argc, arg, 0));
}
// The window's size in pixels; the surface, and so window_get_width and
// window_get_height, follow it from the next frame on.
void F_WindowSetSize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // Width and height are rounded, while the minimum and maximum setters below truncate: 640.6 asks
  // for 641 here and would be 640 there. The size goes to the host alone; no engine size is
  // written here, so reading the width straight after this call can still give the old one.
  Host_SetWindowSize(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1));
}

void F_WindowSetCaption(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // Without an argument the engine gets null in place of a caption, and the argument array is not
  // touched.
  GR_Window_Set_Caption(argc > 0 ? Code_GetArgString(arg, 0) : nullptr);
  // The host is given the caption read back from the engine, not the argument, so the window shows
  // the same text that window_get_caption returns.
  Host_SetWindowCaption(GR_Window_Get_Caption());
}
void F_WindowGetCaption(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  const char* caption = GR_Window_Get_Caption();
  // The engine may hold no caption; the script then gets an empty string, so the result is a
  // string in both cases.
  Code_ReturnString(Result, caption != nullptr ? caption : "");
}

void F_WindowSetCursor(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  const int32_t kind = Code_GetArgQuantityRoundedOrZero(argc, arg, 0);
  // The kind goes to the engine only. window_get_cursor is registered with F_Zero, so it answers 0
  // and not the kind set here.
  GR_Window_Set_Cursor(kind);
}

void F_WindowSetColour(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // Both spellings of the builtin come here. The value is read as unsigned, and window_get_colour
  // reports the colour the engine holds.
  GR_Window_Set_Colour(Code_GetArgQuantityUnsignedOrZero(argc, arg, 0));
}
void F_WindowGetColour(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, GR_Window_Get_Colour());
}

void F_WindowSetMinWidth(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // This and the three setters after it hand a limit to the engine and do not call the host, so
  // none of them asks for a resize of the host's window.
  GR_Window_Set_Min_Width(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0));
}
void F_WindowSetMaxWidth(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  GR_Window_Set_Max_Width(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0));
}
void F_WindowSetMinHeight(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  GR_Window_Set_Min_Height(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0));
}
void F_WindowSetMaxHeight(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  GR_Window_Set_Max_Height(Code_GetArgQuantityTruncatedOrZero(argc, arg, 0));
}

void F_WindowSetRectangle(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  // Takes four rounded values in the order given by the script. Unlike window_set_size it makes no
  // host call, so the request stops at the engine.
  GR_Window_Set_Rectangle(Code_GetArgQuantityRoundedOrZero(argc, arg, 0), Code_GetArgQuantityRoundedOrZero(argc, arg, 1),
                          Code_GetArgQuantityRoundedOrZero(argc, arg, 2), Code_GetArgQuantityRoundedOrZero(argc, arg, 3));
}

void F_WindowGetWidth(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, GR_Window_Get_Width());
}
void F_WindowGetHeight(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, GR_Window_Get_Height());
}

// No window regions here: one row without elements.
void F_WindowGetVisibleRects(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // The table asks for four arguments, yet none is read, since the answer does not depend on them.
  Function_ReturnRealArray(Result, 0);
}

void F_WindowMouseGetX(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // The pointer relative to the window; display_mouse_get_x, in contrast, is a plain 0.
  Code_ReturnReal(Result, GR_Window_Mouse_Get_X());
}
void F_WindowMouseGetY(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, GR_Window_Mouse_Get_Y());
}
void F_WindowViewMouseGetX(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  // The view's number comes from the script and is passed on without a range check here, so the
  // engine's routine has to deal with a number outside the views.
  Code_ReturnReal(Result, GR_Window_View_Mouse_Get_X(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}
void F_WindowViewMouseGetY(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, GR_Window_View_Mouse_Get_Y(Code_GetArgQuantityRoundedOrZero(argc, arg, 0)));
}
void F_WindowViewsMouseGetX(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  // This builtin takes no view from the script, so a constant 0 is passed in its place.
  Code_ReturnReal(Result, GR_Window_Views_Mouse_Get_X(0));
}
void F_WindowViewsMouseGetY(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, GR_Window_Views_Mouse_Get_Y(0));
}

// Each row holds the script's name, the routine and the number of arguments. The four setters
// share one routine although their counts differ, which works because it reads no argument.
constexpr BuiltinRecord kDisplay[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_colordepth", F_DisplayGetColourDepth, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_set_size", F_DisplaySetAndReset, 2},
    {"display_set_colordepth", F_DisplaySetAndReset, 1},
    {"display_set_frequency", F_DisplaySetAndReset, 1},
    {"display_set_all", F_DisplaySetAndReset, 4},
    {"display_test_all", F_DisplayTestAll, 4},
    {"display_reset", F_DisplayReset, 1},
    {"display_mouse_get_x", F_Zero, 0},
    {"display_mouse_get_y", F_Zero, 0},
    {"display_mouse_set", F_NoEffect, 2},
};

// Both spellings of colour have rows of their own with the same routine. A setter that starts to
// keep its value needs its getter's row moved off F_Zero as well.
constexpr BuiltinRecord kWindow[] = {
    {"window_set_visible", F_NoEffect, 1},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_set_showborder", F_NoEffect, 1},
    {"window_set_showicons", F_NoEffect, 1},
    {"window_set_stayontop", F_NoEffect, 1},
    {"window_set_sizeable", F_NoEffect, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_get_showborder", F_Zero, 0},
    {"window_get_showicons", F_Zero, 0},
    {"window_get_stayontop", F_Zero, 0},
    {"window_get_sizeable", F_Zero, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_Zero, 0},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_NoEffect, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_NoEffect, 0},
    {"window_default", F_NoEffect, 0},
    {"window_get_x", F_Zero, 0},
    {"window_get_y", F_Zero, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_NoEffect, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_NoEffect, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_NoEffect, 2},
};

}  // namespace

// The whole table is added in row order, so a new row belongs at its place in that order, not
// simply at the end.
void Function_Display_Register() { Code_Function_AddTable(kDisplay); }
// Kept apart from the display table so that the caller can register another builtin between the
// two.
void Function_Window_Register() { Code_Function_AddTable(kWindow); }
