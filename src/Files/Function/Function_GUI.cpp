// The phone's display builtins: the size of the GUI layer, the orientation
// lock, the focus query and the application-surface settings. The settings
// live with the room drawing, which reads them every frame.
#include "Files/Function/Function_GUI.h"

#include <cmath>

#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Base/HostOptions.h"
#include "Files/Function/Kivo_Functions.h"

namespace {


// A GUI change reaches the GUI view at once once it exists; before that the
// next set-up takes it.
void GUIChanged() {
  if (g_RoomDraw.guiViewReady) Room_SetupGUIView();
}

void F_DisplaySetGUISize(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  g_RoomDraw.guiWidth = Code_GetArgQuantityTruncatedOrZero(argc, arg, 0);
  g_RoomDraw.guiHeight = Code_GetArgQuantityTruncatedOrZero(argc, arg, 1);
  g_RoomDraw.guiMaximise = false;
  g_RoomDraw.guiXOffset = kGUIOffsetNone;
  g_RoomDraw.guiYOffset = kGUIOffsetNone;
  g_RoomDraw.guiXScale = 1.0f;
  g_RoomDraw.guiYScale = 1.0f;
  GUIChanged();
}

// Any of x scale, y scale, x offset and y offset may be given, in that order.
void F_DisplaySetGUIMaximise(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  g_RoomDraw.guiMaximise = true;
  g_RoomDraw.guiWidth = -1;
  g_RoomDraw.guiHeight = -1;
  g_RoomDraw.guiXOffset = kGUIOffsetNone;
  g_RoomDraw.guiYOffset = kGUIOffsetNone;
  g_RoomDraw.guiXScale = 1.0f;
  g_RoomDraw.guiYScale = 1.0f;
  float* const fields[] = {&g_RoomDraw.guiXScale, &g_RoomDraw.guiYScale, &g_RoomDraw.guiXOffset,
                           &g_RoomDraw.guiYOffset};
  for (int i = 0; i < argc && i < 4; i++) *fields[i] = float(Code_GetArgReal(arg, i));
  GUIChanged();
}

void F_DisplayGetGUIWidth(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  int32_t width, height;
  Room_GUISize(&width, &height);
  Code_ReturnReal(Result, width);
}

void F_DisplayGetGUIHeight(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  int32_t width, height;
  Room_GUISize(&width, &height);
  Code_ReturnReal(Result, height);
}

// Locking keeps only the orientation shown now; unlocking goes back to the
// orientations the game's options allow.
void F_OSLockOrientation(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (Code_GetArgQuantityTruncatedOrZero(argc, arg, 0) > 0) {
    switch (Display_GetOrientationFlag()) {
      case 0: Display_SetOrientationLock(true, false, false, false); break;
      case 1: Display_SetOrientationLock(false, true, false, false); break;
      case 2: Display_SetOrientationLock(false, false, true, false); break;
      case 3: Display_SetOrientationLock(false, false, false, true); break;
      default: Display_SetOrientationLock(true, true, true, true); break;
    }
    return;
  }
  Display_SetOrientationLock(g_HostOptions.orientLandscape, g_HostOptions.orientPortrait,
                             g_HostOptions.orientLandscapeFlipped, g_HostOptions.orientPortraitFlipped);
}

void F_WindowHasFocus(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 1.0); }

void F_ApplicationSurfaceEnable(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  GR_AppSurfaceState& s = g_AppSurface;
  if (s.enabled) {
    s.rememberedWidth = s.width;
    s.rememberedHeight = s.height;
  }
  s.enabled = Code_GetArgRealOrZero(argc, arg, 0) > 0.5;
}

void F_ApplicationSurfaceIsEnabled(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  Code_ReturnReal(Result, g_AppSurface.enabled ? 1.0 : 0.0);
}

void F_ApplicationSurfaceDrawEnable(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (argc != 1 || RValue_Kind(&arg[0]) != VALUE_REAL) {
    Code_ShowError("application_surface_draw_enable() expects one number", false);
    return;
  }
  g_AppSurface.drawEnabled = arg[0].val > 0.5;
}

// Where the application surface lands in the window: the letterboxed area.
void F_ApplicationGetPosition(RValue& Result, CInstance*, CInstance*, int, RValue*) {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  GR_Window_Get_Letterbox(&x1, &y1, &x2, &y2);
  Function_ReturnRealArray(Result, 4, double(x1), double(y1), double(x2), double(y2));
}

// display_set_gui_maximise reads up to four arguments, so it takes any number.
constexpr BuiltinRecord kGUISize[] = {
    {"display_set_gui_size", F_DisplaySetGUISize, 2},
    {"display_set_gui_maximise", F_DisplaySetGUIMaximise, kArgCountAny},
    {"display_get_gui_width", F_DisplayGetGUIWidth, 0},
    {"display_get_gui_height", F_DisplayGetGUIHeight, 0},
};

constexpr BuiltinRecord kFocus[] = {
    {"window_has_focus", F_WindowHasFocus, 0},
};

constexpr BuiltinRecord kOrientationLock[] = {
    {"os_lock_orientation", F_OSLockOrientation, 1},
};

constexpr BuiltinRecord kApplicationSurface[] = {
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1},
    {"application_get_position", F_ApplicationGetPosition, 0},
};

}  // namespace

int32_t Display_GetOrientationFlag() { return (g_Device.displayOrientation & (4 | 8)) != 0 ? 1 : 0; }

void Function_GUISize_Register() { Code_Function_AddTable(kGUISize); }
void Function_Focus_Register() { Code_Function_AddTable(kFocus); }
void Function_OrientationLock_Register() { Code_Function_AddTable(kOrientationLock); }
void Function_ApplicationSurface_Register() { Code_Function_AddTable(kApplicationSurface); }
