// Stand-ins for the graphics engine's operations that the start-up, the room
// changes and the teardown call and that the graphics areas do not provide yet
// (see Runner_Seams.h).
#include "Files/Runner/Runner_Seams.h"

#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/WinMetro/D3DDeviceM.h"

TESS_SEAM void GR_Init_Circle_Precision() {}
TESS_SEAM void Font_InitTextures() {}
TESS_SEAM void GR_AppSurface_Reset() {}
TESS_SEAM void Font_Free() {}
TESS_SEAM void GR_Text_Reset() {}

// Until rooms are drawn, nothing else puts the window colour on the screen:
// the loader's hand-over clears the frame that the start-up opened to it and
// presents it, so the window shows the game's colour from loading on. Room
// drawing clears to the window colour itself and replaces this with a plain
// GR_Window_Set_Colour.
TESS_SEAM void GR_Window_Options_Colour(uint32_t colour) {
  GR_Window_Set_Colour(colour);
  if (!GR_D3D_Ready() || g_D3DState.inFrame == 0) return;
  GR_D3D_Clear(g_GRWindow.colour, 7, 1.0f);
  GR_D3D_Present();
}
