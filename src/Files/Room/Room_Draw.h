// Room drawing: once per game step the current room is drawn: the pre-draw
// events, the views moved after the instances they follow, every visible view
// (background layers, then tiles, instances and particle systems interleaved
// by depth, then the foreground layers, with the draw-begin and draw-end
// events around them), the post-draw events, the GUI events in a window-sized
// projection and the cursor sprite. Also the GUI transform and the drawing
// area chosen at room start.
//
// The room is drawn into the application surface, which is then scaled onto
// the window (keeping its aspect when the game asks for it); views with a
// surface of their own draw into it.
#pragma once

#include <cstdint>

#include "Files/Graphics/Graphics_View.h"

class CRoom;

// Draw event subtypes (event kind 8).
constexpr int32_t kDrawNormal = 0;
constexpr int32_t kDrawGUI = 64;
constexpr int32_t kDrawBegin = 72;
constexpr int32_t kDrawEnd = 73;
constexpr int32_t kDrawGUIBegin = 74;
constexpr int32_t kDrawGUIEnd = 75;
constexpr int32_t kDrawPre = 76;
constexpr int32_t kDrawPost = 77;

// The drawing state of this area (reset by Room_Draw_Init).
struct RoomDrawState {
  float portScaleX;
  float portScaleY;
  int32_t guiWidth;   // -1: follow the window
  int32_t guiHeight;
  bool guiMaximise;
  float guiXOffset;   // 2147483648.0: none
  float guiYOffset;
  float guiXScale;
  float guiYScale;
  bool guiDrawing;    // set while the GUI events run
  float guiInverse[16];
  bool guiViewReady;  // the GUI view was set up once: GUI changes apply at once
};
extern RoomDrawState g_RoomDraw;
// The frame of the cursor sprite, advanced by the game step.
extern int32_t g_CursorImage;

// Port scales 1, GUI size -1 x -1, no maximise, no offsets, GUI scales 1, GUI
// view not ready.
void Room_Draw_Init();

// Draws the current room (nothing without one).
void Room_Draw();
// Draws the room's contents for one visible room rectangle.
void Room_DrawView(const GR_IntRect& rect);
// Moves each visible view after its followed instance and records the view
// regions and the port scales.
void Room_UpdateViews();
// Makes rect the visible room rectangle and performs the draw event subtype
// on every visible, live instance that has it, from the greatest depth to the
// least.
void Room_PerformDrawEvent(const GR_IntRect& rect, int32_t kind, int32_t subtype);
// The same; with clear set, the screen is cleared to the window colour just
// before the first event performed. Whether any event was performed.
bool Room_PerformDrawEventClear(const GR_IntRect& rect, int32_t kind, int32_t subtype, bool clear);
// Copies the application surface onto the window rectangle, narrowed to the
// surface's aspect when keepAspect is set; resetStates turns culling, depth,
// lighting, fog, blending, alpha test and stencil off around the copy.
void Room_DrawApplicationSurface(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                                 bool resetStates);
// At room start: the drawing area from the visible views' ports (or the room
// size), capped at the display.
void Room_SetWindowSize(CRoom* room);

// The GUI matrix M (scale then translation), its inverse, scales and offsets.
struct RoomGUITransform {
  float matrix[16];
  float inverse[16];
  float sx, sy;
  float ox, oy;
};
void Room_ComputeGUITransform(RoomGUITransform* out);
// Stores the inverse, makes M the view matrix and sets the GUI's visible
// rectangle.
void Room_SetupGUIView();
// Viewport = the window, orthographic projection of the window, then
// Room_SetupGUIView.
void Room_SetGUIProjection();

