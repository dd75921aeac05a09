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
// Frees the caption (teardown).
void GR_Window_Free_Caption();
void GR_Window_Set_Cursor(int32_t value);

// The window colour from the game's options (the loader hands it over while
// the game loads): stored, and shown on the window until the game draws its
// first room.
void GR_Window_Options_Colour(uint32_t colour);

// --- Letterbox and view mapping ----------------------------------------------------------
// The size the room drawing makes the application surface with (the game's
// window size at start; the window size while the surface is disabled).
int32_t GR_AppSurface_Get_Width();
int32_t GR_AppSurface_Get_Height();
// The corners of the game area in window pixels (x2, y2 are the right and
// bottom edges).
void GR_Window_Get_Letterbox(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
// The game area of a surface of sw x sh kept in its aspect inside a window of
// w x h.
void GR_Window_Compute_Letterbox(int32_t w, int32_t h, int32_t sw, int32_t sh, int32_t* x1, int32_t* y1, int32_t* x2,
                                 int32_t* y2);

constexpr int32_t kViewRegionCount = 32;
struct ViewRegion {
  bool inUse;
  float viewX, viewY, viewW, viewH;  // the room area the view shows
  float portX, portY, portW, portH;  // where it is drawn
  float angle;                       // degrees
  int32_t surfaceId;                 // -1: drawn to the screen
};
// The views' regions of the window and how many are in use.
struct ViewRegionTable {
  ViewRegion regions[kViewRegionCount];
  int32_t count;
};
extern ViewRegionTable g_ViewRegionTable;

void GR_View_Region_Set(int32_t portX, int32_t portY, int32_t portW, int32_t portH, float viewX, float viewY,
                        float viewW, float viewH, float angle, int32_t region, int32_t surfaceId);
void GR_View_Region_Clear(int32_t region);
void GR_View_Region_Clear_All();
// A window point relative to the letterbox origin, through one region, into
// the room; writes nothing for an unused region or one without a port size.
void GR_View_Region_Window_To_Room(int32_t region, int32_t wx, int32_t wy, int32_t* x, int32_t* y);
void GR_View_Room_To_Window(int32_t region, float rx, float ry, int32_t* x, int32_t* y);
