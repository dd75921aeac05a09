// Views following their instance: the border rules, the clamp to the room (a
// view wider than the room ends at room width - wview) and the speed limit;
// the drawing area chosen at room start; and the GUI transform.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"

namespace {

// Sets up a bare CRoom by hand, without loading a game file, then runs the view, window size and
// GUI code on it and compares the numbers that come out. Inputs and results pass through globals
// as well as the room: the current room, g_Device for the display size, g_RoomDraw for the GUI
// settings and g_View for the resulting rectangle. The fixture resets the drawing state and the
// instance ids before each test. Tests that change the display size put it back themselves.
class RoomDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Room_Draw_Init();
    Room_SetLastInstanceID(kFirstInstanceId);
  }
  void TearDown() override {
    // The current room may be m_room, so the global pointer is dropped before the room is cleared
    // and destroyed with the fixture.
    Room_SetCurrent(nullptr);
    m_room.Clear();
  }
  CRoom m_room;
};

struct FollowCase {
  int32_t roomWidth;
  float wview;
  // Distance in pixels the instance is kept from the left and right edges of the view.
  int32_t hborder;
  // Greatest move of the view in one update, in pixels; the cases use -1 for no limit.
  int32_t hspeed;
  float startX;  // xview before the update
  float x;       // the instance
  float want;
  const char* what;
};

// Each case makes one instance, points view 0 at it, updates once and checks xview. Three traced:
// with hspeed 4, x 50.7 is floored to 50 and centring asks for 50 - 150 = -100, but from 100 the
// view only gets to 96. At x 290 the right border gives 290 + 32 - 300 = 22. At x 990 it gives
// 722, which the room holds to 1000 - 300 = 700.
TEST_F(RoomDrawTest, ViewsFollowTheirInstance) {
  const FollowCase cases[] = {
      {640, 800, 32, -1, 0, 220, -160, "a view wider than the room ends at room width - wview"},
      {2000, 300, 200, -1, 0, 500, 350, "2 x hborder >= wview centres the view"},
      {2000, 300, 200, 4, 0, 500, 4, "hspeed limits the move"},
      {2000, 300, 200, 4, 100, 50.7f, 96, "the limit holds in both directions"},
      {2000, 300, 32, -1, 200, 100.9f, 68, "left border: xview = floor(x) - hborder"},
      {2000, 300, 32, -1, 0, 290, 22, "right border: xview = x + hborder - wview"},
      {2000, 300, 32, -1, 100, 250, 100, "inside the borders the view stays"},
      {2000, 300, 32, -1, 0, 10, 0, "never left of the room"},
      {1000, 300, 32, -1, 600, 990, 700, "never right of the room"},
  };
  Room_SetCurrent(&m_room);
  m_room.m_viewsEnabled = true;
  for (const FollowCase& c : cases) {
    SCOPED_TRACE(c.what);
    m_room.m_width = c.roomWidth;
    CInstance* const inst = m_room.CreateInstance(-1, c.x, 100.0f);
    // The same view serves all cases, so every horizontal field is written again here; one left
    // out would carry over from the case before.
    CView& view = m_room.m_pViews[0];
    view.visible = true;
    view.wview = c.wview;
    view.hview = 480;
    view.hborder = c.hborder;
    view.hspeed = c.hspeed;
    view.xview = c.startX;
    view.object = inst->m_id;
    Room_UpdateViews();
    EXPECT_FLOAT_EQ(view.xview, c.want);
    // The next case makes its own instance with a new id, and view.object is set to match.
    m_room.DeleteInstance(inst);
  }
}

TEST_F(RoomDrawTest, HiddenViewsAndMissingInstancesDoNotMove) {
  Room_SetCurrent(&m_room);
  m_room.m_viewsEnabled = true;
  CInstance* const inst = m_room.CreateInstance(-1, 900.0f, 100.0f);
  m_room.m_width = 2000;
  CView& hidden = m_room.m_pViews[0];
  hidden.visible = false;
  hidden.object = inst->m_id;
  CView& orphan = m_room.m_pViews[1];
  orphan.visible = true;
  // An id just past the one instance in the room, so the lookup finds nothing.
  orphan.object = inst->m_id + 1;
  // Starts away from 0, as the marked view does at 7, so a view pushed to the room's left edge
  // would not pass for one that stayed put.
  orphan.xview = 5;
  CView& marked = m_room.m_pViews[2];
  marked.visible = true;
  marked.object = inst->m_id;
  marked.xview = 7;
  inst->m_marked = true;
  Room_UpdateViews();
  EXPECT_EQ(hidden.xview, 0.0f);
  EXPECT_EQ(orphan.xview, 5.0f);
  EXPECT_EQ(marked.xview, 7.0f);
  m_room.DeleteInstance(inst);
}

TEST_F(RoomDrawTest, WindowSizeComesFromVisiblePortsOrTheRoom) {
  // The display size is global and caps the window size. The checks in this test are not fatal, so
  // the restore at the end is reached even when one fails.
  const int32_t displayW = g_Device.displayWidth, displayH = g_Device.displayHeight;
  g_Device.displayWidth = 800;
  g_Device.displayHeight = 480;
  m_room.m_width = 320;
  m_room.m_height = 240;
  // Views are not enabled yet, so the room's own 320 x 240 is used.
  Room_SetWindowSize(&m_room);
  int32_t w = 0, h = 0;
  GR_D3D_Get_Window_Size(&w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);

  m_room.m_viewsEnabled = true;
  m_room.m_pViews[0] = CView{};
  m_room.m_pViews[0].visible = true;
  m_room.m_pViews[0].xport = 100;
  m_room.m_pViews[0].wport = 300;
  m_room.m_pViews[0].hport = 200;
  m_room.m_pViews[1].visible = true;
  m_room.m_pViews[1].yport = 300;
  m_room.m_pViews[1].wport = 50;
  m_room.m_pViews[1].hport = 400;  // 700 high: capped at the display
  m_room.m_pViews[2].visible = false;
  m_room.m_pViews[2].wport = 5000;
  // Width is the right edge of view 0, 100 + 300 = 400, which is beyond view 1's. Height is the
  // bottom edge of view 1, 300 + 400 = 700, cut to the display's 480. The 5000 wide view is hidden
  // and does not count.
  Room_SetWindowSize(&m_room);
  GR_D3D_Get_Window_Size(&w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 480);

  // No visible view: at least 8 x 8.
  for (int32_t i = 0; i < kRoomViews; i++) m_room.m_pViews[i].visible = false;
  Room_SetWindowSize(&m_room);
  GR_D3D_Get_Window_Size(&w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  g_Device.displayWidth = displayW;
  g_Device.displayHeight = displayH;
}

TEST_F(RoomDrawTest, GUITransformAndItsVisibleRectangle) {
  const int32_t displayW = g_Device.displayWidth, displayH = g_Device.displayHeight;
  g_Device.displayWidth = 800;
  g_Device.displayHeight = 480;
  struct Case {
    // A size of -1 means none is set, and the display size is used instead.
    int32_t guiW, guiH;
    bool maximise;
    float xOffset, yOffset, xScale, yScale;
    float sx, sy, ox, oy, invX, invY;
    GR_IntRect rect;
  };
  // An offset holding this value counts as not given; the rows that use it expect the GUI's origin
  // at the window's top left corner.
  const float none = 2147483648.0f;
  // Without maximise the scale is display over GUI size, 800 / 400 = 2 in the second row. In the
  // third, offset and scale are given: ox = 10 - 800 / 2 = -390 and oy = 20 - 480 / 2 = -220. The
  // window's left edge is then -10 / 2 = -5 in GUI units and its right edge (800 - 10) / 2 = 395,
  // while the bottom is (480 - 20) / 4 = 115.
  const Case cases[] = {
      {-1, -1, false, none, none, 1, 1, 1, 1, -400, -240, 0, 0, {0, 0, 800, 480}},
      {400, 240, false, none, none, 1, 1, 2, 2, -400, -240, 0, 0, {0, 0, 400, 240}},
      {-1, -1, true, 10, 20, 2, 4, 2, 4, -390, -220, -5, -5, {-5, -5, 395, 115}},
      {-1, -1, true, none, none, 1, 1, 1, 1, -400, -240, 0, 0, {0, 0, 800, 480}},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left in g_RoomDraw, so the settings below must come after it.
    Room_Draw_Init();
    g_RoomDraw.guiWidth = c.guiW;
    g_RoomDraw.guiHeight = c.guiH;
    g_RoomDraw.guiMaximise = c.maximise;
    g_RoomDraw.guiXOffset = c.xOffset;
    g_RoomDraw.guiYOffset = c.yOffset;
    g_RoomDraw.guiXScale = c.xScale;
    g_RoomDraw.guiYScale = c.yScale;
    RoomGUITransform t;
    Room_ComputeGUITransform(&t);
    EXPECT_FLOAT_EQ(t.sx, c.sx);
    EXPECT_FLOAT_EQ(t.sy, c.sy);
    EXPECT_FLOAT_EQ(t.ox, c.ox);
    EXPECT_FLOAT_EQ(t.oy, c.oy);
    // M scales, then translates; the inverse undoes it from window pixels.
    EXPECT_FLOAT_EQ(t.matrix[0], c.sx);
    EXPECT_FLOAT_EQ(t.matrix[12], c.ox);
    EXPECT_FLOAT_EQ(t.inverse[0], 1.0f / c.sx);
    EXPECT_FLOAT_EQ(t.inverse[12], c.invX);
    EXPECT_FLOAT_EQ(t.inverse[13], c.invY);
    EXPECT_FLOAT_EQ(t.inverse[14], -1.0f);
    // Works out the transform again from g_RoomDraw, sets the visible rectangle and keeps the
    // inverse in guiInverse, which must match the one computed above byte for byte.
    Room_SetupGUIView();
    EXPECT_EQ(g_View.rect.left, c.rect.left);
    EXPECT_EQ(g_View.rect.top, c.rect.top);
    EXPECT_EQ(g_View.rect.right, c.rect.right);
    EXPECT_EQ(g_View.rect.bottom, c.rect.bottom);
    EXPECT_EQ(0, std::memcmp(g_RoomDraw.guiInverse, t.inverse, sizeof t.inverse));
  }
  g_Device.displayWidth = displayW;
  g_Device.displayHeight = displayH;
}

}  // namespace
