// The drawing state shared by every drawing path: the current colour (red in
// the low byte) whose top byte always equals the current alpha byte, and the
// few flags of the drawing builtins (vector-sprite antialiasing). The plain
// textured forms draw with the alpha byte.
#pragma once

#include <cstdint>

struct DrawState {
  // 0xFF000000 (opaque black) and 255 at start and after GR_DrawState_Reset.
  uint32_t colour = 0xFF000000u;
  uint32_t alphaByte = 255;
  // Vector-sprite antialiasing: off, level 1 at start (draw_enable_swf_aa,
  // draw_set_swf_aa_level).
  uint8_t swfAntiAlias = 0;
  float swfAntiAliasLevel = 1.0f;
  // Set by shader_enable_corner_id: the corner of each vertex goes into the
  // low bits of its red and blue bytes.
  uint8_t cornerIDEnabled = 0;
};
extern DrawState g_DrawState;

// Colour and alpha back to opaque black.
void GR_DrawState_Reset();

// The colour's low 24 bits with the current alpha byte on top.
void GR_Set_Colour(uint32_t colour);
// The colour word, alpha byte included.
uint32_t GR_Get_Colour();
// Clamped to 0..1; the alpha byte is alpha x 255 truncated.
void GR_Set_Alpha(float alpha);
// The alpha byte / 255.
float GR_Get_Alpha();
uint32_t GR_Get_Alpha_Byte();

// r | g << 8 | b << 16, each cut to its low byte.
uint32_t GR_Make_Colour(int32_t red, int32_t green, int32_t blue);
// (colour & 0xFFFFFF) | alphaByte << 24. Inline: the quad writers use these
// per quad.
inline uint32_t GR_Colour_With_Alpha(uint32_t colour, uint32_t alphaByte) { return (colour & 0xFFFFFFu) | (alphaByte << 24); }
// 255 above 1, 0 below 0 (and for NaN), else alpha x 255 truncated.
inline uint32_t GR_Alpha_To_Byte(float alpha) {
  if (alpha > 1.0f) return 255;
  if (!(alpha >= 0.0f)) return 0;
  return static_cast<uint32_t>(alpha * 255.0f);
}
// The vertex colour of the textured quads: the colour's low 24 bits with the
// integer part of alpha x 255 on top (255 from 256 on, 0 when negative).
inline uint32_t Colour_WithAlpha(uint32_t colour, float alpha) { return GR_Colour_With_Alpha(colour, GR_Alpha_To_Byte(alpha)); }

// The device's render state as the drawing builtins set it: blending, colour
// writes, the alpha test, and texture filtering, wrapping and blending (all
// stages, or one sampler stage). Each hands its values to the device.
void GR_DrawState_Set_Blend_Mode(int mode);
void GR_DrawState_Set_Blend_Ext(int32_t src, int32_t dst);
void GR_DrawState_Set_Colour_Write(bool r, bool g, bool b, bool a);
void GR_DrawState_Set_Alpha_Test(bool on);
void GR_DrawState_Set_Alpha_Test_Ref(int32_t v);
int GR_DrawState_Get_Alpha_Test();
int32_t GR_DrawState_Get_Alpha_Test_Ref();
void GR_DrawState_Set_Interpolation_All(bool on);
void GR_DrawState_Set_Interpolation_Stage(int stage, bool on);
void GR_DrawState_Set_Repeat_All(bool on);
void GR_DrawState_Set_Repeat_Stage(int stage, bool on);
void GR_DrawState_Set_Texture_Blending(int x);
// Alpha blending on (non-zero) or off.
void GR_DrawState_Set_Alpha_Blend(int32_t on);
