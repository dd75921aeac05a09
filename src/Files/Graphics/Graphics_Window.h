// The window: on the phone it is the host's drawing surface, so its size is
// the display size. Game code reads and sets its colour, caption, cursor and
// size limits; the room drawing clears the area outside the game with its
// colour. "Create Window" at start-up has no window to make: it records the
// size the game asks for and lets the loader hand the window its colour.
#pragma once

#include <cstdint>

struct GR_WindowState {
  uint32_t colour;    // kept with alpha 0xFF
  char* caption;      // memory-manager text; null until the interaction builtins register
  int32_t cursor;
  int32_t minWidth, maxWidth, minHeight, maxHeight;  // kept only
};
extern GR_WindowState g_GRWindow;

// The start-up step "Create Window": the drawing area takes the requested
// size, and from now on the game's options give the window its colour.
void GR_Window_Create(int32_t width, int32_t height);
int32_t GR_Window_Get_Width();
int32_t GR_Window_Get_Height();
void GR_Window_Set_Min_Width(int32_t value);
void GR_Window_Set_Max_Width(int32_t value);
void GR_Window_Set_Min_Height(int32_t value);
void GR_Window_Set_Max_Height(int32_t value);
// No effect on this platform.
void GR_Window_Set_Rectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// colour is 0xBBGGRR; the window keeps it opaque.
void GR_Window_Set_Colour(uint32_t colour);
uint32_t GR_Window_Get_Colour();
// A null or empty text stores an empty caption.
void GR_Window_Set_Caption(const char* text);
const char* GR_Window_Get_Caption();
void GR_Window_Set_Cursor(int32_t value);

// The window colour from the game's options (the loader hands it over while
// the game loads): stored, and shown on the window until the game draws its
// first room.
void GR_Window_Options_Colour(uint32_t colour);
