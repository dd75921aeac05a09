/*
 * Brings the graphics engine up in a fixed order and takes it down again, with a display reset and
 * an extra frame shown in between. Start-up refuses an unsuitable colour depth before it makes
 * device objects, then prepares the texture table ahead of the white pixel texture that is stored
 * in it. Shutdown runs while the device still exists and gives the device up last. The shared
 * state is g_Device and g_PixelTexture.
 */
#include "Files/Graphics/Graphics_Main.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_DebugOverlay.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/RenderState.h"

int GR_D3D_Init(void* window, int width, int height, uint32_t flags) {
  // The drawing area never exceeds the display: a width of 1920 on a 1280 wide display becomes
  // 1280.
  int w = width < g_Device.displayWidth ? width : g_Device.displayWidth;
  int h = height < g_Device.displayHeight ? height : g_Device.displayHeight;
  g_Device.drawingAreaWidth = w;
  g_Device.drawingAreaHeight = h;
  if (GR_D3D_Get_Colour_Depth() != 16 && GR_D3D_Get_Colour_Depth() != 32) {
    Console_PrintMessage(
        "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your display properties and run "
        "again.");
    return 0;
  }
  const int result = GR_D3D_Create_Device_Objects(window, w, h, flags);
  GR_3D_TransformSetIdentity();
  GR_Texture_Reset_Table();
  GR_RenderState_Init();
  GR_D3D_Reset_States();
  GR_D3D_Clear(0, 7, 1.0f);
  if (GR_D3D_Ready()) {
    GR_D3D_Flush_Batch();
    g_Device.viewport = {0, 0, g_Device.displayWidth, g_Device.displayHeight};
    GR_D3D_Apply_Viewport(0, 0, g_Device.displayWidth, g_Device.displayHeight);
  }
  GR_View_Set_2D(0.0f, 0.0f, static_cast<float>(g_Device.displayWidth), static_cast<float>(g_Device.displayHeight), 0.0f);
  GR_D3D_Create_Pixel_Texture();
  DebugOverlay_Init();
  return result;
}

PixelTexture g_PixelTexture;

// Does nothing when the texture is already held. The id is stored only after the table confirms
// it, so a failed attempt leaves -1 and a later call tries again.
void GR_D3D_Create_Pixel_Texture() {
  if (g_PixelTexture.id >= 0) return;
  const uint32_t white = 0xFFFFFFFFu;
  const int id = GR_Texture_Create_From_Buffer(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
  if (!GR_Texture_Exists(id)) return;
  g_PixelTexture.id = id;
  g_PixelTexture.pTexture = GR_Texture_Get(id);
}

int GR_Display_Reset() {
  // The pending batch may draw from a surface about to be freed.
  GR_D3D_Flush_Batch();
  GR_Surface_Free_All();
  GR_D3D_Clear(0, 7, 1.0f);
  GR_D3D_Reset_States();
  return 1;
}

void GR_D3D_End() {
  DebugOverlay_Print_FPS_Stats();
  DebugOverlay_End();
  GR_Surface_Free_All();
  // The teardown may have emptied the texture table already.
  if (g_PixelTexture.id >= 0) {
    // The pointer is compared as well as the id, because the id may by now name another texture,
    // which must not be freed here.
    if (GR_Texture_Exists(g_PixelTexture.id) && GR_Texture_Get(g_PixelTexture.id) == g_PixelTexture.pTexture) GR_Texture_Free(g_PixelTexture.id);
    g_PixelTexture = {};
  }
  GR_D3D_Shutdown_Device();
}

void GR_Show_Frame() {
  GR_D3D_Finish_Frame(1);
  GR_D3D_Start_Frame();
}
