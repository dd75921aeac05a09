/*
 * Places, moves, measures and hides advertising units on behalf of game code. The builtins check
 * their arguments and call the Ads_ functions, which turn GUI coordinates into the host's centred
 * and rotated units and hand both forms to the Host_ calls. No unit state is kept here: count,
 * visibility and position are asked of the host, and window size, GUI size and orientation are
 * read afresh on each call. That is what lets Ads_Relayout place the visible units again simply by
 * repeating the move.
 */
#include "Files/Function/Function_Ads.h"

#include <algorithm>

#include "Files/Base/RealToInt.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_CheckArguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Host/HostInterface.h"
#include "Files/Host/Scallenwick_State.h"

namespace {

constexpr int32_t kAdSlots = 5;

// Orientation flags as counts of quarter turns.
int32_t OrientationCode(int32_t flags) {
  // The flags are matched whole, not bit by bit: 0 or a combination such as 3 falls through to no
  // turn.
  if (flags == 1) return 1;
  if (flags == 2) return 3;
  if (flags == 8) return 2;
  return 0;
}

// The GUI size, the display size standing in where it is not set (negative,
// or 0, which the mapping would divide by).
double GUIWidth() { return g_RoomDraw.guiWidth > 0 ? g_RoomDraw.guiWidth : GR_Window_Get_Width(); }
double GUIHeight() { return g_RoomDraw.guiHeight > 0 ? g_RoomDraw.guiHeight : GR_Window_Get_Height(); }

// Checks (x, y, slot) for ads_move; true when the call may go on.
bool SlotArguments(int argc, const RValue* arg, int count) {
  // Three entries cover the longest list checked here; count says how many are used, and the slot
  // is the last of them: argument 0 for one argument, argument 2 for three.
  static constexpr int kReals[] = {ARG_REAL, ARG_REAL, ARG_REAL};
  if (Builtin_CheckArguments(argc, arg, kReals, count) == 0) return false;
  // The slot is taken as unsigned: a negative one fails too.
  if (uint32_t(Code_GetArgQuantity(arg, count - 1)) >= uint32_t(kAdSlots)) {
    // A slot of -1 becomes 4294967295 as unsigned, so it lands here together with 5 and above.
    Code_RuntimeError("Illegal advertising slot number", false);
    return false;
  }
  return true;
}

// The result is set before the check, so a refused call returns 0 as well.
void F_AdsEnable(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (Builtin_CheckArguments(argc, arg, {ARG_REAL, ARG_REAL, ARG_REAL}) == 0) return;
  Ads_Show(Code_GetArgQuantity(arg, 0), Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2));
}

// The older form: (x, y, three more), always slot 0.
void F_KivoEnableAds(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (Builtin_CheckArguments(argc, arg, {ARG_REAL, ARG_REAL, ARG_REAL, ARG_REAL, ARG_REAL}) == 0) return;
  Ads_Show(Code_GetArgQuantity(arg, 0), Code_GetArgQuantity(arg, 1), 0);
}

void F_AdsMove(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!SlotArguments(argc, arg, 3)) return;
  Ads_Move(Code_GetArgQuantity(arg, 0), Code_GetArgQuantity(arg, 1), Code_GetArgQuantity(arg, 2));
}

// Whichever slot is named, every visible unit is hidden.
void F_AdsDisable(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!SlotArguments(argc, arg, 1)) return;
  Ads_HideAll();
}

void F_AdsGetDisplayWidth(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!SlotArguments(argc, arg, 1)) return;
  Code_ReturnReal(Result, Ads_GetDisplayWidth(Code_GetArgQuantity(arg, 0)));
}

void F_AdsGetDisplayHeight(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg) {
  Code_ReturnReal(Result, 0.0);
  if (!SlotArguments(argc, arg, 1)) return;
  Code_ReturnReal(Result, Ads_GetDisplayHeight(Code_GetArgQuantity(arg, 0)));
}

void F_AdsEvent(RValue& Result, CInstance*, CInstance*, int argc, RValue*) {
  Code_ReturnReal(Result, 0.0);
  // The answer of the count check is not needed, since the result is 0 either way.
  Builtin_CheckCount(argc, 1);
}

void F_AdsNothing(RValue& Result, CInstance*, CInstance*, int, RValue*) { Code_ReturnReal(Result, 0.0); }

// Kivo_DisableAds is the routine of ads_disable, which needs its slot: it is
// registered for that one argument.
constexpr BuiltinRecord kAds[] = {
    {"ads_enable", F_AdsEnable, 3},
    {"Kivo_EnableAds", F_KivoEnableAds, 5},
    {"ads_move", F_AdsMove, 3},
    {"ads_disable", F_AdsDisable, 1},
    {"Kivo_DisableAds", F_AdsDisable, 1},
    {"ads_get_display_width", F_AdsGetDisplayWidth, 1},
    {"ads_get_display_height", F_AdsGetDisplayHeight, 1},
    {"ads_event", F_AdsEvent, 1},
    {"ads_event_preload", F_AdsEvent, 1},
    {"ads_interstitial_available", F_AdsNothing, 0},
    {"ads_interstitial_display", F_AdsNothing, 0},
    {"ads_engagement_available", F_AdsNothing, 1},
    {"ads_engagement_active", F_AdsNothing, 1},
    {"ads_engagement_launch", F_AdsNothing, 1},
    {"ads_setup", F_AdsNothing, 2},
    {"ads_set_reward_callback", F_AdsNothing, 1},
};

}  // namespace

int32_t Ads_GetRotation() {
  const int32_t display = g_Scallenwick.displayOrientationFlags.load();
  const int32_t page = g_Scallenwick.hostOrientation.load();
  if (display == page) return 0;
  // Adding 4 keeps the dividend from going negative, because % keeps its sign in C++. With the
  // page at flags 0 (code 0) and the display at flags 1 (code 1) this gives (0 - 1 + 4) % 4 = 3.
  return (OrientationCode(page) - OrientationCode(display) + 4) % 4;
}

// With a 960 x 480 GUI in a 1920 x 960 window, the point (960, 240) lies at (960, 0) from the
// centre in display pixels and at (480, 0) after the scale of 0.5; one quarter turn makes it (0,
// 480).
void Ads_ToScreen(int32_t x, int32_t y, int32_t quarterTurns, int32_t* screenX, int32_t* screenY) {
  const double w = GR_Window_Get_Width();
  const double h = GR_Window_Get_Height();
  // From the GUI to display pixels about the display's centre.
  const double px = (w / GUIWidth()) * x - w * 0.5;
  const double py = (h / GUIHeight()) * y - h * 0.5;
  // The shorter side spans 480 units.
  const int32_t shorter = std::min(GR_Window_Get_Width(), GR_Window_Get_Height());
  // A window side of 0 would divide by zero, so the scale is then 1.
  const float s = shorter > 0 ? 480.0f / float(shorter) : 1.0f;
  const float sx = s * float(px);
  const float sy = s * float(py);
  float rx = sx, ry = sy;
  // Each turn needs both unturned values, hence the separate rx and ry.
  switch (quarterTurns) {
    case 1: rx = -sy; ry = sx; break;
    case 2: rx = -sx; ry = -sy; break;
    case 3: rx = sy; ry = -sx; break;
    default: break;
  }
  *screenX = Real_QuantityToInt32(rx);
  *screenY = Real_QuantityToInt32(ry);
}

void Ads_Show(int32_t x, int32_t y, int32_t index) {
  const int32_t turns = Ads_GetRotation();
  int32_t sx = 0, sy = 0;
  Ads_ToScreen(x, y, turns, &sx, &sy);
  // The host gets the GUI point besides the mapped one, because Ads_Relayout reads a unit's
  // position back and maps it again as a GUI point.
  Host_ShowAd(x, y, sx, sy, turns, index);
}

void Ads_Move(int32_t x, int32_t y, int32_t index) {
  const int32_t turns = Ads_GetRotation();
  int32_t sx = 0, sy = 0;
  Ads_ToScreen(x, y, turns, &sx, &sy);
  Host_MoveAd(x, y, sx, sy, turns, index);
}

void Ads_HideAll() {
  const int32_t count = Host_GetAdCount();
  for (int32_t i = 0; i < count; i++) {
    if (Host_IsAdVisible(i)) Host_SetAdVisible(i, false);
  }
}

int32_t Ads_GetDisplayWidth(int32_t index) {
  if (GR_Window_Get_Width() <= 0) return 0;
  // The reverse of the GUI-to-display ratio in Ads_ToScreen: a unit 100 display pixels wide in a
  // 1280 window with a 640 GUI measures 50.
  return Real_QuantityToInt32(Host_GetAdDisplayWidth(index) * (GUIWidth() / GR_Window_Get_Width()));
}

int32_t Ads_GetDisplayHeight(int32_t index) {
  if (GR_Window_Get_Height() <= 0) return 0;
  return Real_QuantityToInt32(Host_GetAdDisplayHeight(index) * (GUIHeight() / GR_Window_Get_Height()));
}

void Ads_Relayout() {
  const int32_t count = Host_GetAdCount();
  for (int32_t i = 0; i < count; i++) {
    // Hidden units must be skipped, as the last step of the loop would make them visible.
    if (!Host_IsAdVisible(i)) continue;
    Ads_Move(Host_GetAdX(i), Host_GetAdY(i), i);
    Host_SetAdVisible(i, true);
  }
}

void Function_Ads_Register() { Code_Function_AddTable(kAds); }
