// A test host (a headless device and an off-screen surface it hands to the
// runner) for the graphics and host tests; built on it, a 100 x 100 screen
// with read-back for the texture, sprite, background and drawing-builtin
// tests; for the last three also a game file of packed sprites and
// backgrounds loaded by the game-file loader.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/VertexFormat.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Graphics_API/ShadersM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Startup/Runner_Load.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Pack_Background.h"
#include "Pack_Game.h"
#include "Pack_Sprite.h"
#include "Pack_Texture.h"
#include "Memory/MemoryManager.h"
#include "Scallenwick/Direct3DBase.h"
#include "port/gpu/Gpu.h"

namespace draw_fixture {

// The host console text of the test (see ConsoleCapture_fixture.h).
inline std::string& g_console = console_capture::ConsoleText();

constexpr uint32_t RGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | (g << 8) | (b << 16) | (a << 24); }
constexpr uint32_t kRed = RGBA(255, 0, 0), kGreen = RGBA(0, 255, 0), kBlue = RGBA(0, 0, 255), kBlack = RGBA(0, 0, 0),
                   kWhite = RGBA(255, 255, 255);
constexpr int kSize = 100;

inline std::vector<uint8_t> Bytes(const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> b(pixels.size() * 4);
  std::memcpy(b.data(), pixels.data(), b.size());
  return b;
}

// A 4 x 3 picture with every pixel different.
inline std::vector<uint32_t> Picture4x3() {
  std::vector<uint32_t> p(12);
  for (int i = 0; i < 12; ++i) p[i] = RGBA(20 * i + 10, 255 - 20 * i, (i % 3) * 100);
  return p;
}

// The R, G, B, A bytes of pixel (x, y) of a w pixels wide block, red in the low byte.
inline uint32_t PixelAt(const uint8_t* rgba, size_t w, size_t x, size_t y) {
  const uint8_t* p = rgba + (y * w + x) * 4;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

class TestRenderer : public Direct3DBase {
 public:
  void DeviceChanged() override { ++g_D3DState.generation; }
  void Render() override {}
};

// A host: its own headless device and an off-screen surface, with its
// render-target view, that it hands to the runner.
struct TestHost {
  gpu::Device* device = nullptr;
  gpu::Context* context = nullptr;
  gpu::Texture2D* surface = nullptr;
  gpu::RenderTargetView* view = nullptr;

  bool Make(uint32_t w, uint32_t h) {
    if (gpu::Failed(gpu::CreateDevice(&device, &context))) return false;
    const gpu::Texture2DDesc d = gpu::Texture2DDesc_Make(w, h, gpu::BIND_RENDER_TARGET | gpu::BIND_SHADER_RESOURCE);
    return !gpu::Failed(device->CreateTexture2D(d, nullptr, &surface)) && !gpu::Failed(device->CreateRenderTargetView(surface, nullptr, &view));
  }
  // The whole surface as R, G, B, A bytes, rows top to bottom.
  std::vector<uint8_t> Pixels() const {
    const gpu::Texture2DDesc& d = surface->GetDesc();
    std::vector<uint8_t> out(size_t(d.width) * d.height * 4);
    EXPECT_TRUE(gpu::ReadPixelsRGBA(device, context, surface, 0, 0, d.width, d.height, out.data()));
    return out;
  }
  void Free() {
    if (view) view->Release();
    if (surface) surface->Release();
    if (context) context->Release();
    if (device) device->Release();
    *this = TestHost();
  }
};

// What the runner core's renderer does at the start of each host frame.
inline void HandOver(Direct3DBase& renderer, const TestHost& host) {
  renderer.UpdateDevice(host.device, host.context, host.view);
  g_D3DState.device = renderer.GetDevice();
  g_D3DState.context = renderer.GetContext();
  g_D3DState.hostView = renderer.GetRenderTargetView();
  g_D3DState.hostWidth = static_cast<int32_t>(renderer.GetCurrentSize().Width);
  g_D3DState.hostHeight = static_cast<int32_t>(renderer.GetCurrentSize().Height);
  Display_SetSizeFromHost(g_D3DState.hostWidth, g_D3DState.hostHeight);
}

// Ends the engine at the end of a test: batches, shaders, vertex formats and
// textures go, the device is released and the renderer lets go of the host's.
inline void ShutDownEngine(Direct3DBase& renderer) {
  GR_D3D_Reset_Batch();
  GR_Shader_Free_All();
  VertexFormat_Free_All();
  GR_D3D_End();
  GR_D3D_Release_Device();
  while (CTexture_First() != nullptr) CTexture_Free(CTexture_First());
  g_TextureState.renderTargetTop = 0;
  std::memset(g_TextureState.renderTargetStack, 0, sizeof(g_TextureState.renderTargetStack));
  renderer.UpdateDevice(nullptr, nullptr, nullptr);
}

// The device alone: a kSize x kSize screen handed over as a host does,
// started and in a frame, with read-back of the screen.
class ScreenDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gpu::HasDisplay()) GTEST_SKIP() << "no EGL display on this machine";
    console_capture::CaptureConsole();
    gpu::SetMessageSink([](const char* text) { g_console += text; });
    g_RenderSettings.mode3D = 0;
    g_View.drawingDepth = 0.0f;
    g_Device.displayOrientation = 4;
    g_Device.allowedOrientations = 15;
    g_Device.orientationHold = 0;
    g_DrawState.cornerIDEnabled = 0;
    Prepare();
    ASSERT_TRUE(m_Host.Make(kSize, kSize)) << g_console;
    HandOver(m_Renderer, m_Host);
    g_D3DState.ready = 0;
    ASSERT_EQ(GR_D3D_Init(nullptr, kSize, kSize, 0), 1) << g_console;
    ASSERT_EQ(GR_D3D_Start_Frame(), 1);
    GR_D3D_Set_Interpolation_All(false);
    GR_View_Set_2D(0, 0, kSize, kSize, 0);
    GR_D3D_Clear(kBlack, 7, 1.0f);
  }
  void TearDown() override {
    if (m_Host.device == nullptr) return;
    GR_D3D_Finish_Frame(0);
    FreeResources();
    GR_Texture_Free_All();
    ShutDownEngine(m_Renderer);
    m_Host.Free();
    GameFile_Free();
    Restore();
    gpu::SetMessageSink(nullptr);
    console_capture::ReleaseConsole();
  }
  // The test kind's own globals set before the device starts and put back
  // at the end, and its resources freed while the device still stands.
  virtual void Prepare() {}
  virtual void FreeResources() {}
  virtual void Restore() {}

  std::vector<uint32_t> Screen() {
    GR_D3D_Flush_Batch();
    uint8_t* block = GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, 0, 0, kSize, kSize);
    std::vector<uint32_t> out(kSize * kSize);
    if (block != nullptr) std::memcpy(out.data(), block, out.size() * 4);
    MemoryManager::Free(block);
    return out;
  }
  // The w x h pixels of the screen at (x, y).
  static std::vector<uint32_t> Region(const std::vector<uint32_t>& screen, int x, int y, int w, int h) {
    std::vector<uint32_t> out;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) out.push_back(screen[(y + r) * kSize + x + c]);
    return out;
  }
  void Clear() { GR_D3D_Clear(kBlack, 7, 1.0f); }

  TestHost m_Host;
  TestRenderer m_Renderer;
};

// The screen device with sprites and backgrounds.
class DrawDeviceTest : public ScreenDeviceTest {
 protected:
  void Prepare() override { GR_DrawState_Reset(); }
  void FreeResources() override {
    Sprite_Free();
    Background_Free();
  }
  void Restore() override { GR_DrawState_Reset(); }

  // Writes FORM { SPRT, BGND, TPAG, TXTR, STRG }, loads it and makes the
  // textures of the in-memory resources; the loader's result.
  int PackAndLoad(const std::vector<PackSprite>& sprites, const std::vector<PackBackground>& backgrounds,
                  PackTextures& textures) {
    PackImage image;
    image.Raw("FORM", 4);
    image.U32(0);
    PackChunk_SPRTSprites(image, sprites, textures);
    PackChunk_BGNDBackgrounds(image, backgrounds, textures);
    textures.WriteTPAG(image);
    textures.WriteTXTR(image);
    PackChunk_STRG(image, PackGame{});
    image.PatchU32(4, image.Pos() - 8);
    auto* file = static_cast<uint8_t*>(MemoryManager::Alloc(image.Pos(), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(file, image.bytes.data(), image.bytes.size());
    GameFile_SetImage(file, image.Pos());
    const int result = Chunk_Dispatch(g_GameFile.pImage, g_GameFile.imageSize);
    Sprite_InitTextures();
    Background_InitTextures();
    return result;
  }

  // A sprite of the given frames (all w x h) as the packer makes it.
  static PackSprite Sprite(PackTextures& textures, const std::string& name, int w, int h,
                           const std::vector<std::vector<uint32_t>>& frames, int xOrigin = 0, int yOrigin = 0) {
    PackSprite s;
    s.name = name;
    s.width = w;
    s.height = h;
    s.xOrigin = xOrigin;
    s.yOrigin = yOrigin;
    for (const auto& f : frames) s.frames.push_back(textures.AddPixels(w, h, Bytes(f), name));
    PackSprite_Compute(s, textures);
    return s;
  }
};

}  // namespace draw_fixture
