// The skeleton sprite builtins (skeleton_*, draw_skeleton*), registered by
// Function_Graphics_Register in their place of the drawing order.
#pragma once

void Function_Skeleton_Register();
