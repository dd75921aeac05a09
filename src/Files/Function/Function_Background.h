// The background builtins: the resource family (query, add, create, copy,
// delete and save backgrounds; registered by Function_Resource_Register after
// the sprites) and the drawing family (registered by Function_Graphics_Register
// after the sprite drawing).
#pragma once

void Function_Background_Register();
void Function_BackgroundDraw_Register();
