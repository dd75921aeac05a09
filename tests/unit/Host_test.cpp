// What a host sees of the runner: the turn between the phone's surface and the
// upright picture (screenshots, the window, the mouse), PNG screenshots, and a
// whole component on the headless device: the window colour at start-up, the
// draws that reach the device, read-back of game rectangles, and drawing again
// after the host has lost its device and connected a new one.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MemoryCheck_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Screenshot.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/Input/Input_Pointer.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Bitmap/TBitmap.h"
#include "Pack_Game.h"
#include "Memory/MemoryManager.h"
#include "Scallenwick/Direct3DBackground.h"
#include "DrawDevice_fixture.h"
#include "port/gpu/Gpu.h"
#include "port/os/OS.h"

namespace {

using draw_fixture::PixelAt;

// A surface of w x h whose every pixel tells its own position.
std::vector<uint8_t> NumberedSurface(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 40);
      p[1] = static_cast<uint8_t>(y * 30);
      p[2] = 0x80;
      p[3] = 0xFF;
    }
  }
  return px;
}

std::filesystem::path TempFolder(const char* name) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / (std::string("tess_host_") + name + "_" + std::to_string(getpid()));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace

// --- The turn between the surface and the upright picture --------------------------------

// The upright picture is the display: pixel (dx, dy) of it is the surface pixel
// that a touch there reports, by the runner's own touch transform.
TEST(HostTurn, UprightPictureFollowsTheTouchTransform) {
  const uint32_t w = 4, h = 6;
  const std::vector<uint8_t> surface = NumberedSurface(w, h);
  for (const int32_t orientation : {1, 2, 4, 8}) {
    std::vector<uint8_t> upright;
    uint32_t ow = 0, oh = 0;
    GR_Screenshot_Turn(surface.data(), w, h, orientation, &upright, &ow, &oh);
    const bool sideways = orientation == 1 || orientation == 2;
    ASSERT_EQ(ow, sideways ? h : w) << orientation;
    ASSERT_EQ(oh, sideways ? w : h) << orientation;
    for (uint32_t sy = 0; sy < h; ++sy) {
      for (uint32_t sx = 0; sx < w; ++sx) {
        // Page points count 480 across the surface's narrow side.
        const float k = float(w) / 480.0f;
        float dx = 0, dy = 0;
        Direct3DBackground_TransformPointFor(float(sx) / k, float(sy) / k, int32_t(w), int32_t(h), orientation, &dx, &dy);
        const uint32_t ux = static_cast<uint32_t>(std::lround(dx)), uy = static_cast<uint32_t>(std::lround(dy));
        ASSERT_LT(ux, ow);
        ASSERT_LT(uy, oh);
        EXPECT_EQ(PixelAt(upright.data(), ow, ux, uy), PixelAt(surface.data(), w, sx, sy))
            << "orientation " << orientation << " surface " << sx << "," << sy;
      }
    }
    // The window's mouse goes back through the same turn: the centre of each
    // upright pixel lies in the surface pixel it shows.
    for (uint32_t uy = 0; uy < oh; ++uy) {
      for (uint32_t ux = 0; ux < ow; ++ux) {
        float su = 0, sv = 0;
        GR_Screenshot_Surface_Point(orientation, (float(ux) + 0.5f) / float(ow), (float(uy) + 0.5f) / float(oh), &su, &sv);
        const uint32_t sx = static_cast<uint32_t>(su * float(w)), sy = static_cast<uint32_t>(sv * float(h));
        EXPECT_EQ(PixelAt(upright.data(), ow, ux, uy), PixelAt(surface.data(), w, sx, sy)) << "orientation " << orientation;
      }
    }
  }
}

TEST(HostScreenshot, PngHoldsTheBytesAsRGBA) {
  const std::filesystem::path folder = TempFolder("png");
  const std::string path = (folder / "shot.png").string();
  std::vector<uint8_t> pixels = NumberedSurface(5, 3);
  pixels[7] = 0x40;  // one pixel not opaque
  ASSERT_TRUE(GR_Screenshot_Write_PNG(path.c_str(), pixels.data(), 5, 3));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
  EXPECT_EQ(image.width, 5u);
  EXPECT_EQ(image.height, 3u);
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr), 0);
  EXPECT_EQ(read, pixels);
  EXPECT_FALSE(GR_Screenshot_Write_PNG((folder / "no" / "such.png").string().c_str(), pixels.data(), 5, 3));
  std::filesystem::remove_all(folder);
}

TEST(HostWindowState, ColourCaptionAndCursorAreKept) {
  GR_Window_Set_Colour(0x123456);
  EXPECT_EQ(GR_Window_Get_Colour(), 0x123456u);
  EXPECT_EQ(g_GRWindow.colour, 0xFF123456u);
  GR_Window_Set_Caption("Level 1");
  EXPECT_STREQ(GR_Window_Get_Caption(), "Level 1");
  GR_Window_Set_Caption("");
  EXPECT_STREQ(GR_Window_Get_Caption(), "");
  GR_Window_Set_Caption(nullptr);
  EXPECT_STREQ(GR_Window_Get_Caption(), "");
  GR_Window_Set_Cursor(-1);
  EXPECT_EQ(g_GRWindow.cursor, -1);
  GR_Window_Set_Min_Width(320);
  EXPECT_EQ(g_GRWindow.minWidth, 320);
  EXPECT_EQ(g_GRWindow.maxWidth, -1);
  // Freed as the runner's teardown frees it: a test after this one in the
  // same process counts the blocks its runner leaves from a clean start.
  GR_Window_Free_Caption();
  EXPECT_EQ(g_GRWindow.caption, nullptr);
}

// --- The window's picture -------------------------------------------------------------------

// DrawToWindow onto a window-like framebuffer (an EGL pbuffer): read back, the
// window holds the upright picture of the surface.
TEST(HostWindowPicture, DrawToWindowShowsTheSurfaceUpright) {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay dpy = getPlatformDisplay != nullptr ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
  EGLint major = 0, minor = 0;
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) GTEST_SKIP() << "no EGL display";
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_RED_SIZE, 8,
                                  EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1) GTEST_SKIP() << "no pbuffer configuration";
  const uint32_t sw = 4, sh = 6;  // the surface, portrait
  const EGLint pbufferAttribs[] = {EGL_WIDTH, EGLint(sh), EGL_HEIGHT, EGLint(sw), EGL_NONE};
  EGLSurface window = eglCreatePbufferSurface(dpy, config, pbufferAttribs);
  eglBindAPI(EGL_OPENGL_ES_API);
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
  EGLContext context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
  ASSERT_NE(window, EGL_NO_SURFACE);
  ASSERT_NE(context, EGL_NO_CONTEXT);
  ASSERT_TRUE(eglMakeCurrent(dpy, window, window, context));
  {
    gpu::Device* device = nullptr;
    gpu::Context* gc = nullptr;
    ASSERT_EQ(gpu::CreateDeviceOnCurrentContext(&device, &gc), gpu::S_OK);
    const std::vector<uint8_t> surface = NumberedSurface(sw, sh);
    const gpu::Texture2DDesc desc = gpu::Texture2DDesc_Make(sw, sh, gpu::BIND_SHADER_RESOURCE | gpu::BIND_RENDER_TARGET);
    const gpu::SubresourceData data = {surface.data(), sw * 4, 0};
    gpu::Texture2D* texture = nullptr;
    ASSERT_EQ(device->CreateTexture2D(desc, &data, &texture), gpu::S_OK);
    const uint64_t draws = gc->DrawCount();
    gc->DrawToWindow(texture, sh, sw, 1);
    EXPECT_EQ(gc->DrawCount(), draws);  // not one of the game's draws
    std::vector<uint8_t> shown(size_t(sw) * sh * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, GLsizei(sh), GLsizei(sw), GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    std::vector<uint8_t> upright;
    uint32_t ow = 0, oh = 0;
    GR_Screenshot_Turn(surface.data(), sw, sh, 1, &upright, &ow, &oh);
    ASSERT_EQ(ow, sh);
    for (uint32_t y = 0; y < oh; ++y) {
      for (uint32_t x = 0; x < ow; ++x) {
        // The window's rows run bottom-up.
        EXPECT_EQ(PixelAt(shown.data(), ow, x, oh - 1 - y), PixelAt(upright.data(), ow, x, y)) << x << "," << y;
      }
    }
    texture->Release();
    gc->Release();
    device->Release();
  }
  eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(dpy, window);
  eglDestroyContext(dpy, context);
}

// --- A whole component on the headless device --------------------------------------------

namespace {

using draw_fixture::g_console;

// The host's 480 x 800 surface, as the headless host makes it.
constexpr uint32_t kSurfaceW = 480, kSurfaceH = 800;

// Draws what a room would: a black screen, two quads of one texture, a fan;
// then presents. Returns the device's draw record of the quads and the fan.
struct FrameDraws {
  uint64_t quadDraws;
  uint32_t quadVertices;
  uint64_t fanDraws;
  gpu::Topology fanTopology;
  uint32_t fanVertices;
};
FrameDraws DrawRoomFrame(gpu::Context* device, CTexture* texture) {
  FrameDraws out{};
  EXPECT_EQ(GR_D3D_Start_Frame(), 1);
  GR_D3D_Clear(0xFF000000u, 7, 1.0f);
  GR_D3D_Flush_Batch();
  uint64_t before = device->DrawCount();
  for (int q = 0; q < 2; ++q) {
    VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, texture, 24, 6));
    const float x0 = 10.0f + 100.0f * float(q), x1 = x0 + 64.0f, y0 = 20.0f, y1 = 84.0f;
    v[0] = {0, 0, 0xFFFFFFFFu, x0, y0, 0};
    v[1] = {1, 0, 0xFFFFFFFFu, x1, y0, 0};
    v[2] = {0, 1, 0xFFFFFFFFu, x0, y1, 0};
    v[3] = {1, 0, 0xFFFFFFFFu, x1, y0, 0};
    v[4] = {1, 1, 0xFFFFFFFFu, x1, y1, 0};
    v[5] = {0, 1, 0xFFFFFFFFu, x0, y1, 0};
  }
  GR_D3D_Flush_Batch();
  out.quadDraws = device->DrawCount() - before;
  out.quadVertices = device->LastDrawVertexCount();
  before = device->DrawCount();
  VertexPC* f = static_cast<VertexPC*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLEFAN, nullptr, 16, 5));
  const float fan[5][2] = {{300, 200}, {400, 200}, {400, 250}, {400, 300}, {300, 300}};
  for (int i = 0; i < 5; ++i) f[i] = {fan[i][0], fan[i][1], 0, 0xFF00FFFFu};
  GR_D3D_Flush_Batch();
  out.fanDraws = device->DrawCount() - before;
  out.fanTopology = device->LastDrawTopology();
  out.fanVertices = device->LastDrawVertexCount();
  EXPECT_EQ(GR_D3D_Finish_Frame(1), 1);
  return out;
}

}  // namespace

TEST(HostComponent, StartUpDrawsReadsBackAndSurvivesANewDevice) {
  if (!gpu::HasDisplay()) GTEST_SKIP() << "no EGL display on this machine";
  const std::filesystem::path installed = TempFolder("game"), local = TempFolder("local");
  {
    const PackGame game = Pack_ParseProject(R"({"name": "host_test", "options": {"window_colour": 65280}})", installed.string());
    const std::vector<uint8_t> bytes = Pack_WriteGame(game);
    std::ofstream(installed / "game.win", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  OS_SetInstalledFolder(installed.string().c_str());
  OS_SetLocalFolder(local.string().c_str());
  console_capture::CaptureConsole();

  draw_fixture::TestHost first;
  ASSERT_TRUE(first.Make(kSurfaceW, kSurfaceH));
  using namespace Scallenwick;
  const MemoryMark beforeStartUp = MemoryManager::Mark();
  Direct3DBackground* background = Direct3DBackground::CreateInstance(1);
  Direct3DContentProvider* provider = nullptr;
  ASSERT_EQ(background->CreateContentProvider(&provider), S_OK);
  ASSERT_EQ(provider->Connect(nullptr, first.device), S_OK);

  // Start-up: the window colour of the options (green) is on the surface.
  ASSERT_EQ(provider->Draw(first.device, first.context, first.view), S_OK);
  ASSERT_TRUE(background->StartedGame()) << g_console;
  EXPECT_NE(g_console.find("Init Graphics\nGR_D3D_Init()\n"), std::string::npos) << g_console;
  EXPECT_EQ(g_console.find("Win32 function failed"), std::string::npos) << g_console;
  EXPECT_EQ(GR_Window_Get_Colour(), 0x00FF00u);
  // The start-up's 1 x 1 white texture is the first of the texture table.
  EXPECT_EQ(g_PixelTexture.id, 0);
  ASSERT_NE(g_PixelTexture.pTexture, nullptr);
  EXPECT_EQ(g_PixelTexture.pTexture->Width(), 1);
  {
    const std::vector<uint8_t> px = first.Pixels();
    for (uint32_t i = 0; i < kSurfaceW * kSurfaceH; i += 997) ASSERT_EQ(PixelAt(px.data(), kSurfaceW, i % 480, i / 480), 0xFF00FF00u);
  }
  // The second Draw turns the display to landscape and makes a new screen
  // target; the frame the start-up opened goes on drawing into it.
  ASSERT_EQ(provider->Draw(first.device, first.context, first.view), S_OK);
  EXPECT_EQ(g_TextureState.renderTargetStack[g_TextureState.renderTargetTop].colour[0], g_Device.pScreenTarget);
  EXPECT_EQ(GR_Window_Get_Width(), 800);
  EXPECT_EQ(GR_Window_Get_Height(), 480);

  // A texture made before the device is lost.
  CTexture* texture = CTexture_Create(2, 2, 1, 0, TEXTURE_FORMAT_RGBA32);
  const uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  CTexture_Upload(texture, 2, 2, texels);

  // Two quads of one texture reach the device as one draw of 12 vertices; a
  // fan of 5 as a list of 9.
  const FrameDraws draws = DrawRoomFrame(first.context, texture);
  EXPECT_EQ(draws.quadDraws, 1u);
  EXPECT_EQ(draws.quadVertices, 12u);
  EXPECT_EQ(draws.fanDraws, 1u);
  EXPECT_EQ(draws.fanTopology, gpu::Topology::TriangleList);
  EXPECT_EQ(draws.fanVertices, 9u);
  const std::vector<uint8_t> picture = first.Pixels();

  // Read-back of game rectangles: clipped to the screen, zeros elsewhere;
  // sizes and positions no texture can have are refused without harm.
  GR_D3D_Start_Frame();
  uint8_t* block = GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, -2, -2, 4, 4);
  ASSERT_NE(block, nullptr);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(block, 4, x, y), (x < 2 || y < 2) ? 0u : 0xFF000000u) << x << "," << y;
  }
  MemoryManager::Free(block);
  const uint32_t blocks = MemoryManager::BlocksInUse();
  struct Rect {
    int x, y, w, h;
  };
  const Rect refused[] = {{0, 0, kMaxReadBackSize + 1, 1}, {0, 0, 1, INT_MAX}, {INT_MIN, INT_MIN, 4, 4}, {INT_MIN, 0, INT_MAX, 1},
                          {0, 0, 0, 5},  {0, 0, -3, 5}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}};
  for (const Rect& r : refused) {
    EXPECT_EQ(GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, r.x, r.y, r.w, r.h), nullptr) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    // The screen read in the picture's pixels refuses them too, or reads what lies on it.
    MemoryManager::Free(GR_Screen_Read_Picture(r.x, r.y, r.w, r.h));
  }
  EXPECT_EQ(GR_Screen_Get_Pixel(-1, float(INT_MAX), float(INT_MAX)), 0u);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  // A rectangle of the screen as a bitmap: the origin is clamped to the view,
  // the size cut to it; the first quad's top-left texel is red.
  TBitmap* bitmap = GR_Screen_Copy_To_Bitmap(-1, -5, -5, 12, 24);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 12);
  EXPECT_EQ(bitmap->GetHeight(), 24);
  uint8_t* row = nullptr;
  bitmap->GetScanLine(21, &row, nullptr);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(PixelAt(row, 12, 11, 0), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(row, 12, 9, 0), 0xFF000000u);
  delete bitmap;
  EXPECT_EQ(GR_Screen_Copy_To_Bitmap(-1, 800, 0, 4, 4), nullptr);
  bitmap = GR_Screen_Copy_To_Bitmap(-1, 0, 0, INT_MAX, INT_MAX);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetWidth(), 800);
  EXPECT_EQ(bitmap->GetHeight(), 480);
  delete bitmap;
  // A request of more bytes than one batch may take is refused; a fan of
  // fewer than 3 vertices draws nothing.
  g_console.clear();
  const uint64_t before = first.context->DrawCount();
  EXPECT_EQ(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, 36, kBatchMaxBytes / 36 + 1), nullptr);
  EXPECT_NE(g_console.find("Too many vertices in one request"), std::string::npos);
  GR_D3D_Alloc_Vertices(PRIM_TRIANGLEFAN, nullptr, 16, 2);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(first.context->DrawCount(), before);
  GR_D3D_Finish_Frame(0);

  // The host loses its device: Disconnect, a new device and surface, a second
  // Connect. The next frame draws the same pixels with the same texture.
  ASSERT_EQ(provider->Disconnect(), S_OK);
  EXPECT_FALSE(GR_D3D_Ready());
  draw_fixture::TestHost second;
  ASSERT_TRUE(second.Make(kSurfaceW, kSurfaceH));
  ASSERT_EQ(provider->Connect(nullptr, second.device), S_OK);
  ASSERT_EQ(provider->Draw(second.device, second.context, second.view), S_OK);
  ASSERT_TRUE(GR_D3D_Ready());
  const FrameDraws again = DrawRoomFrame(second.context, texture);
  EXPECT_EQ(again.quadVertices, 12u);
  EXPECT_TRUE(second.Pixels() == picture) << "the frame after the new device differs";
  CTexture_Free(texture);

  // The game ends when asked; the runner shuts down.
  background->RequestExit();
  for (int i = 0; i < 4 && !background->IsShutDown(); ++i) ASSERT_EQ(provider->Draw(second.device, second.context, second.view), S_OK);
  EXPECT_TRUE(background->IsShutDown());
  EXPECT_EQ(g_PixelTexture.id, -1);
  provider->Disconnect();
  provider->Release();
  background->Close();
  background->Release();
  // The teardown gave back every block the start-up and the game made.
  EXPECT_EQ(memory_check::BlocksLeftSince(beforeStartUp), "");
  second.Free();
  first.Free();
  console_capture::ReleaseConsole();
  std::filesystem::remove_all(installed);
  std::filesystem::remove_all(local);
}
