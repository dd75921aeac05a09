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

// --- Argument conversions (an argument past argc reads as 0) -------------------------------------
double Graphics_ArgReal(int argc, const RValue* arg, int i);
float Graphics_ArgSingle(int argc, const RValue* arg, int i);
// Whole numbers keep their low 32 bits (so 0xFF0000FF stays that colour);
// NaN gives 0.
// Toward zero.
int32_t Graphics_ArgTruncated(int argc, const RValue* arg, int i);
uint32_t Graphics_ArgUnsigned(int argc, const RValue* arg, int i);
// To the nearest integer, halves to the even neighbour.
int32_t Graphics_ArgRounded(int argc, const RValue* arg, int i);
// The same on the value narrowed to a float first.
int32_t Graphics_ArgRoundedSingle(int argc, const RValue* arg, int i);
// Narrowed, floored and saturated at the 32-bit limits.
int32_t Graphics_ArgFlooredSingle(int argc, const RValue* arg, int i);
// Flags: at least 0.5, above 0.5, and at least 0.5 after narrowing.
bool Graphics_ArgFlagAtLeast(int argc, const RValue* arg, int i);
bool Graphics_ArgFlagAbove(int argc, const RValue* arg, int i);
bool Graphics_ArgFlagAtLeastSingle(int argc, const RValue* arg, int i);

// --- Results -----------------------------------------------------------------------------------
void Graphics_ReturnReal(RValue& result, double value);
void Graphics_ReturnUnsigned(RValue& result, uint32_t value);
// A texture value (texture id, page-entry handle or -1) as a pointer value.
void Graphics_ReturnPointer(RValue& result, int64_t handle);
// Makes the result a one-row array of count reals (at most 16 here).
void Function_ReturnRealArray(RValue& result, int count, ...);
// The same from an array of any length.
void Function_ReturnRealArrayOf(RValue& result, const double* values, int count);

// The sprite and sub-image of (sprite, sub-image, ...): the sub-image is
// argument 1 narrowed and floored, or the caller's image_index floored when
// negative; the sprite argument 0 truncated. False, after "Trying to draw
// non-existing sprite.", when the sprite does not exist.
bool Graphics_ReadSpriteArgs(CInstance* self, int argc, const RValue* arg, int32_t* sprite, int32_t* subImage);


