// The state of the room's drawing that the drawing and input areas share:
// the port scales of the views, the GUI layer's size, offsets, scales and
// inverse transform; and the GUI projection built from them. The room draw
// (Room_Draw) fills it.
#pragma once

#include <cstdint>

constexpr float kGUIOffsetNone = 2147483648.0f;

// The drawing state of this area (reset by Room_Draw_Init).
struct RoomDrawState {
  // From the views' ports to the application surface, as the last view update
  // found them; kept between drawings, as the pointer maps through them.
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

// Port scales 1, GUI size -1 x -1, no maximise, no offsets, GUI scales 1, GUI
// view not ready.
void Room_Draw_Init();

// The GUI matrix M (scale then translation), its inverse, scales and offsets.
struct RoomGUITransform {
  float matrix[16];
  float inverse[16];
  float sx, sy;
  float ox, oy;
};
void Room_ComputeGUITransform(RoomGUITransform* out);
// The GUI layer's size: the size game code set, else the game's picture in
// window pixels (the letterboxed area), or the window while maximised.
void Room_GUISize(int32_t* width, int32_t* height);
// A window point onto the GUI layer and back, through the GUI transform.
void Room_WindowToGUI(float wx, float wy, float* gx, float* gy);
void Room_GUIToWindow(float gx, float gy, float* wx, float* wy);
// Stores the inverse, makes M the view matrix and sets the GUI's visible
// rectangle.
void Room_SetupGUIView();
// Viewport = the window, orthographic projection of the window, then
// Room_SetupGUIView.
void Room_SetGUIProjection();
