// The display and window builtins, registered in their places of the drawing
// builtins' order.
#pragma once

// The 14 display builtins (before draw_enable_drawevent).
void Function_Display_Register();
// The 43 window builtins (after draw_enable_drawevent).
void Function_Window_Register();
