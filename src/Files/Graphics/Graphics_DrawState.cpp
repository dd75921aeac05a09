#include "Files/Graphics/Graphics_DrawState.h"

#include "Files/Graphics/Graphics_Texture.h"

uint32_t g_GR_Colour = 0xFF000000u;
uint32_t g_GR_AlphaByte = 255;
uint8_t g_SWFAntiAlias = 0;
float g_SWFAntiAliasLevel = 1.0f;

void GR_DrawState_Reset() {
  g_GR_AlphaByte = 255;
  g_GR_Colour = 0xFF000000u;
}

void GR_Set_Colour(uint32_t colour) { g_GR_Colour = GR_Colour_With_Alpha(colour, g_GR_AlphaByte); }
uint32_t GR_Get_Colour() { return g_GR_Colour; }

void GR_Set_Alpha(float alpha) {
  g_GR_AlphaByte = GR_Alpha_To_Byte(alpha);
  g_GR_Colour = GR_Colour_With_Alpha(g_GR_Colour, g_GR_AlphaByte);
}

float GR_Get_Alpha() { return static_cast<float>(g_GR_AlphaByte) / 255.0f; }
uint32_t GR_Get_Alpha_Byte() { return g_GR_AlphaByte; }

uint32_t GR_Make_Colour(int32_t red, int32_t green, int32_t blue) {
  return (static_cast<uint32_t>(red) & 0xFF) | ((static_cast<uint32_t>(green) & 0xFF) << 8) |
         ((static_cast<uint32_t>(blue) & 0xFF) << 16);
}
