#include "Files/Graphics/Graphics_Window.h"

#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/WinMetro/D3DDeviceM.h"
#include "Files/Runner/Runner_Load.h"
#include "Platform/MemoryManager.h"

GR_WindowState g_GRWindow = {0xFF000000u, nullptr, 0, -1, -1, -1, -1};

void GR_Window_Create(int32_t width, int32_t height) {
  g_DrawingAreaWidth = (g_DisplayWidth > 0 && width > g_DisplayWidth) ? g_DisplayWidth : width;
  g_DrawingAreaHeight = (g_DisplayHeight > 0 && height > g_DisplayHeight) ? g_DisplayHeight : height;
  g_pGR_Window_Set_Colour = GR_Window_Options_Colour;
}

int32_t GR_Window_Get_Width() { return g_DisplayWidth; }
int32_t GR_Window_Get_Height() { return g_DisplayHeight; }

void GR_Window_Set_Min_Width(int32_t value) { g_GRWindow.minWidth = value; }
void GR_Window_Set_Max_Width(int32_t value) { g_GRWindow.maxWidth = value; }
void GR_Window_Set_Min_Height(int32_t value) { g_GRWindow.minHeight = value; }
void GR_Window_Set_Max_Height(int32_t value) { g_GRWindow.maxHeight = value; }
void GR_Window_Set_Rectangle(int32_t, int32_t, int32_t, int32_t) {}

void GR_Window_Set_Colour(uint32_t colour) { g_GRWindow.colour = colour | 0xFF000000u; }
uint32_t GR_Window_Get_Colour() { return g_GRWindow.colour & 0xFFFFFFu; }

void GR_Window_Set_Caption(const char* text) {
  MemoryManager::Free(g_GRWindow.caption);
  g_GRWindow.caption = MemoryManager_StrDup(text != nullptr ? text : "", __FILE__, __LINE__);
}

const char* GR_Window_Get_Caption() { return g_GRWindow.caption; }

void GR_Window_Set_Cursor(int32_t value) { g_GRWindow.cursor = value; }
