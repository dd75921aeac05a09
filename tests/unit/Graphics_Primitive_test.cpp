// The drawing primitives on the headless device: circle tables, the batch
// requests shapes and primitive lists make, and the pixels they draw.
#include <cmath>

#include "DrawDevice_fixture.h"
#include "HostFolders_fixture.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Base/LoadSave.h"
#include "Files/Base/LoadSaveM.h"
#include "Files/Command/Commands.h"

using namespace draw_fixture;

namespace {

class PrimitiveTest : public ScreenDeviceTest {
 protected:
  void Prepare() override {
    GR_DrawState_Reset();
    GR_Init_Circle_Precision();
  }
  void Restore() override { GR_DrawState_Reset(); }
  // The pending request after a fresh start.
  void Fresh() { GR_D3D_Flush_Batch(); }
};

}  // namespace

TEST(CirclePrecision, ClampsAndRoundsDownToMultiplesOfFour) {
  const int cases[][2] = {{2, 4}, {3, 4}, {30, 28}, {100, 64}, {24, 24}, {64, 64}};
  for (const auto& c : cases) {
    GR_Set_Circle_Precision(c[0]);
    EXPECT_EQ(g_CircleTables.precision, c[1]) << c[0];
  }
  GR_Set_Circle_Precision(24);
  EXPECT_FLOAT_EQ(g_CircleTables.cosine[0], 1.0f);
  EXPECT_NEAR(g_CircleTables.cosine[24], 1.0f, 1e-6);
  EXPECT_NEAR(g_CircleTables.sine[6], 1.0f, 1e-6);
}

TEST_F(PrimitiveTest, ShapesAskForTheVertexCountsOfTheirKinds) {
  struct Case {
    const char* what;
    void (*draw)();
    int kind, count;
  };
  const Case cases[] = {
      {"circle outline", [] { GR_Draw_Circle(1, 50, 50, 10); }, PRIM_LINESTRIP, 25},
      {"filled circle", [] { GR_Draw_Circle(0, 50, 50, 10); }, PRIM_TRIANGLELIST, 72},
      {"filled round rectangle", [] { GR_Draw_RoundRect(0, 10, 10, 60, 40, 10, 10); }, PRIM_TRIANGLEFAN, 30},
      {"filled rectangle", [] { GR_Draw_Rectangle(0, 10, 10, 60, 40); }, PRIM_TRIANGLELIST, 6},
      {"thick line", [] { GR_Draw_Line_Width(10, 10, 60, 40, 3); }, PRIM_TRIANGLEFAN, 4},
      {"triangle outline", [] { GR_Draw_Triangle(1, 10, 10, 60, 40, 10, 40); }, PRIM_LINESTRIP, 4},
  };
  for (const Case& c : cases) {
    Fresh();
    c.draw();
    EXPECT_EQ(g_Batch.kind, c.kind) << c.what;
    EXPECT_EQ(g_Batch.count, c.count) << c.what;
  }
  // The outlined rectangle: a strip of 5, then the 4 corner points.
  Fresh();
  GR_Draw_Rectangle(1, 10, 10, 60, 40);
  EXPECT_EQ(g_Batch.kind, PRIM_POINTLIST);
  EXPECT_EQ(g_Batch.count, 4);
  // Zero-length thick lines and arrows draw nothing.
  Fresh();
  GR_Draw_Line_Width(10, 10, 10, 10, 3);
  GR_Draw_Arrow(10, 10, 10, 10, 3);
  EXPECT_EQ(g_Batch.kind, -1);
}

TEST_F(PrimitiveTest, PrimitiveListsSendWholePrimitivesOnly) {
  struct Case {
    int kind, vertices, sent;
  };
  const Case cases[] = {{4, 5, 3}, {4, 2, 0}, {2, 3, 2}, {3, 1, 0}, {3, 2, 2}, {5, 4, 4}, {6, 2, 0}, {1, 1, 1}, {7, 9, 0}};
  for (const Case& c : cases) {
    Fresh();
    GR_Primitive_Begin(c.kind, -1);
    for (int i = 0; i < c.vertices; ++i) GR_Primitive_Vertex(float(i), float(i * 2));
    GR_Primitive_End();
    if (c.sent == 0) {
      EXPECT_EQ(g_Batch.kind, -1) << c.kind << " " << c.vertices;
    } else {
      EXPECT_EQ(g_Batch.kind, c.kind) << c.kind << " " << c.vertices;
      EXPECT_EQ(g_Batch.count, c.sent) << c.kind << " " << c.vertices;
    }
  }
  // The list keeps the first 1001 vertices.
  GR_Primitive_Begin(1, -1);
  for (int i = 0; i < 1005; ++i) GR_Primitive_Vertex(1, 1);
  EXPECT_EQ(GR_Primitive_Count(), 1001);
}

TEST_F(PrimitiveTest, IllegalTextureIsAFatalErrorAndNoTextureDrawsUntextured) {
  g_console.clear();
  GR_Primitive_Begin(4, 100);
  EXPECT_NE(g_console.find("Illegal texture supplied."), std::string::npos) << g_console;
  g_console.clear();
  GR_Primitive_Begin(4, -1);
  EXPECT_EQ(g_console.find("Illegal texture supplied."), std::string::npos) << g_console;
  g_ErrorState.fatalError = 0;
  // Neither a texture, a page entry nor -1 (after the first fatal error,
  // errors are shown again only once that state is cleared).
  g_ErrorState.fatalError = 0;
  GR_Primitive_Begin(4, -7);
  EXPECT_NE(g_console.find("Illegal texture supplied."), std::string::npos) << g_console;
  g_ErrorState.fatalError = 0;
}

TEST_F(PrimitiveTest, HealthBarAtFiftyIsTheMiddleColour) {
  GR_Draw_Healthbar(0xFF0000u, 0x0000FFu, 0x008080u, 0x00FF00u, 10, 10, 60, 20, 50, 0, 1, 0);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[15 * kSize + 20], RGBA(0x80, 0x80, 0)) << "bar";
  EXPECT_EQ(screen[15 * kSize + 50], kBlue) << "back beyond the bar";
  Clear();
  // Nothing but the back for an amount of 0 or below.
  GR_Draw_Healthbar(0xFF0000u, 0x0000FFu, 0x008080u, 0x00FF00u, 10, 10, 60, 20, -5, 0, 1, 0);
  EXPECT_EQ(Screen()[15 * kSize + 20], kBlue);
}

TEST_F(PrimitiveTest, AlphaSetterStoresTruncatedBytes) {
  const float cases[][2] = {{1.5f, 255}, {-1.0f, 0}, {0.5f, 127}};
  for (const auto& c : cases) {
    GR_Set_Alpha(c[0]);
    EXPECT_EQ(GR_Get_Colour() >> 24, uint32_t(c[1])) << c[0];
  }
}

// The screen goes to a PNG file in the local folder; a name that maps outside
// it writes nothing, and an empty name is a run-time error.
TEST_F(PrimitiveTest, ScreenSaveWritesPngFilesInTheLocalFolderOnly) {
  HostFolders folders;
  folders.Make("/tmp/screen_save_XXXXXX");
  LoadSave_SetWorkingDirectory(WinPhone_GetBundleDirectory());
  Command_ScreenSave("shots/one.png");
  const std::string png = ReadHostFile(folders.temp + "/local/shots/one.png");
  EXPECT_EQ(png.substr(0, 4), "\x89PNG") << g_console;
  Command_ScreenSave("../outside.png");
  Command_ScreenSave("/tmp/outside_screen_save.png");
  EXPECT_FALSE(std::filesystem::exists(folders.temp + "/outside.png"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/outside_screen_save.png"));
  g_console.clear();
  Command_ScreenSave("");
  EXPECT_NE(g_console.find("Trying to save screen to empty image file name."), std::string::npos) << g_console;
  LoadSave_SetWorkingDirectory(nullptr);
  folders.Remove();
}
