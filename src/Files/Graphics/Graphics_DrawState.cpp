/*
 * Keeps the current colour and alpha in one global and forwards render-state changes to the device
 * layer. Setting either colour or alpha rebuilds the colour's top byte from the alpha byte, so the
 * two may be set in any order.
 */
#include "Files/Graphics/Graphics_DrawState.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/RenderState.h"

DrawState g_DrawState;

// The antialiasing and corner-id flags keep their values.
void GR_DrawState_Reset() {
  g_DrawState.alphaByte = 255;
  g_DrawState.colour = 0xFF000000u;
}

// The argument's own top byte is dropped: with alpha byte 128, 0xFF0000FF is stored as 0x800000FF.
void GR_Set_Colour(uint32_t colour) { g_DrawState.colour = GR_Colour_With_Alpha(colour, g_DrawState.alphaByte); }
uint32_t GR_Get_Colour() { return g_DrawState.colour; }

void GR_Set_Alpha(float alpha) {
  // The byte must be updated first, as the next line reads it. Truncation loses precision: 0.5
  // becomes 127, which GR_Get_Alpha returns as about 0.498.
  g_DrawState.alphaByte = GR_Alpha_To_Byte(alpha);
  g_DrawState.colour = GR_Colour_With_Alpha(g_DrawState.colour, g_DrawState.alphaByte);
}

float GR_Get_Alpha() { return static_cast<float>(g_DrawState.alphaByte) / 255.0f; }
uint32_t GR_Get_Alpha_Byte() { return g_DrawState.alphaByte; }

// Out-of-range channels wrap rather than clamp: 256 gives 0 and -1 gives 255. The top byte stays
// 0.
uint32_t GR_Make_Colour(int32_t red, int32_t green, int32_t blue) {
  return (static_cast<uint32_t>(red) & 0xFF) | ((static_cast<uint32_t>(green) & 0xFF) << 8) |
         ((static_cast<uint32_t>(blue) & 0xFF) << 16);
}

void GR_DrawState_Set_Blend_Mode(int mode) { GR_D3D_Set_Blend_Mode(mode); }
void GR_DrawState_Set_Blend_Ext(int32_t src, int32_t dst) { GR_D3D_Set_Blend_Ext(src, dst); }
void GR_DrawState_Set_Colour_Write(bool r, bool g, bool b, bool a) { GR_D3D_Set_Colour_Write(r, g, b, a); }
void GR_DrawState_Set_Alpha_Test(bool on) { GR_D3D_Set_Alpha_Test(on); }
void GR_DrawState_Set_Alpha_Test_Ref(int32_t v) { GR_D3D_Set_Alpha_Test_Ref(v); }
int GR_DrawState_Get_Alpha_Test() { return GR_D3D_Get_Alpha_Test(); }
int32_t GR_DrawState_Get_Alpha_Test_Ref() { return GR_D3D_Get_Alpha_Test_Ref(); }
void GR_DrawState_Set_Interpolation_All(bool on) { GR_D3D_Set_Interpolation_All(on); }
void GR_DrawState_Set_Interpolation_Stage(int stage, bool on) { GR_D3D_Set_Interpolation_Stage(stage, on); }
void GR_DrawState_Set_Repeat_All(bool on) { GR_D3D_Set_Repeat_All(on); }
void GR_DrawState_Set_Repeat_Stage(int stage, bool on) { GR_D3D_Set_Repeat_Stage(stage, on); }
void GR_DrawState_Set_Texture_Blending(int x) { GR_D3D_Set_Texture_Blending(x); }
void GR_DrawState_Set_Alpha_Blend(int32_t on) { GR_RenderState_Set(RS_ALPHABLENDENABLE, on); }
