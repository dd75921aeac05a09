#include "Files/Graphics/Graphics_DrawState.h"

#include "Files/Graphics/Graphics_Texture.h"

DrawState g_DrawState;

void GR_DrawState_Reset() {
  g_DrawState.alphaByte = 255;
  g_DrawState.colour = 0xFF000000u;
}

void GR_Set_Colour(uint32_t colour) { g_DrawState.colour = GR_Colour_With_Alpha(colour, g_DrawState.alphaByte); }
uint32_t GR_Get_Colour() { return g_DrawState.colour; }

void GR_Set_Alpha(float alpha) {
  g_DrawState.alphaByte = GR_Alpha_To_Byte(alpha);
  g_DrawState.colour = GR_Colour_With_Alpha(g_DrawState.colour, g_DrawState.alphaByte);
}

float GR_Get_Alpha() { return static_cast<float>(g_DrawState.alphaByte) / 255.0f; }
uint32_t GR_Get_Alpha_Byte() { return g_DrawState.alphaByte; }

uint32_t GR_Make_Colour(int32_t red, int32_t green, int32_t blue) {
  return (static_cast<uint32_t>(red) & 0xFF) | ((static_cast<uint32_t>(green) & 0xFF) << 8) |
         ((static_cast<uint32_t>(blue) & 0xFF) << 16);
}
