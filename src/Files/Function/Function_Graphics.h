// The drawing builtins' shared conventions: the argument conversions every
// table of the drawing families names, the result kinds, and the sprite and
// sub-image rule of the sprite-drawing builtins. Function_Graphics_Register
// binds every drawing builtin name in the system's order.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class CRoom;

// Registers the drawing builtins (called once by RunnerRegisterFunctions).
void Function_Graphics_Register();
// draw_set_colour: the colour, keeping the current alpha (shared with the colour actions).
void F_DrawSetColour(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc, RValue* arg);
// The colour builtins, registered in their place of the drawing order.
void Function_Colour_Register();
// The shape, clearing and primitive-list builtins.
void Function_Shape_Register();
// Screen saving and pixel reading, the texture handle, UV and texture-state
// builtins, and the surface builtins.
void Function_Screen_Register();
void Function_Texture_Register();
void Function_Surface_Register();

// The texture coordinates (left, top, right, bottom) of the image a texture
// value names: [0, 0, 1, 1] for a texture id or -1, the image's place on its
// page for a page-entry handle.
void Texture_HandleUVs(int64_t handle, double uvs[4]);

// The builtins read their arguments and set their results through
// Files/Code/Code_Arguments.h.

// The sprite and sub-image of (sprite, sub-image, ...): the sub-image is
// argument 1 narrowed and floored, or the caller's image_index floored when
// negative; the sprite argument 0 truncated. False, after "Trying to draw
// non-existing sprite.", when the sprite does not exist.
bool Graphics_ReadSpriteArgs(CInstance* self, int argc, const RValue* arg, int32_t* sprite, int32_t* subImage);


