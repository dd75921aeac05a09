// The graphics engine's start-up and shutdown: GR_D3D_Init brings up the
// device objects, the texture table, the render states and the default 2-D
// view; GR_D3D_End frees what the start-up made and shuts the device down.
#pragma once

#include <cstdint>

class CTexture;

// The start-up step "Init Graphics"; 0 when the display cannot be used.
int GR_D3D_Init(void* window, int width, int height, uint32_t flags);
void GR_D3D_End();
// A display reset: every surface is freed (the game makes them again), all
// targets are cleared to transparent black and the render state is put back
// from the cache. Returns 1.
int GR_Display_Reset();

// The 1 x 1 white texture of the texture table that vector sprites draw
// with: made once by the start-up, freed by the shutdown (id -1: none).
struct PixelTexture {
  int32_t id = -1;
  CTexture* pTexture = nullptr;
};
extern PixelTexture g_PixelTexture;
void GR_D3D_Create_Pixel_Texture();

// Ends the frame drawn so far, shows it and starts the next one (a redraw
// outside the game step).
void GR_Show_Frame();
