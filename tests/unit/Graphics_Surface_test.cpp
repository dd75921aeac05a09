// Surfaces on the headless device (targets, the saved view, freeing, copies
// to bitmaps), the texture coordinates of page entries, PNG writing into the
// local folder and the transition definitions.
#include <png.h>

#include <cstring>

#include "DrawDevice_fixture.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Screenshot.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Transition.h"
#include "Files/Bitmap/TBitmap.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Step/Run_Main.h"
#include "HostFolders_fixture.h"

using namespace draw_fixture;

namespace {

class SurfaceTest : public ScreenDeviceTest {
 protected:
  void Prepare() override { m_savedApp = g_AppSurface; }
  void FreeResources() override { GR_Surface_Free_All(); }
  void Restore() override {
    g_AppSurface = m_savedApp;
    g_D3DState.presentOnDemand = 0;
  }
  // A surface cleared to one colour.
  static int32_t Filled(int32_t w, int32_t h, uint32_t colour) {
    const int32_t id = GR_Surface_Create(w, h, -1);
    EXPECT_EQ(GR_Surface_Set_Target(id), 1);
    GR_D3D_Clear(colour, 1, 1.0f);
    EXPECT_EQ(GR_Surface_Reset_Target(), 1);
    return id;
  }
  GR_AppSurfaceState m_savedApp{};
};

}  // namespace

TEST_F(SurfaceTest, TargetSwitchSavesTheViewAsWholeNumbers) {
  const int32_t s = GR_Surface_Create(20, 10, -1);
  GR_D3D_Set_Viewport(5, 6, 70, 80);
  GR_View_Set_2D(10.7f, 3.2f, 90.0f, 60.0f, 0.0f);
  ASSERT_EQ(GR_Surface_Set_Target(s), 1);
  EXPECT_EQ(g_Device.viewport.w, 20);
  EXPECT_EQ(g_Device.viewport.h, 10);
  EXPECT_FLOAT_EQ(g_View.parameters.w, 20.0f);
  EXPECT_EQ(GR_Surface_Set_Target(s), 1);  // already the target: nothing saved
  EXPECT_EQ(GR_Surface_Stack_Depth(), 1);
  EXPECT_EQ(GR_Surface_Reset_Target(), 1);
  EXPECT_EQ(g_Device.viewport.x, 5);
  EXPECT_EQ(g_Device.viewport.h, 80);
  EXPECT_FLOAT_EQ(g_View.parameters.x, 10.0f);
  EXPECT_FLOAT_EQ(g_View.parameters.y, 3.0f);
  EXPECT_EQ(GR_Surface_Reset_Target(), 0);  // nothing saved
}

TEST_F(SurfaceTest, FreeingTheTargetDrawsOnTheScreenAgain) {
  const int32_t s = GR_Surface_Create(10, 10, -1);
  ASSERT_EQ(GR_Surface_Set_Target(s), 1);
  GR_Surface_Free(s, false);
  EXPECT_EQ(GR_Surface_Exists(s), 0);
  EXPECT_EQ(GR_Surface_Stack_Depth(), 0);
  GR_D3D_Clear(kGreen, 1, 1.0f);
  EXPECT_EQ(Screen()[55 * kSize + 55], kGreen);
}

TEST_F(SurfaceTest, TheApplicationSurfaceGoesOnlyWhenForced) {
  g_AppSurface.id = GR_Surface_Create(8, 8, -1);
  GR_Surface_Free(g_AppSurface.id, false);
  EXPECT_EQ(GR_Surface_Exists(g_AppSurface.id), 1);
  GR_Surface_Free(g_AppSurface.id, true);
  EXPECT_EQ(GR_Surface_Exists(g_AppSurface.id), 0);
}

TEST_F(SurfaceTest, CreationOutsideTheTextureSizesRemovesTheRecord) {
  const int32_t s = GR_Surface_Create(4, 4, -1);
  EXPECT_EQ(GR_Surface_Create(0, 4, -1), -1);
  EXPECT_EQ(GR_Surface_Resize(s, 8193, 4), 0);
  EXPECT_EQ(GR_Surface_Exists(s), 0);
  EXPECT_EQ(GR_Surface_Create(4, 4, -1), s + 2);  // ids are not reused
}

TEST_F(SurfaceTest, DrawnAndCopiedPixelsLandInPlace) {
  const int32_t blue = Filled(10, 10, kBlue);
  GR_Surface_Draw(blue, 20, 30);
  GR_Surface_Draw_Stretched(blue, 60, 60, 20, 5, 0xFFFFFF, 1.0f);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[35 * kSize + 25], kBlue);
  EXPECT_EQ(screen[35 * kSize + 31], kBlack);
  EXPECT_EQ(screen[62 * kSize + 78], kBlue);
  EXPECT_EQ(screen[66 * kSize + 78], kBlack);

  // A bitmap of a rectangle reaching past the surface: transparent beyond it.
  TBitmap* bitmap = GR_Surface_Copy_To_Bitmap(blue, 8, 0, 4, 2);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 4);
  uint8_t* row = nullptr;
  int32_t rowSize = 0;
  bitmap->GetScanLine(1, &row, &rowSize);
  EXPECT_EQ(PixelAt(row, 4, 1, 0), kBlue);
  EXPECT_EQ(PixelAt(row, 4, 2, 0), 0u);
  delete bitmap;
}

TEST_F(SurfaceTest, BufferRowsWithGapsStayInsideTheBuffer) {
  const int32_t green = Filled(2, 3, kGreen);
  // Rows of 8 bytes every 10: the last ends at 28.
  const int32_t id = Buffer_Create(28, 0, 1);
  IBuffer* buffer = Buffer_Get(id);
  buffer->GetSurface(green, 0, 0, 2);
  uint32_t pixel = 0;
  std::memcpy(&pixel, buffer->m_pData + 24, 4);
  EXPECT_EQ(pixel, kGreen);
  EXPECT_EQ(buffer->m_pData[8], 0);  // the gap is left alone
  // One byte more of gap, or an offset, would pass the end: nothing written.
  std::memset(buffer->m_pData, 0, 28);
  buffer->GetSurface(green, 0, 0, 3);
  buffer->GetSurface(green, 0, 1, 2);
  buffer->GetSurface(green, 0, 0, -20);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(buffer->m_pData[i], 0) << i;
  Buffer_Delete(id);
}

TEST_F(SurfaceTest, TheRoomIsDrawnThroughTheApplicationSurfaceAndViewsIntoTheirSurfaces) {
  const int32_t viewSurface = Filled(20, 20, kGreen);
  GR_AppSurface_Reset();
  GR_AppSurface_Set_Create_Size(kSize, kSize);
  CRoom room;
  room.m_width = kSize;
  room.m_height = kSize;
  room.m_colour = 0xFF0000;  // blue
  room.m_viewsEnabled = true;
  CView& screenView = room.m_pViews[0];
  screenView.visible = true;
  screenView.wview = screenView.hview = float(kSize);
  screenView.wport = screenView.hport = kSize;
  CView& surfaceView = room.m_pViews[1];
  surfaceView.visible = true;
  surfaceView.wview = surfaceView.hview = 20.0f;
  surfaceView.wport = surfaceView.hport = 20;
  surfaceView.surfaceId = viewSurface;
  Room_Draw_Init();
  Room_SetCurrent(&room);
  Room_Draw();
  Room_SetCurrent(nullptr);
  EXPECT_TRUE(g_AppSurface.inUse);
  EXPECT_EQ(GR_Surface_Get_Width(g_AppSurface.id), kSize);
  EXPECT_EQ(GR_Surface_Stack_Depth(), 0);
  // The view's surface shows the room; the window shows the application
  // surface, which the room filled.
  TBitmap* bitmap = GR_Surface_Copy_To_Bitmap(viewSurface, 10, 10, 1, 1);
  ASSERT_NE(bitmap, nullptr);
  uint8_t* row = nullptr;
  int32_t rowSize = 0;
  bitmap->GetScanLine(0, &row, &rowSize);
  EXPECT_EQ(PixelAt(row, 1, 0, 0), kBlue);
  delete bitmap;
  EXPECT_EQ(Screen()[50 * kSize + 50], kBlue);
}

namespace {

// A kSize x kSize surface with every pixel different, alpha included: two
// triangles per pixel, drawn unblended.
int32_t NoiseSurface() {
  const int32_t id = GR_Surface_Create(kSize, kSize, -1);
  EXPECT_EQ(GR_Surface_Set_Target(id), 1);
  GR_RenderState_Set(RS_ALPHABLENDENABLE, 0);
  for (int y = 0; y < kSize; ++y) {
    VertexPC* v = static_cast<VertexPC*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, 16, kSize * 6));
    for (int x = 0; x < kSize; ++x, v += 6) {
      const uint32_t n = (uint32_t(x * 7919 + y * 104729) * 2654435761u) | 0x10000000u;
      const float l = float(x), t = float(y), r = l + 1, b = t + 1;
      v[0] = {l, t, 0, n};
      v[1] = {r, t, 0, n};
      v[2] = {l, b, 0, n};
      v[3] = {r, t, 0, n};
      v[4] = {r, b, 0, n};
      v[5] = {l, b, 0, n};
    }
  }
  GR_D3D_Flush_Batch();
  GR_RenderState_Set(RS_ALPHABLENDENABLE, 1);
  EXPECT_EQ(GR_Surface_Reset_Target(), 1);
  return id;
}

std::vector<uint32_t> SurfacePixels(int32_t id) {
  TBitmap* bitmap = GR_Surface_Copy_To_Bitmap(id, 0, 0, kSize, kSize);
  std::vector<uint32_t> out(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    uint8_t* row = nullptr;
    int32_t rowSize = 0;
    bitmap->GetScanLine(y, &row, &rowSize);
    std::memcpy(out.data() + y * kSize, row, kSize * 4);
  }
  delete bitmap;
  return out;
}

}  // namespace

TEST_F(SurfaceTest, TheApplicationSurfaceIsCopiedOnlyWhereTheCopyShowsWhatTheQuadWould) {
  const int32_t noise = NoiseSurface();
  const std::vector<uint32_t> picture = SurfacePixels(noise);
  ASSERT_NE(picture[0], picture[1]);
  // The quad itself, drawn one texel to a pixel without filtering or
  // blending, shows every texel as it is: the picture a plain copy gives.
  GR_RenderState_Set(RS_ALPHABLENDENABLE, 0);
  GR_Surface_Draw_Stretched(noise, 0, 0, kSize, kSize, 0xFFFFFF, 1.0f);
  GR_RenderState_Set(RS_ALPHABLENDENABLE, 1);
  EXPECT_EQ(Screen(), picture);

  Clear();
  uint64_t draws = m_Host.context->DrawCount();
  Room_DrawApplicationSurface(noise, 0, 0, kSize, kSize, false, true);
  EXPECT_EQ(m_Host.context->DrawCount(), draws) << "copied, not drawn";
  EXPECT_EQ(Screen(), picture);
  EXPECT_EQ(GR_RenderState_Get(RS_ALPHABLENDENABLE), 1) << "the frame's states come back";

  // Anything that makes the quad show something else draws the quad.
  const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const int32_t other = GR_Surface_Create(kSize, kSize, -1);
  struct Case {
    const char* what;
    void (*set)(int32_t other);
    void (*undo)();
  };
  static const float* s_moved = moved;
  static const float* s_identity = identity;
  const Case cases[] = {
      {"filtered", [](int32_t) { GR_D3D_Set_Interpolation_All(true); }, [] { GR_D3D_Set_Interpolation_All(false); }},
      {"alpha kept", [](int32_t) { GR_D3D_Set_Colour_Write(true, true, true, false); },
       [] { GR_D3D_Set_Colour_Write(true, true, true, true); }},
      {"world moved", [](int32_t) { GR_D3D_Set_Matrix(MATRIX_WORLD, s_moved); },
       [] { GR_D3D_Set_Matrix(MATRIX_WORLD, s_identity); }},
      {"viewport part", [](int32_t) { GR_D3D_Set_Viewport(0, 0, kSize, kSize / 2); },
       [] { GR_D3D_Set_Viewport(0, 0, kSize, kSize); }},
      {"second target", [](int32_t surface) { GR_D3D_Set_Render_Target(1, GR_Texture_Get(GR_Surface_Get_Texture(surface))); },
       [] { GR_D3D_Set_Render_Target(1, nullptr); }},
  };
  for (const Case& c : cases) {
    Clear();
    c.set(other);
    draws = m_Host.context->DrawCount();
    Room_DrawApplicationSurface(noise, 0, 0, kSize, kSize, false, true);
    EXPECT_EQ(m_Host.context->DrawCount(), draws + 1) << c.what;
    c.undo();
  }
  // Drawn at another size: the quad too.
  draws = m_Host.context->DrawCount();
  Room_DrawApplicationSurface(noise, 0, 0, kSize, kSize / 2, false, true);
  EXPECT_EQ(m_Host.context->DrawCount(), draws + 1);
}

TEST_F(SurfaceTest, AnEmptyRoomsFrameOnDemandIsItsClearsAloneAndShowsThePictureUnturned) {
  GR_AppSurface_Reset();
  GR_AppSurface_Set_Create_Size(kSize, kSize);
  CRoom room;
  room.m_width = kSize;
  room.m_height = kSize;
  room.m_colour = 0xFF0000;  // blue
  Room_Draw_Init();
  Room_SetCurrent(&room);
  const float green[4] = {0, 1, 0, 1};
  m_Host.context->ClearRenderTargetView(m_Host.view, green);
  // The full-surface passes of one frame of the room: clears, copies and
  // draws that reached the device (every draw of an empty room covers it).
  struct Passes {
    uint64_t clears, copies, draws;
  };
  auto frame = [&] {
    const Passes before{m_Host.context->ClearCount(), m_Host.context->CopyCount(), m_Host.context->DrawCount()};
    Room_Draw();
    GR_D3D_Finish_Frame(1);
    const Passes passes{m_Host.context->ClearCount() - before.clears, m_Host.context->CopyCount() - before.copies,
                        m_Host.context->DrawCount() - before.draws};
    return passes;
  };
  g_D3DState.presentOnDemand = 1;
  frame();  // the application surface is made
  ASSERT_EQ(GR_D3D_Start_Frame(), 1);
  const Passes onDemand = frame();
  // The room colour on the application surface, whose store the screen
  // target takes; no present is drawn.
  EXPECT_EQ(onDemand.clears, 1u) << "the room colour; the depth's waits for a draw that tests it";
  EXPECT_EQ(onDemand.copies, 0u);
  EXPECT_EQ(onDemand.draws, 0u);
  // The shown frame is the screen target's picture; the host's surface is
  // left as it was.
  gpu::Texture2D* const shown = GR_D3D_Shown_Frame();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, CTexture_D3DObjects(g_Device.pScreenTarget)->texture);
  EXPECT_EQ(Screen(), std::vector<uint32_t>(kSize * kSize, kBlue));
  EXPECT_EQ(PixelAt(m_Host.Pixels().data(), kSize, 50, 50), kGreen);
  // Anything written onto the screen target ends the shown frame.
  GR_D3D_Clear(kRed, 1, 1.0f);
  EXPECT_EQ(GR_D3D_Shown_Frame(), nullptr);

  // Presented onto the host's surface (a screenshot reads it): one draw
  // more, and the surface shows the same picture.
  g_D3DState.presentOnDemand = 0;
  ASSERT_EQ(GR_D3D_Start_Frame(), 1);
  const Passes composed = frame();
  EXPECT_EQ(composed.clears, onDemand.clears);
  EXPECT_EQ(composed.draws, 1u);
  EXPECT_EQ(GR_D3D_Shown_Frame(), nullptr);
  EXPECT_EQ(Bytes(Screen()), m_Host.Pixels());
  Room_SetCurrent(nullptr);
  ASSERT_EQ(GR_D3D_Start_Frame(), 1);
}

TEST_F(SurfaceTest, StoresExchangedForACopyGiveBackThePictureBeforeItIsRead) {
  const int32_t noise = NoiseSurface();
  CTexture* const texture = GR_Texture_Get(GR_Surface_Get_Texture(noise));
  const std::vector<uint32_t> picture = SurfacePixels(noise);
  auto copy = [&] {
    Clear();
    Room_DrawApplicationSurface(noise, 0, 0, kSize, kSize, false, true);
    EXPECT_EQ(g_TextureState.pOwedCopy, texture) << "the surface is owed its picture";
  };
  // Reading the screen costs nothing; reading the surface makes the copy.
  copy();
  EXPECT_EQ(Screen(), picture);
  EXPECT_EQ(g_TextureState.pOwedCopy, texture);
  EXPECT_EQ(SurfacePixels(noise), picture);
  EXPECT_EQ(g_TextureState.pOwedCopy, nullptr);

  // The screen target made again (a turned display): the copy is made first.
  copy();
  GR_D3D_Recreate_Screen_Target();
  EXPECT_EQ(g_TextureState.pOwedCopy, nullptr);
  EXPECT_EQ(SurfacePixels(noise), picture);

  // A surface cleared whole needs no copy; the screen keeps the picture.
  copy();
  ASSERT_EQ(GR_Surface_Set_Target(noise), 1);
  GR_D3D_Clear(kGreen, 1, 1.0f);
  EXPECT_EQ(g_TextureState.pOwedCopy, nullptr);
  ASSERT_EQ(GR_Surface_Reset_Target(), 1);
  EXPECT_EQ(Screen(), picture);
  EXPECT_EQ(SurfacePixels(noise), std::vector<uint32_t>(kSize * kSize, kGreen));

  // Freed while owed: nothing is copied into it, and the screen is untouched.
  const int32_t again = NoiseSurface();
  Clear();
  Room_DrawApplicationSurface(again, 0, 0, kSize, kSize, false, true);
  GR_Surface_Free(again, true);
  EXPECT_EQ(g_TextureState.pOwedCopy, nullptr);
  EXPECT_EQ(Screen(), picture);
}

TEST(TextureUVs, PageEntriesGiveTheirPlaceOnThePage) {
  const int id = GR_Texture_Add_CTexture(CTexture_Create(1024, 512, 1, 0, TEXTURE_FORMAT_RGBA32), 1024, 512);
  TPageEntry entry = {10, 20, 100, 50, 0, 0, 100, 50, 100, 50, static_cast<int16_t>(id)};
  double uvs[4];
  Texture_HandleUVs(GR_TPageEntry_Handle(&entry), uvs);
  EXPECT_EQ(uvs[0], double(10.0f * (1.0f / 1024.0f)));
  EXPECT_EQ(uvs[1], double(20.0f * (1.0f / 512.0f)));
  EXPECT_EQ(uvs[2], double(110.0f * (1.0f / 1024.0f)));
  EXPECT_EQ(uvs[3], double(70.0f * (1.0f / 512.0f)));
  for (const int64_t whole : {int64_t(-1), int64_t(id), int64_t(-7)}) {
    Texture_HandleUVs(whole, uvs);
    EXPECT_EQ(uvs[0], 0.0);
    EXPECT_EQ(uvs[3], 1.0);
  }
  GR_TPageEntry_Forget(&entry);
  GR_Texture_Free(id);
}

TEST(PNGWriting, FoldersAreMadeInTheLocalFolderAndRowsWrittenAsGiven) {
  HostFolders folders;
  folders.Make("/tmp/tess_png_XXXXXX");
  const uint8_t pixels[8] = {255, 0, 0, 255, 0, 0, 255, 128};
  ASSERT_EQ(write_png_file("deep\\er/two.png", pixels, 2, 1), 1);
  const std::string bytes = ReadHostFile(folders.temp + "/local/deep/er/two.png");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
  EXPECT_EQ(image.width, 2u);
  EXPECT_EQ(image.height, 1u);
  image.format = PNG_FORMAT_RGBA;
  uint8_t read[8] = {};
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read, 0, nullptr));
  EXPECT_EQ(std::memcmp(read, pixels, 8), 0);
  // Names leaving the local folder write nothing.
  EXPECT_EQ(write_png_file("../escape.png", pixels, 2, 1), 0);
  EXPECT_FALSE(std::filesystem::exists(folders.temp + "/escape.png"));
  folders.Remove();
}

TEST(SwapRedBlue, ExchangesTheFirstAndThirdByteAndTwiceUndoes) {
  uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  Graphics_SwapRedBlue(block, 2, 1);
  const uint8_t swapped[8] = {3, 2, 1, 4, 7, 6, 5, 8};
  EXPECT_EQ(std::memcmp(block, swapped, 8), 0);
  Graphics_SwapRedBlue(block, 2, 1);
  Graphics_SwapRedBlue(block, 0, 5);
  const uint8_t original[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(block, original, 8), 0);
}

TEST(Transitions, StepsAndDefinitionsKeepTheirBounds) {
  GR_Transition_Free();
  EXPECT_EQ(GR_Transition_Get_Steps(), 80);
  GR_Transition_Set_Steps(-5);
  EXPECT_EQ(GR_Transition_Get_Steps(), 1);
  GR_Transition_Define(0, "a", 100000);
  GR_Transition_Define(1000000, "a", 100000);
  EXPECT_EQ(GR_Transition_Table_Size(), 0);
  GR_Transition_Define(30, "scr", 100002);
  EXPECT_EQ(GR_Transition_Table_Size(), 1030);
  EXPECT_EQ(GR_Transition_Get_Callable(30), 100002);
  EXPECT_EQ(GR_Transition_Get_Callable(29), -1);
  GR_Transition_Define(30, nullptr, 7);
  EXPECT_EQ(GR_Transition_Get_Callable(30), 7);
  EXPECT_EQ(TransFunctionExists(21), 1);
  EXPECT_EQ(TransFunctionExists(30), 0);
  GR_Transition_Free();
}
