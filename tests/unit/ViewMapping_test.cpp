// The letterbox, the view regions and the mapping of window points into the
// room and back.
#include <gtest/gtest.h>

#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Room/Room_Window.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"

namespace {

class ViewMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedW = g_Device.displayWidth;
    m_savedH = g_Device.displayHeight;
    g_Device.displayWidth = 640;
    g_Device.displayHeight = 480;
    // The room is drawn at the window's size.
    m_savedApp = g_AppSurface;
    GR_AppSurface_Set_Create_Size(640, 480);
    Room_Draw_Init();
    GR_View_Region_Clear_All();
  }
  void TearDown() override {
    GR_View_Region_Clear_All();
    Room_SetCurrent(nullptr);
    m_room.Clear();
    g_Device.displayWidth = m_savedW;
    g_Device.displayHeight = m_savedH;
    g_AppSurface = m_savedApp;
  }
  CRoom m_room;
  GR_AppSurfaceState m_savedApp{};
  int32_t m_savedW = 0, m_savedH = 0;
};

TEST(Letterbox, KeepsTheGameAspect) {
  struct Case {
    int32_t w, h, sw, sh, x1, y1, x2, y2;
  } const cases[] = {
      {800, 480, 640, 480, 80, 0, 720, 480},   // bars left and right
      {480, 800, 640, 480, 0, 220, 480, 580},  // bars above and below
      {640, 480, 640, 480, 0, 0, 640, 480},
  };
  for (const Case& c : cases) {
    int32_t x1, y1, x2, y2;
    GR_Window_Compute_Letterbox(c.w, c.h, c.sw, c.sh, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
    EXPECT_EQ(x2, c.x2);
    EXPECT_EQ(y2, c.y2);
  }
}

TEST_F(ViewMappingTest, RegionsCountAndIgnoreBadIndices) {
  GR_View_Region_Set(0, 0, 640, 480, 0, 0, 640, 480, 0, 0, -1);
  GR_View_Region_Set(0, 0, 640, 480, 0, 0, 640, 480, 0, 0, -1);  // rewritten, counted once
  GR_View_Region_Set(0, 0, 10, 10, 0, 0, 10, 10, 0, 32, -1);     // no such region
  GR_View_Region_Set(0, 0, 10, 10, 0, 0, 10, 10, 0, 31, -1);
  EXPECT_EQ(g_ViewRegionTable.count, 2);
  GR_View_Region_Clear(31);
  GR_View_Region_Clear(31);
  GR_View_Region_Clear(-1);
  EXPECT_EQ(g_ViewRegionTable.count, 1);
}

TEST_F(ViewMappingTest, WindowToRoomThroughOneRegion) {
  // A view of 320 x 240 from (100, 50) shown over the whole 640 x 480 window.
  GR_View_Region_Set(0, 0, 640, 480, 100, 50, 320, 240, 0, 0, -1);
  int32_t x = -1, y = -1;
  GR_View_Region_Window_To_Room(0, 101, 51, &x, &y);
  EXPECT_EQ(x, 150);  // 101 / 2 = 50.5 rounds to even
  EXPECT_EQ(y, 76);   // 25.5 rounds to even
  int32_t wx, wy;
  GR_View_Room_To_Window(0, 150, 75, &wx, &wy);
  EXPECT_EQ(wx, 100);
  EXPECT_EQ(wy, 50);

  // Unused regions and regions without a port write nothing.
  x = y = -7;
  GR_View_Region_Window_To_Room(1, 10, 10, &x, &y);
  GR_View_Region_Set(0, 0, 0, 480, 0, 0, 640, 480, 0, 2, -1);
  GR_View_Region_Window_To_Room(2, 10, 10, &x, &y);
  GR_View_Region_Window_To_Room(40, 10, 10, &x, &y);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(y, -7);
}

TEST_F(ViewMappingTest, PortsAtTheEndsOfTheIntegerRangeMapWithoutOverflow) {
  // A port at the lowest integer: a window point lies 2^31 pixels right of it,
  // past the range of the room position, which holds the range's end.
  GR_View_Region_Set(INT32_MIN, 0, 640, 480, 0, 0, 640, 480, 0, 0, -1);
  int32_t x = 0, y = 0;
  GR_View_Region_Window_To_Room(0, 0, 0, &x, &y);
  EXPECT_EQ(x, INT32_MAX);
  EXPECT_EQ(y, 0);
}

TEST_F(ViewMappingTest, RotatedViewMapsBothWays) {
  g_Device.displayWidth = 480;
  GR_AppSurface_Set_Create_Size(480, 480);
  GR_View_Region_Set(0, 0, 480, 480, 0, 0, 480, 480, 90.0f, 0, -1);
  int32_t x, y;
  // A point near the port's right edge lands on the view's vertical edge.
  GR_View_Region_Window_To_Room(0, 470, 240, &x, &y);
  EXPECT_EQ(x, 240);
  EXPECT_EQ(y, 470);
  int32_t wx, wy;
  GR_View_Room_To_Window(0, float(x), float(y), &wx, &wy);
  EXPECT_EQ(wx, 470);
  EXPECT_EQ(wy, 240);
}

TEST_F(ViewMappingTest, OverlappingScreenViewsHighestContainingWins) {
  Room_SetCurrent(&m_room);
  m_room.m_viewsEnabled = true;
  m_room.m_pViews[0].visible = true;
  m_room.m_pViews[1].visible = true;
  // View 0 shows the room at 1:1; view 1, over the left half of the window,
  // shows the room area from x = 1000.
  GR_View_Region_Set(0, 0, 640, 480, 0, 0, 640, 480, 0, 0, -1);
  GR_View_Region_Set(0, 0, 320, 480, 1000, 0, 320, 480, 0, 1, -1);
  int32_t x, y;
  GR_Window_To_Room(100, 100, &x, &y);
  EXPECT_EQ(x, 1100);  // view 1 holds its result
  EXPECT_EQ(y, 100);

  // A region whose view draws into a surface takes no part.
  GR_View_Region_Set(0, 0, 320, 480, 1000, 0, 320, 480, 0, 1, 5);
  GR_Window_To_Room(100, 100, &x, &y);
  EXPECT_EQ(x, 100);

  // Without regions the window scales onto the room.
  GR_View_Region_Clear_All();
  m_room.m_width = 1280;
  m_room.m_height = 960;
  GR_Window_To_Room(100, 100, &x, &y);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 200);
}

TEST_F(ViewMappingTest, PointerDevicesOutsideTheRangeGiveZero) {
  EXPECT_EQ(GR_Window_Views_Mouse_Get_X(12), 0);
  EXPECT_EQ(GR_Window_Views_Mouse_Get_Y(-1), 0);
}

}  // namespace
