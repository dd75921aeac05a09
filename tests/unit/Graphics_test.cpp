// The graphics engine's drawing core on the headless device: start-up, frames,
// clears, the batcher and its ring, the render-state cache and the state
// objects, the built-in and game shaders, custom vertex formats, 3D mode and
// the world stack, the 2-D view set-up, read-back, presenting and device loss.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/VertexFormat.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Graphics_API/D3DStatesM.h"
#include "Files/Graphics_API/ShadersM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Memory/MemoryManager.h"
#include "Scallenwick/Direct3DBase.h"
#include "DrawDevice_fixture.h"
#include "Values_fixture.h"
#include "port/gpu/Gpu.h"

namespace {

using draw_fixture::g_console;
using draw_fixture::PixelAt;
using draw_fixture::TestHost;
using draw_fixture::TestRenderer;
using values_fixture::Real;

// Appends each GPU message to g_console, the string the tests search and print with a failed
// assertion, so GPU trouble shows beside the engine's own output. The newline keeps one message
// from running into the next.
void CaptureGpu(const char* text) {
  g_console += text;
  g_console += "\n";
}

// Side of both the screen target and the host surface. With the unscaled view most tests draw
// through, one room unit covers one pixel, so a rectangle from 0 to 8 fills pixels 0 to 7 and the
// last valid coordinate is 31.
constexpr int kSize = 32;

// Gives each test a freshly initialised engine on its own headless device. The engine keeps its
// state in globals that outlast a test, so SetUp resets those that a test may leave changed, above
// all one that stops halfway at a failed ASSERT. An ASSERT inside a helper such as Rect leaves
// only that helper; the test body goes on.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run, but GoogleTest still calls
    // TearDown. That is why TearDown repeats this check before it touches an engine that was not
    // started.
    if (!gpu::HasDisplay()) GTEST_SKIP() << "no EGL display on this machine";
    console_capture::CaptureConsole();
    gpu::SetMessageSink(CaptureGpu);
    g_RenderSettings.mode3D = 0;
    g_View.drawingDepth = 0.0f;
    // WorldStackHolds51Matrices counts its pushes from an empty stack, so a matrix left by an
    // earlier test would make its last push fail.
    g_View.worldStackTop = -1;
    g_Device.drawingAreaWidth = g_Device.drawingAreaHeight = 0;
    g_Device.displayOrientation = 4;
    g_Device.allowedOrientations = 15;
    g_Device.orientationHold = 0;
    g_View.projectionVerticalSign = 1.0f;
    // Clears the device state values and lights before initialisation, so that nothing an earlier
    // test set, such as an enabled light, shows in the buffers and state objects checked here.
    std::memset(&g_D3DStates.values, 0, sizeof(g_D3DStates.values));
    std::memset(&g_D3DStates.lights, 0, sizeof(g_D3DStates.lights));
    // The order matters: the host device has to exist before HandOver passes it to the engine, and
    // the engine needs that device before GR_D3D_Init can make its screen target.
    ASSERT_TRUE(host.Make(kSize, kSize)) << g_console;
    HandOver();
    // Cleared after the hand-over, so the GR_D3D_Ready check below can succeed only if GR_D3D_Init
    // itself set the flag.
    g_D3DState.ready = 0;
    ASSERT_EQ(GR_D3D_Init(nullptr, kSize, kSize, 0), 1) << g_console;
    ASSERT_TRUE(GR_D3D_Ready());
  }
  // Shuts the engine down while the host device still exists, then frees the host. The message
  // sink goes last, so whatever either step reports is still captured.
  void TearDown() override {
    if (!gpu::HasDisplay()) return;
    draw_fixture::ShutDownEngine(renderer);
    host.Free();
    console_capture::ReleaseConsole();
    gpu::SetMessageSink(nullptr);
  }
  // What the runner core's renderer does at the start of each host frame.
  void HandOver() { draw_fixture::HandOver(renderer, host); }
  // The whole screen target, pixel by pixel (R, G, B, A bytes).
  std::vector<uint8_t> Screen() {
    // The returned block belongs to the caller, so it is copied into a vector and freed here.
    // Tests that queue geometry call GR_D3D_Flush_Batch before reading, since vertices still
    // waiting in the batch are not on the target yet.
    uint8_t* block = GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, 0, 0, kSize, kSize);
    std::vector<uint8_t> out(block, block + kSize * kSize * 4);
    MemoryManager::Free(block);
    return out;
  }
  // Reads the whole target for one pixel, so tests that check many pixels take one Screen() copy
  // instead. The temporary vector lives until the end of the return expression, which keeps data()
  // valid for PixelAt.
  uint32_t ScreenPixel(int x, int y) { return PixelAt(Screen().data(), kSize, x, y); }
  // Reads what was presented to the host, as opposed to Screen(), which reads the engine's own
  // target before any turning for the display orientation.
  std::vector<uint8_t> HostSurface() { return host.Pixels(); }
  // A rectangle of room coordinates in two triangles of 16-byte vertices.
  void Rect(float x0, float y0, float x1, float y1, uint32_t colour) {
    // Asks the batcher for room for six vertices and writes them in place; they are drawn at a
    // later flush. The two triangles share the diagonal from top right to bottom left.
    VertexPC* v = static_cast<VertexPC*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, 16, 6));
    ASSERT_NE(v, nullptr);
    // The depth is stored in the vertices, so rectangles drawn after different GR_3D_SetDepth
    // calls can still share one batch.
    const float z = g_View.drawingDepth;
    v[0] = {x0, y0, z, colour};
    v[1] = {x1, y0, z, colour};
    v[2] = {x0, y1, z, colour};
    v[3] = {x1, y0, z, colour};
    v[4] = {x1, y1, z, colour};
    v[5] = {x0, y1, z, colour};
  }
  // The same as one quad, requested as sprites request theirs.
  void Quad(float x0, float y0, float x1, float y1, uint32_t colour) {
    // One quad takes four vertices, which is what g_Batch.count rises by. The corners run
    // clockwise from the top left, and z is fixed at 0 here, so the current drawing depth has no
    // effect on this shape.
    VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Quads(nullptr, 24, 1));
    ASSERT_NE(v, nullptr);
    v[0] = {0, 0, colour, x0, y0, 0};
    v[1] = {0, 0, colour, x1, y0, 0};
    v[2] = {0, 0, colour, x1, y1, 0};
    v[3] = {0, 0, colour, x0, y1, 0};
  }

  TestHost host;
  TestRenderer renderer;
};

// Colours are words with alpha in the top byte and red in the lowest. On a little-endian machine
// 0xFF0000FF lies in memory as FF 00 00 FF, which is the R, G, B, A byte order that Screen()
// returns.
const uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kBlack = 0xFF000000;

}  // namespace

// --- Start-up, frames, clearing, read-back -----------------------------------------

TEST_F(GraphicsTest, InitMakesScreenTargetOfTheDisplaySizeAndReportsDisplayFacts) {
  ASSERT_NE(g_Device.pScreenTarget, nullptr);
  EXPECT_EQ(g_Device.pScreenTarget->Width(), kSize);
  EXPECT_EQ(g_Device.pScreenTarget->Height(), kSize);
  EXPECT_EQ(GR_D3D_Get_Display_Frequency(), 60);
  EXPECT_EQ(GR_D3D_Get_Colour_Depth(), 32);
  int w, h;
  GR_D3D_Get_Window_Size(&w, &h);
  EXPECT_EQ(w, kSize);
  EXPECT_EQ(h, kSize);
  // SetUp has already run GR_D3D_Init, so this looks back over everything that start-up wrote to
  // the console.
  EXPECT_EQ(g_console.find("Win32 function failed"), std::string::npos) << g_console;
}

TEST_F(GraphicsTest, FullAndPartialClearsGiveTheSameColour) {
  ASSERT_EQ(GR_D3D_Start_Frame(), 1);
  GR_D3D_Clear(0xFF0000FF, 7, 1.0f);  // full viewport: the direct clear
  auto px = Screen();
  for (int i = 0; i < kSize * kSize; ++i) ASSERT_EQ(PixelAt(px.data(), kSize, i % kSize, i / kSize), kRed);
  // Half of 32 is 16, so the viewport covers pixels 0 to 15 both ways. Below, (15, 15) is the last
  // pixel inside, while (16, 15) and (15, 16) are the first ones outside on each axis and must
  // keep the red of the full clear.
  GR_D3D_Set_Viewport(0, 0, kSize / 2, kSize / 2);
  GR_D3D_Clear(0xFFFF0000, 1, 1.0f);  // a quarter: drawn
  px = Screen();
  EXPECT_EQ(PixelAt(px.data(), kSize, 0, 0), kBlue);
  EXPECT_EQ(PixelAt(px.data(), kSize, 15, 15), kBlue);
  EXPECT_EQ(PixelAt(px.data(), kSize, 16, 15), kRed);
  EXPECT_EQ(PixelAt(px.data(), kSize, 15, 16), kRed);
  EXPECT_EQ(PixelAt(px.data(), kSize, 31, 31), kRed);
  // The states the drawn clear needed are gone again.
  EXPECT_EQ(g_D3DStates.values.blendEnable, 1);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, AViewportAtTheEndOfTheIntegerRangeClearsNothingOnScreen) {
  ASSERT_EQ(GR_D3D_Start_Frame(), 1);
  GR_D3D_Clear(0xFF0000FF, 7, 1.0f);
  // The right edge would be 2147483642 + 100, which does not fit 32 bits. A wrapped sum would give
  // a negative edge and could make the area appear to reach the screen, so the last visible pixel
  // is checked for the old colour.
  GR_D3D_Set_Viewport(INT32_MAX - 5, INT32_MAX - 5, 100, 100);
  GR_D3D_Clear(0xFFFF0000, 1, 1.0f);
  const auto px = Screen();
  EXPECT_EQ(PixelAt(px.data(), kSize, kSize - 1, kSize - 1), kRed);
  GR_D3D_Set_Viewport(0, 0, kSize, kSize);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, ReadBackClipsToTheTexture) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF00FF00, 7, 1.0f);
  // The rectangle starts two pixels left of and above the target, so block position (2, 2) holds
  // target pixel (0, 0). The block keeps the requested size, 4 x 4 x 4 = 64 bytes, and its part
  // outside the target is filled with zeros.
  uint8_t* block = GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, -2, -2, 4, 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(MemoryManager::GetSize(block), 64u);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(block, 4, x, y), (x >= 2 && y >= 2) ? kGreen : 0u) << x << "," << y;
  }
  MemoryManager::Free(block);
  // Both rectangles miss the target entirely: one starts at column 32, just past the last, and the
  // other covers columns -4 to -1. With nothing to read the result is null and there is no block
  // to free.
  EXPECT_EQ(GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, kSize, 0, 4, 4), nullptr);
  EXPECT_EQ(GR_D3D_Read_Texture_Pixels(g_Device.pScreenTarget, -4, 0, 4, 4), nullptr);
  EXPECT_EQ(GR_Screen_Get_Pixel(-1, 5, 5), kGreen);
  // Reading a pixel must not leave a memory block behind. The count of blocks is taken after the
  // first read, so anything that read might set up once is not mistaken for a leak.
  const uint32_t blocks = MemoryManager::BlocksInUse();
  for (int i = 0; i < 20; ++i) GR_Screen_Get_Pixel(-1, 1, 1);
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, MatrixSetBeforeReadyIsDropped) {
  float before[16], m[16] = {};
  GR_D3D_Get_Matrix(MATRIX_WORLD, before);
  // With the flag down the setter must ignore the matrix. The flag goes back up before the second
  // read, so the two reads are made under the same conditions. The 7 in the first element makes a
  // matrix that got through easy to tell from the old one.
  g_D3DState.ready = 0;
  m[0] = 7.0f;
  GR_D3D_Set_Matrix(MATRIX_WORLD, m);
  g_D3DState.ready = 1;
  float after[16];
  GR_D3D_Get_Matrix(MATRIX_WORLD, after);
  EXPECT_EQ(std::memcmp(before, after, 64), 0);
}

// --- The 2-D view and the batcher -------------------------------------------------------

TEST_F(GraphicsTest, RoomTopLeftLandsAtTheTargetsTopLeft) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  Rect(0, 0, 8, 4, kRed);  // room x 0..8, y 0..4
  GR_D3D_Flush_Batch();
  EXPECT_EQ(ScreenPixel(0, 0), kRed);
  EXPECT_EQ(ScreenPixel(7, 3), kRed);
  EXPECT_EQ(ScreenPixel(8, 0), kBlack);
  EXPECT_EQ(ScreenPixel(0, 4), kBlack);
  // A view of the room's right half moves the picture left.
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  // The view now starts at room x 16, so a point lands at its room x minus 16: the rectangle from
  // 16 to 20 fills pixels 0 to 3, and pixel 4 stays black.
  GR_View_Set_2D(16, 0, kSize, kSize, 0);
  Rect(16, 0, 20, 4, kGreen);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(ScreenPixel(0, 0), kGreen);
  EXPECT_EQ(ScreenPixel(4, 0), kBlack);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, RequestsMergeUntilStateOrKindChanges) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  // Taken after the clear, and compared as a difference later, so only the draws made from here on
  // count.
  const uint32_t draws = g_Batch.drawCount;
  Rect(0, 0, 4, 4, kRed);
  Rect(4, 0, 8, 4, kRed);
  // Two rectangles of six vertices with the same kind, format, texture and states, so they wait as
  // one batch of 12.
  EXPECT_EQ(g_Batch.count, 12);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(g_Batch.drawCount - draws, 1u);
  // Additive blending set between two rectangles: the first is drawn with
  // the old mode, the second with the new one; as triangle lists and as
  // quads (the sprites' requests).
  for (const bool quads : {false, true}) {
    const uint32_t before = g_Batch.drawCount;
    const auto shape = [&](float x0, float y0, float x1, float y1, uint32_t colour) {
      if (quads) Quad(x0, y0, x1, y1, colour);
      else Rect(x0, y0, x1, y1, colour);
    };
    GR_D3D_Clear(0xFF000000, 7, 1.0f);
    // The colour is opaque, so normal blending replaces what is there and drawing it twice still
    // leaves red at 0x80. With additive blending the two draws sum to 0x100, which is held at
    // 0xFF. One unit of tolerance covers rounding.
    shape(0, 0, 8, 8, 0xFF000080);
    shape(0, 0, 8, 8, 0xFF000080);  // normal blending: still half red
    GR_D3D_Set_Blend_Mode(1);
    shape(8, 0, 16, 8, 0xFF000080);
    shape(8, 0, 16, 8, 0xFF000080);  // additive: full red
    GR_D3D_Flush_Batch();
    // The third shape finds the blend mode changed and submits the first two, and the flush
    // submits the rest. That makes two draws, and the full clear above adds none.
    EXPECT_EQ(g_Batch.drawCount - before, 2u) << quads;
    EXPECT_NEAR(static_cast<int>(ScreenPixel(2, 2) & 0xFF), 0x80, 1) << quads;
    EXPECT_NEAR(static_cast<int>(ScreenPixel(10, 2) & 0xFF), 0xFF, 1) << quads;
    GR_D3D_Set_Blend_Mode(0);
  }
  // Quads of another texture start a batch of their own.
  CTexture* texture = CTexture_Create(2, 2, 1, 0, TEXTURE_FORMAT_RGBA32);
  Quad(0, 0, 4, 4, kRed);
  // The texture differs from that of the waiting quad, so the waiting quad is submitted and the
  // count starts again at 4. Going back to no texture below does the same.
  ASSERT_NE(GR_D3D_Alloc_Quads(texture, 24, 1), nullptr);
  EXPECT_EQ(g_Batch.texture, texture);
  EXPECT_EQ(g_Batch.count, 4);
  ASSERT_NE(GR_D3D_Alloc_Quads(nullptr, 24, 1), nullptr);
  EXPECT_EQ(g_Batch.texture, nullptr);
  EXPECT_EQ(g_Batch.count, 4);
  // Drops the last quad, whose vertices were reserved but not written, so that finishing the frame
  // does not draw it.
  GR_D3D_Reset_Batch();
  CTexture_Free(texture);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, StripsAndFansNeverMergeAndFansBecomeLists) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  const uint32_t draws = g_Batch.drawCount;
  // A fan of 5 vertices: a square split about its top-left corner.
  VertexPC* v = static_cast<VertexPC*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLEFAN, nullptr, 16, 5));
  v[0] = {0, 0, 0, kBlue};
  v[1] = {16, 0, 0, kBlue};
  v[2] = {16, 8, 0, kBlue};
  v[3] = {16, 16, 0, kBlue};
  v[4] = {0, 16, 0, kBlue};
  // Reserving vertices does not move the ring, only submitting them does. The difference across
  // the flush is therefore the size of what was drawn: five fan vertices make three triangles, so
  // 9 list vertices of 16 bytes, 144 bytes.
  const uint32_t offset = g_VertexRing.offset;
  GR_D3D_Flush_Batch();
  EXPECT_EQ(g_VertexRing.offset - offset, 9u * 16u);  // drawn as a list of 9
  // These two pixels lie in different triangles of the fan, (1, 14) in the last and (14, 1) in the
  // first, so both ends of the conversion to a list are checked.
  EXPECT_EQ(ScreenPixel(1, 14), kBlue);
  EXPECT_EQ(ScreenPixel(14, 1), kBlue);
  EXPECT_EQ(ScreenPixel(17, 1), kBlack);
  for (int i = 0; i < 2; ++i) {
    v = static_cast<VertexPC*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLESTRIP, nullptr, 16, 4));
    v[0] = {20, 0, 0, kRed};
    v[1] = {24, 0, 0, kRed};
    v[2] = {20, 4, 0, kRed};
    v[3] = {24, 4, 0, kRed};
  }
  GR_D3D_Flush_Batch();
  // One draw for the fan and one for each strip. Joining two strips would add triangles between
  // them, so even equal neighbours are submitted apart.
  EXPECT_EQ(g_Batch.drawCount - draws, 3u);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, BatchesMergePastTheRequestLimitUpToTheSplitBound) {
  GR_D3D_Start_Frame();
  // 0x4000 vertices is what one request should ask for; merging goes past it.
  EXPECT_EQ(GR_D3D_Get_Max_Batch_Vertices(), 0x4000);
  const uint32_t draws = g_Batch.drawCount;
  // 0x3FFF + 2 is 0x4001, one past the limit for a single request, yet the two requests still
  // merge and nothing is submitted.
  GR_D3D_Alloc_Vertices(PRIM_POINTLIST, nullptr, 16, 0x3FFF);
  EXPECT_NE(GR_D3D_Alloc_Vertices(PRIM_POINTLIST, nullptr, 16, 2), nullptr);
  EXPECT_EQ(g_Batch.count, 0x4001);
  EXPECT_EQ(g_Batch.drawCount, draws);
  // The split bound: a request that reaches it exactly is merged; one that
  // would pass it submits the pending batch first.
  constexpr int kAtBound = static_cast<int>(kBatchSplitBytes / 16);
  EXPECT_NE(GR_D3D_Alloc_Vertices(PRIM_POINTLIST, nullptr, 16, kAtBound - 0x4001), nullptr);
  EXPECT_EQ(g_Batch.count, kAtBound);
  EXPECT_EQ(g_Batch.drawCount, draws);
  // Gives back one vertex, leaving one less than the bound. The request for two would then end one
  // past it, so the waiting batch is submitted and the new one starts with a count of 2.
  GR_D3D_Unalloc_Vertices(1);
  EXPECT_NE(GR_D3D_Alloc_Vertices(PRIM_POINTLIST, nullptr, 16, 2), nullptr);
  EXPECT_EQ(g_Batch.drawCount - draws, 1u);
  EXPECT_EQ(g_Batch.count, 2);
  // Merging never grows the staging area or buffer 0.
  EXPECT_EQ(GR_D3D_Get_Batch_Staging_Bytes(), kBatchStagingBytes);
  EXPECT_EQ(g_VertexRing.capacity[0], kVertexRingBaseBytes[0]);
  // The points were reserved but not written, so they are dropped instead of drawn. Dropping them
  // does not add to drawCount, which is why the quads below still start from one draw.
  GR_D3D_Reset_Batch();
  // Quads split at the shared indices' reach, 0x10000 vertices.
  for (int i = 0; i < 4; ++i) ASSERT_NE(GR_D3D_Alloc_Quads(nullptr, 24, 0x1000), nullptr);
  EXPECT_EQ(g_Batch.count, 0x10000);
  EXPECT_EQ(g_Batch.drawCount - draws, 1u);
  GR_D3D_Alloc_Quads(nullptr, 24, 1);
  EXPECT_EQ(g_Batch.count, 4);
  EXPECT_EQ(g_Batch.drawCount - draws, 2u);
  GR_D3D_Reset_Batch();
  // A single request beyond the byte limit is refused, as is a quad request
  // beyond the indices' reach; a fan counts as the list it is drawn as.
  struct Case {
    int kind;
    int32_t size;
    int count;
    bool refused;
  };
  // The rows come in pairs, the largest accepted count and the first refused one. A fan of n
  // vertices is drawn as (n - 2) * 3 list vertices; solving that for the byte limit gives the
  // (limit / 16 + 6) / 3 used for its count.
  const Case cases[] = {
      {PRIM_TRIANGLELIST, 36, static_cast<int>(kBatchMaxBytes / 36), false},
      {PRIM_TRIANGLELIST, 36, static_cast<int>(kBatchMaxBytes / 36) + 1, true},
      {PRIM_TRIANGLEFAN, 16, static_cast<int>((kBatchMaxBytes / 16 + 6) / 3), false},  // 0x3FFFFF list vertices
      {PRIM_TRIANGLEFAN, 16, static_cast<int>((kBatchMaxBytes / 16 + 6) / 3) + 1, true},
      {PRIM_QUADLIST, 24, kMaxQuadBatchVertices, false},
      {PRIM_QUADLIST, 24, kMaxQuadBatchVertices + 4, true},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so a message from an earlier refused request cannot be taken for one
    // from this row.
    g_console.clear();
    // The quad call counts quads while the other counts vertices, hence the division by 4.
    void* room = c.kind == PRIM_QUADLIST ? GR_D3D_Alloc_Quads(nullptr, c.size, c.count / 4) : GR_D3D_Alloc_Vertices(c.kind, nullptr, c.size, c.count);
    EXPECT_EQ(room == nullptr, c.refused) << c.kind << " x " << c.count;
    EXPECT_EQ(g_console.find("Too many vertices in one request") != std::string::npos, c.refused) << g_console;
    // The batch was reset before each row, so a refused request must leave no batch open, which
    // shows as kind -1. An accepted one leaves its own kind and is reset without being drawn,
    // because its vertices were not written.
    EXPECT_EQ(g_Batch.kind, c.refused ? -1 : c.kind);
    GR_D3D_Reset_Batch();
  }
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, LongRunsOfQuadsSplitIntoBatchesAndEveryQuadIsDrawn) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  GR_D3D_Flush_Batch();
  // 40,000 quads requested one at a time, as sprites are: 3,840,000 bytes,
  // more than the staging area and buffer 0 hold, in batches of 16,384.
  for (int pass = 0; pass < 2; ++pass) {
    const uint64_t before = host.context->DrawCount();
    // The only red quad is in the first batch and the only green one in the last, so a batch lost
    // or cut at either end shows in the pixels.
    Quad(0, 0, 4, 4, kRed);
    for (int i = 1; i < 39999; ++i) Quad(20, 20, 24, 24, kBlue);
    Quad(8, 0, 12, 4, kGreen);
    GR_D3D_Flush_Batch();
    // A batch holds 0x10000 / 4 = 16,384 quads. 40,000 quads are two full batches and 7,232 quads
    // over, so three draws, the last with 7,232 * 6 = 43,392 indices.
    EXPECT_EQ(host.context->DrawCount() - before, 3u);
    EXPECT_EQ(host.context->LastDrawVertexCount(), (40000u - 2u * 16384u) * 6u);  // indices of the last batch
    EXPECT_EQ(GR_D3D_Get_Batch_Staging_Bytes(), kBatchStagingBytes);
    EXPECT_EQ(g_VertexRing.capacity[0], kVertexRingBaseBytes[0]);
    const std::vector<uint8_t> screen = Screen();
    EXPECT_EQ(PixelAt(screen.data(), kSize, 0, 0), kRed);
    EXPECT_EQ(PixelAt(screen.data(), kSize, 3, 3), kRed);
    EXPECT_EQ(PixelAt(screen.data(), kSize, 4, 0), kBlack);
    EXPECT_EQ(PixelAt(screen.data(), kSize, 8, 0), kGreen);
    EXPECT_EQ(PixelAt(screen.data(), kSize, 11, 3), kGreen);
    EXPECT_EQ(PixelAt(screen.data(), kSize, 23, 23), kBlue);
  }
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, OneRequestOutgrowingStagingAndBufferZeroIsDrawnWhole) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_D3D_Get_Batch_Staging_Bytes(), kBatchStagingBytes);
  ASSERT_EQ(g_VertexRing.capacity[0], kVertexRingBaseBytes[0]);
  // One list of 120,000 vertices: 1,920,000 bytes, more than the staging area
  // and buffer 0 (1,769,472) hold.
  constexpr int kVertices = 120000;
  for (int pass = 0; pass < 2; ++pass) {
    const uint64_t before = host.context->DrawCount();
    VertexPC* v = static_cast<VertexPC*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, 16, kVertices));
    ASSERT_NE(v, nullptr);
    // Writes six vertices into the reserved room, counted from its start. The pointer is used only
    // until the flush below; the next pass asks for new room.
    const auto rect = [&](int at, float x0, float y0, float x1, float y1, uint32_t colour) {
      const VertexPC corners[6] = {{x0, y0, 0, colour}, {x1, y0, 0, colour}, {x0, y1, 0, colour},
                                   {x1, y0, 0, colour}, {x1, y1, 0, colour}, {x0, y1, 0, colour}};
      std::memcpy(v + at, corners, sizeof corners);
    };
    // Red at the very start and green at the very end of the request, with blue between them, show
    // whether the whole list survived the move to larger storage.
    rect(0, 0, 0, 4, 4, kRed);
    for (int i = 6; i < kVertices - 6; i += 6) rect(i, 20, 20, 24, 24, kBlue);
    rect(kVertices - 6, 8, 0, 12, 4, kGreen);
    GR_D3D_Flush_Batch();
    EXPECT_EQ(host.context->DrawCount() - before, 1u);
    EXPECT_EQ(host.context->LastDrawVertexCount(), 120000u);
    // Each doubled as often as needed, and only once: the second pass finds
    // no room behind the first and starts buffer 0 again.
    EXPECT_EQ(GR_D3D_Get_Batch_Staging_Bytes(), kBatchStagingBytes * 2);
    EXPECT_EQ(g_VertexRing.capacity[0], kVertexRingBaseBytes[0] * 2);
    // The doubled buffer holds 3,538,944 bytes. Two passes would need 3,840,000, so the second
    // cannot follow the first and is written from offset 0 again; both passes end at offset
    // 1,920,000.
    EXPECT_EQ(g_VertexRing.current, 0);
    EXPECT_EQ(g_VertexRing.offset, 1920000u);
    const std::vector<uint8_t> screen = Screen();
    EXPECT_EQ(PixelAt(screen.data(), kSize, 0, 0), kRed);
    EXPECT_EQ(PixelAt(screen.data(), kSize, 3, 3), kRed);
    EXPECT_EQ(PixelAt(screen.data(), kSize, 4, 0), kBlack);
    EXPECT_EQ(PixelAt(screen.data(), kSize, 8, 0), kGreen);
    EXPECT_EQ(PixelAt(screen.data(), kSize, 23, 23), kBlue);
  }
  GR_D3D_Finish_Frame(0);
  // New device objects start from the first sizes again.
  GR_D3D_Recreate_Device_Objects();
  EXPECT_EQ(GR_D3D_Get_Batch_Staging_Bytes(), kBatchStagingBytes);
  EXPECT_EQ(g_VertexRing.capacity[0], kVertexRingBaseBytes[0]);
}

TEST_F(GraphicsTest, RingMovesToTheNextBufferThatHoldsTheBatch) {
  GR_D3D_Start_Frame();
  ASSERT_EQ(g_VertexRing.capacity[0], 1769472u);
  ASSERT_EQ(g_VertexRing.capacity[1], 36864u);
  // Fill buffer 0 to its end with batches of 0x4000 36-byte vertices.
  g_VertexRing.current = 0;
  g_VertexRing.offset = 0;
  for (int i = 0; i < 3; ++i) {
    // One batch is 16,384 * 36 = 589,824 bytes, and three of them are 1,769,472, exactly the
    // capacity of buffer 0. An exact fit must not yet move the ring on.
    GR_D3D_Alloc_Vertices(PRIM_POINTLIST, nullptr, 36, 0x4000);
    GR_D3D_Flush_Batch();
  }
  EXPECT_EQ(g_VertexRing.current, 0);
  EXPECT_EQ(g_VertexRing.offset, 1769472u);
  GR_D3D_Alloc_Vertices(PRIM_POINTLIST, nullptr, 36, 1024);  // 36,864 bytes: buffer 1
  GR_D3D_Flush_Batch();
  // Buffer 0 is full, and 1024 * 36 bytes fit buffer 1 exactly, so the batch fills that buffer in
  // one go.
  EXPECT_EQ(g_VertexRing.current, 1);
  EXPECT_EQ(g_VertexRing.offset, 36864u);
  GR_D3D_Alloc_Vertices(PRIM_POINTLIST, nullptr, 36, 1025);  // fits none of 1..3: back to 0
  GR_D3D_Flush_Batch();
  EXPECT_EQ(g_VertexRing.current, 0);
  EXPECT_EQ(g_VertexRing.offset, 1025u * 36u);
  // The next batch of another stride starts at the next multiple of it.
  GR_D3D_Alloc_Vertices(PRIM_POINTLIST, nullptr, 16, 1);
  GR_D3D_Flush_Batch();
  // 36,900 is no multiple of 16, so the single vertex starts at the next one, 36,912, and the
  // offset after it is 36,928. Starting at a whole number of strides lets the draw give its start
  // as a vertex number.
  EXPECT_EQ(g_VertexRing.offset, (1025u * 36u + 15u) / 16u * 16u + 16u);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, UnknownVertexFormatIsReportedOncePerBatchWithStrideOne) {
  GR_D3D_Start_Frame();
  g_console.clear();
  GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, 0x1000005, 3);
  EXPECT_EQ(g_Batch.stride, 1u);
  GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, 0x1000005, 3);  // merged: no new message
  GR_D3D_Flush_Batch();
  size_t count = 0;
  // The first search wants the whole line with the id; the later ones accept the message with any
  // id, so a second report in another form would be counted too.
  for (size_t at = g_console.find("Invalid vertex format: 0x1000005\n"); at != std::string::npos; at = g_console.find("Invalid vertex format", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << g_console;
  GR_D3D_Finish_Frame(0);
}

// --- The render-state cache and the device's state values --------------------------------

TEST_F(GraphicsTest, CacheDirtyBitsFollowCurrentAgainstApplied) {
  GR_D3D_Start_Frame();
  Rect(0, 0, 4, 4, kRed);
  // The cache compares the current value with the one last applied. 2 differs from the applied 5
  // and is dirty; setting 5 again makes them equal, so the mark goes away though two sets were
  // made.
  GR_RenderState_Set(RS_SRCBLEND, 2);
  EXPECT_TRUE(GR_RenderState_Any_Dirty());
  GR_RenderState_Set(RS_SRCBLEND, 5);
  EXPECT_FALSE(GR_RenderState_Any_Dirty());
  GR_D3D_Set_Blend_Mode(1);
  GR_D3D_Set_Blend_Mode(0);
  EXPECT_FALSE(GR_RenderState_Any_Dirty());
  // The states ended where they began, so this rectangle joins the waiting one. A mark that stayed
  // after the change was undone would split batches for nothing.
  Rect(4, 0, 8, 4, kRed);
  EXPECT_EQ(g_Batch.count, 12);  // still one pending batch
  // Numbers outside the tables, here state 40, stage 8 and sampler state 4, read as 0.
  EXPECT_EQ(GR_RenderState_Get(40), 0);
  EXPECT_EQ(GR_RenderState_Get_Sampler(8, 0), 0);
  EXPECT_EQ(GR_RenderState_Get_Sampler(0, 4), 0);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, DirtyStatesReachTheDeviceOnlyAtTheFlush) {
  GR_D3D_Start_Frame();
  Rect(0, 0, 4, 4, kRed);
  // Changes the cache alone. The device values still hold the 5 that the waiting rectangle needs,
  // and they change only after that rectangle has been submitted by the next request.
  GR_D3D_Set_Blend_Ext(2, 2);
  EXPECT_EQ(g_D3DStates.values.srcBlend, 5);
  EXPECT_EQ(g_Batch.count, 6);  // the pending batch keeps its states
  Rect(4, 0, 8, 4, kRed);       // refused: flushes the first with the old states
  EXPECT_EQ(g_D3DStates.values.srcBlend, 2);
  EXPECT_EQ(g_D3DStates.values.destBlend, 2);
  EXPECT_EQ(g_Batch.count, 6);
  GR_D3D_Set_Blend_Mode(0);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, StateSettersAndTheirNumbers) {
  GR_D3D_Set_Hidden(true);  // outside 3D mode: no depth test
  EXPECT_EQ(GR_RenderState_Get(RS_ZENABLE), 0);
  // The hidden setting made outside 3D mode is remembered, so entering the mode switches the depth
  // test on without another call.
  GR_3D_Set(1);
  EXPECT_EQ(GR_RenderState_Get(RS_ZENABLE), 1);
  GR_3D_Set(0);
  GR_D3D_Set_Fog(true, 0x00123456, 10.0f, 20.0f);
  // The caller's top byte is replaced: 0x00123456 is stored as 0xFF123456. Switching fog off
  // further down leaves this colour as it is.
  EXPECT_EQ(static_cast<uint32_t>(GR_RenderState_Get(RS_FOGCOLOR)), 0xFF123456u);
  EXPECT_EQ(GR_RenderState_Get(RS_FOGTABLEMODE), 3);
  float start;
  // Float states are kept in the integer table by their bits, so the value has to be copied back
  // into a float and cannot be converted.
  const int32_t bits = GR_RenderState_Get(RS_FOGSTART);
  std::memcpy(&start, &bits, 4);
  EXPECT_EQ(start, 10.0f);
  GR_D3D_Set_Fog(false, 0, 0, 0);
  EXPECT_EQ(GR_RenderState_Get(RS_FOGENABLE), 0);
  EXPECT_EQ(static_cast<uint32_t>(GR_RenderState_Get(RS_FOGCOLOR)), 0xFF123456u);
  GR_D3D_Set_Repeat_All(true);
  GR_D3D_Set_Interpolation_All(false);
  for (int s = 0; s < 8; ++s) {
    // Repeat on is stored as address mode 0 and interpolation off as filter 1, so each number is
    // the reverse of the flag passed in.
    EXPECT_EQ(GR_RenderState_Get_Sampler(s, SAMPLER_ADDRESS_U), 0);
    EXPECT_EQ(GR_RenderState_Get_Sampler(s, SAMPLER_ADDRESS_V), 0);
    EXPECT_EQ(GR_RenderState_Get_Sampler(s, SAMPLER_MAGMIP_FILTER), 1);
    EXPECT_EQ(GR_RenderState_Get_Sampler(s, SAMPLER_MIN_FILTER), 1);
  }
  EXPECT_EQ(GR_D3D_Get_Repeat(), 1);
  EXPECT_EQ(GR_D3D_Get_Interpolation(), 0);
  // One stage on its own; a stage past 7 changes nothing.
  GR_D3D_Set_Interpolation_Stage(7, true);
  GR_D3D_Set_Repeat_Stage(6, false);
  const uint8_t perspective = g_RenderSettings.perspective;
  // Stage 8 is one past the last. The repeat call passes the opposite of the saved perspective
  // flag, so that a stray write landing in that setting would change it and be seen.
  GR_D3D_Set_Interpolation_Stage(8, false);
  GR_D3D_Set_Repeat_Stage(8, !perspective);
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(GR_RenderState_Get_Sampler(s, SAMPLER_MAGMIP_FILTER), s == 7 ? 0 : 1) << s;
    EXPECT_EQ(GR_RenderState_Get_Sampler(s, SAMPLER_MIN_FILTER), s == 7 ? 0 : 1) << s;
    EXPECT_EQ(GR_RenderState_Get_Sampler(s, SAMPLER_ADDRESS_U), s == 6 ? 1 : 0) << s;
    EXPECT_EQ(GR_RenderState_Get_Sampler(s, SAMPLER_ADDRESS_V), s == 6 ? 1 : 0) << s;
  }
  EXPECT_EQ(GR_D3D_Get_Interpolation(), 0);
  EXPECT_EQ(GR_D3D_Get_Repeat(), 1);
  EXPECT_EQ(g_RenderSettings.perspective, perspective);
  GR_D3D_Set_Colour_Write(true, false, true, false);
  // Each channel flag sets its own bit in the order of the arguments: 1 for the first and 4 for
  // the third give 5.
  EXPECT_EQ(GR_RenderState_Get(RS_COLORWRITEENABLE), 5);
  GR_D3D_Set_Blend_Mode(3);
  EXPECT_EQ(GR_RenderState_Get(RS_SRCBLEND), 1);
  EXPECT_EQ(GR_RenderState_Get(RS_DESTBLEND), 4);
  GR_D3D_Set_Blend_Mode(9);
  // Mode 9 is unknown and falls back to the factors 5 and 6; it does not keep the 1 and 4 that
  // mode 3 set just before.
  EXPECT_EQ(GR_RenderState_Get(RS_SRCBLEND), 5);
  EXPECT_EQ(GR_RenderState_Get(RS_DESTBLEND), 6);
  GR_D3D_Set_Culling(true);
  EXPECT_EQ(GR_RenderState_Get(RS_CULLMODE), 2);
  uint8_t dump[128];
  GR_RenderState_Write(dump);
  int32_t first;
  std::memcpy(&first, dump, 4);
  // The dump starts with state 1, not state 0, and its last word is at byte 124.
  EXPECT_EQ(first, GR_RenderState_Get(1));
  int32_t last;
  std::memcpy(&last, dump + 124, 4);
  EXPECT_EQ(last, -1);  // stencil write mask 0xFFFFFFFF
}

TEST_F(GraphicsTest, DeviceStateValuesBuildTheirStateObjects) {
  D3DStateValues v{};
  GR_D3D_Apply_Render_State(1, 1);
  EXPECT_EQ(g_D3DStates.values.depthWrite, 1);
  GR_D3D_Apply_Render_State(1, 0);
  EXPECT_EQ(g_D3DStates.values.depthWrite, 0);
  // 12 is a factor with no counterpart here and becomes Zero. 3 becomes SrcColor for the colour
  // but SrcAlpha for the alpha, because a colour factor cannot be used in the alpha half of a
  // blend. The write mask 0x1F is cut to the four channel bits.
  v.srcBlend = 12;
  v.destBlend = 3;
  v.blendEnable = 1;
  v.colourWriteMask = 0x1F;
  gpu::BlendDesc b = GR_D3D_Build_Blend_Desc(v);
  EXPECT_EQ(b.renderTarget[0].srcBlend, gpu::Blend::Zero);
  EXPECT_EQ(b.renderTarget[0].destBlend, gpu::Blend::SrcColor);
  EXPECT_EQ(b.renderTarget[0].destBlendAlpha, gpu::Blend::SrcAlpha);
  EXPECT_EQ(b.renderTarget[0].renderTargetWriteMask, 0xF);
  for (int32_t f : {13, 16, 17, 0, 99}) {
    v.srcBlend = f;
    EXPECT_EQ(GR_D3D_Build_Blend_Desc(v).renderTarget[0].srcBlend, gpu::Blend::Zero) << f;
  }
  v.srcBlend = 10;
  EXPECT_EQ(GR_D3D_Build_Blend_Desc(v).renderTarget[0].srcBlendAlpha, gpu::Blend::InvDestAlpha);
  // 8 is Always itself, while 0 and 9 lie outside the range of comparisons and fall back to it, so
  // an unset value does not hide drawing.
  for (int32_t f : {0, 8, 9}) {
    v.depthFunc = f;
    v.stencilFunc = f;
    EXPECT_EQ(GR_D3D_Build_Depth_Stencil_Desc(v).depthFunc, gpu::Comparison::Always);
    EXPECT_EQ(GR_D3D_Build_Depth_Stencil_Desc(v).frontFace.stencilFunc, gpu::Comparison::Always);
  }
  // An operation outside the range becomes Keep, while 3 is a real one. The read mask is cut to
  // the low eight bits, so 0x1234 becomes 0x34.
  v.stencilPass = 9;
  v.stencilFail = 3;
  v.stencilReadMask = 0x1234;
  EXPECT_EQ(GR_D3D_Build_Depth_Stencil_Desc(v).backFace.stencilPassOp, gpu::StencilOp::Keep);
  EXPECT_EQ(GR_D3D_Build_Depth_Stencil_Desc(v).backFace.stencilFailOp, gpu::StencilOp::Replace);
  EXPECT_EQ(GR_D3D_Build_Depth_Stencil_Desc(v).stencilReadMask, 0x34);
  v.fillMode = 1;
  v.cullMode = 1;
  gpu::RasterizerDesc r = GR_D3D_Build_Rasteriser_Desc(v);
  EXPECT_EQ(r.fillMode, gpu::FillMode::Wireframe);
  EXPECT_EQ(r.cullMode, gpu::CullMode::Front);
  EXPECT_TRUE(r.scissorEnable);
  v.samplerMin[2] = 1;
  v.samplerAddressV[2] = 1;
  gpu::SamplerDesc s = GR_D3D_Build_Sampler_Desc(v, 2);
  // The two filter settings fill different bits, and 0 is the value that sets them: mag and mip at
  // 0 give 0x05 with min at 1, and below min at 0 gives 0x10 with mag and mip at 1.
  EXPECT_EQ(s.filter, 0x05u);
  EXPECT_EQ(s.addressU, gpu::AddressMode::Wrap);
  EXPECT_EQ(s.addressV, gpu::AddressMode::Clamp);
  v.samplerMin[2] = 0;
  v.samplerMagMip[2] = 1;
  EXPECT_EQ(GR_D3D_Build_Sampler_Desc(v, 2).filter, 0x10u);
}

TEST_F(GraphicsTest, ConstantBufferBytes) {
  GR_D3D_Apply_Render_State(13, 1);
  GR_D3D_Apply_Render_State(15, 0x00FF8000);
  float f = 5.0f;
  int32_t bits;
  std::memcpy(&bits, &f, 4);
  GR_D3D_Apply_Render_State(17, bits);
  GR_D3D_Apply_Render_State(18, bits);
  uint8_t lighting[16];
  GR_D3D_Fill_Lighting_Buffer(lighting);
  float scale;
  std::memcpy(&scale, lighting + 12, 4);
  // Start and end are both 5, so a scale worked out as one over their distance would divide by
  // zero. The buffer must hold 1 instead.
  EXPECT_EQ(scale, 1.0f);  // end equal to start
  uint8_t pixel[32];
  GR_D3D_Apply_Render_State(10, 51);
  GR_D3D_Apply_Render_State(5, 1);
  GR_D3D_Fill_Pixel_Buffer(pixel);
  float red, green, blue, ref;
  std::memcpy(&red, pixel + 4, 4);
  std::memcpy(&green, pixel + 8, 4);
  std::memcpy(&blue, pixel + 12, 4);
  std::memcpy(&ref, pixel + 20, 4);
  EXPECT_EQ(red, 0.0f);
  // The state value 0x00FF8000 has red in its lowest byte, so it splits into 0x00, 0x80 and 0xFF,
  // each divided by 255. The alpha reference 51 is scaled the same way and gives 0.2.
  EXPECT_EQ(green, 128.0f / 255.0f);
  EXPECT_EQ(blue, 1.0f);
  EXPECT_EQ(ref, 51.0f / 255.0f);
  EXPECT_EQ(pixel[16], 1);
  // Lights: none enabled gives the ambient colour and sixteen neutral entries.
  GR_D3D_Light_Set_Ambient(0x000000FF);
  // 528 bytes are 16 for the ambient colour and two tables of eight 32-byte entries, directional
  // lights from byte 16 and point lights from byte 272. Light n has entry n in both tables, and
  // the one it does not use holds the neutral values.
  uint8_t lights[528];
  GR_D3D_Fill_Lights_Buffer(lights);
  float entry[8];
  std::memcpy(entry, lights, 16);
  EXPECT_EQ(entry[0], 1.0f);
  EXPECT_EQ(entry[3], 1.0f);
  const float neutral[8] = {0, 1, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(std::memcmp(lights + 16 + i * 32, neutral, 32), 0) << i;
  // The entry holds the position, then the range, then the colour. 0x00FF0000 has its set byte in
  // the blue place, so entry[6] is 1 while red and green are 0.
  GR_D3D_Light_Define_Point(3, 0x00FF0000, 1, 2, 3, 50);
  GR_D3D_Light_Enable(3, true);
  GR_D3D_Fill_Lights_Buffer(lights);
  std::memcpy(entry, lights + 272 + 3 * 32, 32);
  EXPECT_EQ(entry[0], 1.0f);
  EXPECT_EQ(entry[3], 50.0f);
  EXPECT_EQ(entry[6], 1.0f);  // blue
  EXPECT_EQ(std::memcmp(lights + 16 + 3 * 32, neutral, 32), 0);
  // Redefining the light moves it to the other table and makes its point entry neutral again. It
  // stays enabled without another call.
  GR_D3D_Light_Define_Direction(3, 0x00FF0000, 0, 0, 1);
  GR_D3D_Fill_Lights_Buffer(lights);
  EXPECT_EQ(std::memcmp(lights + 272 + 3 * 32, neutral, 32), 0);
  std::memcpy(entry, lights + 16 + 3 * 32, 32);
  EXPECT_EQ(entry[2], 1.0f);
  EXPECT_EQ(entry[3], 50.0f);  // the range stays
}

TEST_F(GraphicsTest, AlphaTestAndFogReachTheBuiltInShadersInEveryCombination) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  GR_D3D_Set_Alpha_Test(true);
  GR_D3D_Set_Alpha_Test_Ref(0x80);
  Rect(0, 0, 4, 4, 0x400000FF);  // alpha below the reference: not drawn
  Rect(4, 0, 8, 4, 0xC00000FF);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(ScreenPixel(1, 1), kBlack);
  EXPECT_NE(ScreenPixel(5, 1), kBlack);
  GR_D3D_Set_Alpha_Test(false);
  // Fog from 0 to 1 in view distance: everything at 16000 is fully fogged.
  GR_D3D_Set_Fog(true, 0x0000FF00, 0.0f, 1.0f);
  Rect(0, 8, 4, 12, kRed);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(ScreenPixel(1, 9), kGreen);
  // Both at once: the alpha test still drops, what passes is fogged.
  GR_D3D_Set_Alpha_Test(true);
  Rect(8, 8, 12, 12, 0x400000FF);
  Rect(12, 8, 16, 12, 0xFF0000FF);
  GR_D3D_Flush_Batch();
  // Black and not green: a dropped pixel writes nothing, fog included.
  EXPECT_EQ(ScreenPixel(9, 9), kBlack);
  EXPECT_EQ(ScreenPixel(13, 9), kGreen);
  // And off again: the plain variant draws unfogged.
  GR_D3D_Set_Alpha_Test(false);
  GR_D3D_Set_Fog(false, 0, 0, 1);
  Rect(16, 8, 20, 12, 0x400000FF);
  GR_D3D_Flush_Batch();
  // Normal blending also applies to the alpha channel. Red is 255 * 64 / 255 = 64, or 0x40. Alpha
  // is 64 * 64 / 255, about 16, plus 255 * 191 / 255 = 191, together 207, or 0xCF.
  EXPECT_EQ(ScreenPixel(17, 9), 0xCF000040u);  // a quarter of red over black
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, ABatchLeavesOutTheVertexColourOnlyWhenEveryVertexIsOpaqueWhite) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  // One batch each of 16-, 24- and 36-byte vertices (no texture: the white
  // one): a white quad, then a tinted one further along the same batch.
  for (const int32_t size : {16, 24, 36}) {
    const float y = float(size / 4 - 4);  // rows 0, 2 and 5
    // White comes first, so a check that stopped at the first vertices would leave out the colour
    // for the whole batch and draw the green quad white.
    for (const uint32_t colour : {0xFFFFFFFFu, kGreen}) {
      const float x = colour == kGreen ? 8.0f : 0.0f;
      uint8_t* v = static_cast<uint8_t*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLELIST, nullptr, size, 6));
      ASSERT_NE(v, nullptr);
      const float corners[6][2] = {{x, y}, {x + 4, y}, {x, y + 1}, {x + 4, y}, {x + 4, y + 1}, {x, y + 1}};
      // Writes the corners by bytes because the three vertex types have different sizes and
      // layouts; v moves on by the size that was requested.
      for (const auto& c : corners) {
        if (size == 16) {
          const VertexPC p = {c[0], c[1], 0, colour};
          std::memcpy(v, &p, sizeof p);
        } else if (size == 24) {
          const VertexTCP p = {0, 0, colour, c[0], c[1], 0};
          std::memcpy(v, &p, sizeof p);
        } else {
          const VertexPNCT p = {c[0], c[1], 0, 0, 0, -1, colour, 0, 0};
          std::memcpy(v, &p, sizeof p);
        }
        v += size;
      }
    }
    GR_D3D_Flush_Batch();
    EXPECT_EQ(ScreenPixel(1, int(y)), 0xFFFFFFFFu) << size;
    EXPECT_EQ(ScreenPixel(9, int(y)), kGreen) << size;
  }
  // Long quad batches, the tinted quad last: its last vertex ends a run of
  // the check exactly (511), lies inside the second run in the first (403)
  // or second (407) half of a block of eight, or past the last whole block
  // (515).
  for (const int whiteQuads : {127, 100, 101, 128}) {
    GR_D3D_Clear(0xFF000000, 7, 1.0f);
    // The loop includes its end value, so whiteQuads white quads are followed by one green one.
    // The last vertex has index whiteQuads * 4 + 3: 127 gives 511, 100 gives 403, 101 gives 407
    // and 128 gives 515.
    for (int q = 0; q <= whiteQuads; ++q) {
      const uint32_t colour = q == whiteQuads ? kGreen : 0xFFFFFFFFu;
      const float x = q == whiteQuads ? 8.0f : 0.0f;
      VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Quads(nullptr, 24, 1));
      ASSERT_NE(v, nullptr);
      v[0] = {0, 0, colour, x, 10, 0};
      v[1] = {0, 0, colour, x + 4, 10, 0};
      v[2] = {0, 0, colour, x + 4, 11, 0};
      v[3] = {0, 0, colour, x, 11, 0};
    }
    GR_D3D_Flush_Batch();
    EXPECT_EQ(ScreenPixel(1, 10), 0xFFFFFFFFu) << whiteQuads;
    EXPECT_EQ(ScreenPixel(9, 10), kGreen) << whiteQuads;
  }
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, LightingSwitchesThe36ByteDrawsToTheLitPair) {
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  GR_D3D_Light_Set_Ambient(0x00000000);
  auto quad = [](float x0, float x1, uint32_t colour) {
    VertexPNCT* v = static_cast<VertexPNCT*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLESTRIP, nullptr, 36, 4));
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {0, 0, 8, 8};
    for (int i = 0; i < 4; ++i) v[i] = {xs[i], ys[i], 0, 0, 0, -1, colour, 0, 0};
  };
  quad(0, 8, 0xFFFFFFFF);
  GR_D3D_Set_Lighting(true);
  // The lighting flag is a batched state: the first quad was requested before the change and stays
  // unlit white, though it is still waiting when the flag is set.
  quad(8, 16, 0xFFFFFFFF);  // no light at all: black
  GR_D3D_Flush_Batch();      // lights are no batched state: they reach the next draw
  GR_D3D_Light_Set_Ambient(0x0000FF00);
  quad(16, 24, 0xFFFFFFFF);  // green ambient
  GR_D3D_Flush_Batch();
  GR_D3D_Set_Lighting(false);
  EXPECT_EQ(ScreenPixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(ScreenPixel(10, 2), kBlack);
  // No light is defined, so the lit colour is the ambient colour alone, green on a white vertex.
  EXPECT_EQ(ScreenPixel(18, 2), kGreen);
  GR_D3D_Finish_Frame(0);
}

// --- Custom vertex formats ------------------------------------------------------------------------

TEST_F(GraphicsTest, VertexFormatLayoutAndIds) {
  VertexFormat* f = VertexFormat_Create();
  VertexFormat_Add_Element(f, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION, 1);
  VertexFormat_Add_Element(f, VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR, 2);
  VertexFormat_Add_Element(f, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD, 4);
  ASSERT_EQ(VertexFormat_End(f), f);
  // Ids are handed out in order from 0x1000000, so this expects that no format has been left over
  // from another test. The offsets follow from the element sizes: 8 bytes, then 4, then 8 make the
  // stride of 20.
  EXPECT_EQ(f->id, 0x1000000);
  EXPECT_EQ(f->stride, 20u);
  EXPECT_EQ(f->usageMask, 7u);
  EXPECT_EQ(f->elements[1].offset, 8u);
  EXPECT_EQ(f->elements[2].offset, 12u);
  EXPECT_EQ(VertexFormat_Get(0x1000000), f);
  EXPECT_EQ(VertexFormat_Get(0x1000001), nullptr);
  EXPECT_EQ(VertexFormat_Get(0xFFFFFF), nullptr);
  EXPECT_EQ(VertexFormat_Get(-1), nullptr);
  VertexFormat* g = VertexFormat_Create();
  VertexFormat_Add_Element(g, VERTEX_TYPE_FLOAT3, VERTEX_USAGE_POSITION, 1);
  VertexFormat_Add_Element(g, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD, 2);
  VertexFormat_Add_Element(g, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_TEXCOORD, 4);
  // Type 7 adds nothing to the stride, which stays 12 + 8 + 8 = 28, although the device
  // description still gets an entry for it.
  VertexFormat_Add_Element(g, 7, 5, 8);  // no size; four floats on the device
  VertexFormat_End(g);
  EXPECT_EQ(g->id, 0x1000001);
  EXPECT_EQ(g->stride, 28u);
  // Elements of the same usage are numbered in the order they were added, so the two texture
  // coordinates become TEXCOORD 0 and 1.
  EXPECT_EQ(g->deviceElements[1].semanticIndex, 0u);
  EXPECT_EQ(g->deviceElements[2].semanticIndex, 1u);
  EXPECT_STREQ(g->deviceElements[2].semanticName, "TEXCOORD");
  EXPECT_EQ(g->deviceElements[3].format, gpu::Format::R32G32B32A32_Float);
  EXPECT_STREQ(g->deviceElements[3].semanticName, "BLENDWEIGHT");
}

TEST_F(GraphicsTest, VertexFormatByteSwap) {
  VertexFormat* f = VertexFormat_Create();
  VertexFormat_Add_Element(f, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION, 1);
  VertexFormat_Add_Element(f, VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR, 2);
  VertexFormat_End(f);  // 12 bytes
  uint8_t data[36];
  for (int i = 0; i < 36; ++i) data[i] = static_cast<uint8_t>(i);
  // Reverses the bytes of each 4-byte part, so data[0] takes the 3 from data[3]. 30 / 12 leaves
  // two whole vertices of the five asked for: byte 20 is the start of the last part swapped, and
  // byte 24 keeps its value.
  VertexFormat_Swap_Endian(f, data, 5, 0, 30, false);  // only 2 whole vertices fit 30 bytes
  EXPECT_EQ(data[0], 3);
  EXPECT_EQ(data[3], 0);
  EXPECT_EQ(data[20], 23);
  EXPECT_EQ(data[24], 24);  // the third vertex is untouched
  for (int i = 0; i < 36; ++i) data[i] = static_cast<uint8_t>(i);
  // The vertex takes bytes 30 to 35 and then 0 to 5. The part starting at 34 is split by the end
  // of the buffer, so its four bytes have to be found by position, each wrapped on its own.
  VertexFormat_Swap_Endian(f, data, 1, 30, 36, true);  // wraps round the end
  EXPECT_EQ(data[30], 33);
  EXPECT_EQ(data[34], 1);  // bytes 34, 35, 0, 1 reversed
  EXPECT_EQ(data[1], 34);
  EXPECT_EQ(data[2], 5);  // then bytes 2 to 5
  EXPECT_EQ(data[6], 6);
  const uint8_t before = data[10];
  VertexFormat_Swap_Endian(f, data, 1, 0, -1, true);  // no bound with wrap: nothing
  EXPECT_EQ(data[10], before);
}

TEST_F(GraphicsTest, CustomFormatDrawsWithTheMatchingBuiltInPair) {
  VertexFormat* f = VertexFormat_Create();
  VertexFormat_Add_Element(f, VERTEX_TYPE_FLOAT2, VERTEX_USAGE_POSITION, 1);
  VertexFormat_Add_Element(f, VERTEX_TYPE_COLOUR, VERTEX_USAGE_COLOUR, 2);
  VertexFormat_End(f);
  struct V {
    float x, y;
    uint32_t colour;
  };
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  // The format id goes where the other tests pass a byte size. The room is then counted in strides
  // of that format, so V must match it exactly: two floats and a colour, 12 bytes.
  V* v = static_cast<V*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLESTRIP, nullptr, f->id, 4));
  v[0] = {0, 0, kBlue};
  v[1] = {8, 0, kBlue};
  v[2] = {0, 8, kBlue};
  v[3] = {8, 8, kBlue};
  GR_D3D_Flush_Batch();
  EXPECT_EQ(ScreenPixel(4, 4), kBlue);
  EXPECT_EQ(ScreenPixel(9, 4), kBlack);
  GR_D3D_Finish_Frame(0);
}

// --- 3D mode, depth and the world stack ---------------------------------------------------------

TEST_F(GraphicsTest, WorldStackHolds51Matrices) {
  // Each push saves a matrix marked by its own x translation, from 0 to 50. The 52nd push is
  // refused, and the pops must then return the marks in reverse order in element 12 of the world
  // matrix.
  for (int i = 0; i < 51; ++i) {
    GR_3D_TransformSetTranslation(static_cast<float>(i), 0, 0);
    ASSERT_TRUE(GR_3D_StackPush()) << i;
  }
  EXPECT_FALSE(GR_3D_StackPush());
  for (int i = 50; i >= 0; --i) {
    ASSERT_TRUE(GR_3D_StackPop());
    EXPECT_EQ(g_Device.matrices[MATRIX_WORLD][12], static_cast<float>(i));
  }
  EXPECT_TRUE(GR_3D_StackEmpty());
  // On an empty stack each of these reports failure, which the caller must check because no matrix
  // was restored.
  EXPECT_FALSE(GR_3D_StackPop());
  EXPECT_FALSE(GR_3D_StackTop());
  EXPECT_FALSE(GR_3D_StackDiscard());
  GR_3D_TransformSetTranslation(5, 0, 0);
  GR_3D_StackPush();
  GR_3D_TransformSetIdentity();
  // Top copies the saved matrix back and keeps it on the stack, so 5 returns and the stack is
  // still not empty.
  EXPECT_TRUE(GR_3D_StackTop());
  EXPECT_EQ(g_Device.matrices[MATRIX_WORLD][12], 5.0f);
  EXPECT_FALSE(GR_3D_StackEmpty());
  GR_3D_TransformSetIdentity();
  // Discard removes the entry without touching the world matrix: the identity set just before
  // stays, so element 12 is 0 and not the saved 5.
  EXPECT_TRUE(GR_3D_StackDiscard());
  EXPECT_TRUE(GR_3D_StackEmpty());
  EXPECT_EQ(g_Device.matrices[MATRIX_WORLD][12], 0.0f);
}

TEST_F(GraphicsTest, DepthAnd3DMode) {
  // Outside 3D mode the depth is ignored, so 2-D drawing stays at 0.
  GR_3D_SetDepth(20000.0f);
  EXPECT_EQ(g_View.drawingDepth, 0.0f);
  GR_D3D_Start_Frame();
  Rect(0, 0, 1, 1, kRed);
  const uint32_t draws = g_Batch.drawCount;
  GR_3D_Set(1);
  // The first call submits the waiting rectangle, which belongs to the 2-D states. The second
  // changes nothing and must not submit again, so one draw is counted.
  GR_3D_Set(1);
  EXPECT_EQ(g_Batch.drawCount - draws, 1u);
  GR_3D_SetDepth(20000.0f);
  // Inside 3D mode the depth is held between -16000 and 16000.
  EXPECT_EQ(g_View.drawingDepth, 16000.0f);
  GR_3D_SetDepth(-20000.0f);
  EXPECT_EQ(g_View.drawingDepth, -16000.0f);
  GR_3D_SetDepth(12.5f);
  EXPECT_EQ(g_View.drawingDepth, 12.5f);
  GR_3D_Set(0);
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, TransformsComposeInOrder) {
  float x = 3, y = 4, z = 5;
  GR_3D_TransformSetIdentity();
  GR_3D_TransformVertex(&x, &y, &z);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 4.0f);
  EXPECT_EQ(z, 5.0f);
  // Rotate then move: (1, 0, 0) turns onto the y axis, then moves along x.
  GR_3D_TransformSetRotationZ(90);
  GR_3D_TransformAddTranslation(10, 0, 0);
  x = 1, y = 0, z = 0;
  GR_3D_TransformVertex(&x, &y, &z);
  // The add applies after the transform already there. In the other order the point would be moved
  // to x = 11 first and then swung onto the y axis, leaving x near 0. Only the size of y is
  // checked, so the test does not fix the direction of the turn.
  EXPECT_NEAR(x, 10.0f, 1e-5);
  EXPECT_NEAR(std::fabs(y), 1.0f, 1e-5);
  // A Set replaces what was there.
  GR_3D_TransformAddTranslation(5, 5, 5);
  GR_3D_TransformSetRotationZ(90);
  // Element 12 is the x translation. The 10 and 5 added earlier are gone, because a Set starts
  // afresh and does not multiply onto the old matrix.
  EXPECT_NEAR(g_Device.matrices[MATRIX_WORLD][12], 0.0f, 1e-6);
  // The axis form about z turns like the z rotation.
  float a[16], b[16];
  GR_3D_TransformSetRotationAxis(0, 0, 1, 30);
  std::memcpy(a, g_Device.matrices[MATRIX_WORLD], 64);
  GR_3D_TransformSetRotationZ(30);
  std::memcpy(b, g_Device.matrices[MATRIX_WORLD], 64);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << i;
  GR_3D_TransformSetScaling(2, 3, 4);
  x = y = z = 1;
  GR_3D_TransformVertex(&x, &y, &z);
  EXPECT_EQ(x + y + z, 9.0f);
  GR_3D_TransformSetIdentity();
}

TEST_F(GraphicsTest, DepthTestIn3DModeHidesFartherDrawing) {
  GR_D3D_Start_Frame();
  GR_3D_Set(1);
  GR_D3D_Set_Perspective(false);
  GR_View_Set_2D(0, 0, kSize, kSize, 0);
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  GR_3D_SetDepth(-100);
  // From the camera at -16000 this rectangle is 15,900 away and the green one 16,100. Green comes
  // later and would cover red if drawing order alone decided, so red on the screen shows that the
  // depth test worked.
  Rect(0, 0, kSize, kSize, kRed);
  GR_3D_SetDepth(100);  // farther from the camera at z = -16000
  Rect(0, 0, kSize, kSize, kGreen);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(ScreenPixel(8, 8), kRed);
  GR_3D_Set(0);
  GR_D3D_Finish_Frame(0);
}

// A whole clear's depth waits for the first draw that tests depth: in 2-D it
// never reaches the device, and a 3-D draw after it still finds depth cleared.
TEST_F(GraphicsTest, TheDepthClearWaitsForADrawThatTestsDepth) {
  GR_D3D_Start_Frame();
  GR_View_Set_2D(0, 0, kSize, kSize, 0);
  uint64_t clears = host.context->ClearCount();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  Rect(0, 0, kSize, kSize, kRed);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(host.context->ClearCount(), clears + 1) << "the colour alone";
  GR_3D_Set(1);
  GR_D3D_Set_Perspective(false);
  GR_View_Set_2D(0, 0, kSize, kSize, 0);
  GR_3D_SetDepth(-100);
  Rect(0, 0, kSize, kSize, kRed);
  GR_D3D_Flush_Batch();
  // The near drawing's depth is cleared away: the farther one shows.
  clears = host.context->ClearCount();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  GR_3D_SetDepth(100);
  Rect(0, 0, kSize, kSize, kGreen);
  GR_D3D_Flush_Batch();
  // Red left its nearer depth behind at -100. If the second depth clear were lost, the green
  // rectangle at 100 would fail against it and the pixel would stay black.
  EXPECT_EQ(ScreenPixel(8, 8), kGreen);
  EXPECT_EQ(host.context->ClearCount(), clears + 2) << "the colour, then the depth before the draw";
  GR_3D_Set(0);
  GR_D3D_Finish_Frame(0);
}

// --- The 2-D view --------------------------------------------------------------------------------

TEST_F(GraphicsTest, ViewRectangles) {
  GR_View_Compute_Bounds(0, 0, 640, 480, 0);
  EXPECT_EQ(g_View.rect.left, 0);
  EXPECT_EQ(g_View.rect.top, 0);
  EXPECT_EQ(g_View.rect.right, 640);
  EXPECT_EQ(g_View.rect.bottom, 480);
  // Fractional edges are widened outwards so nothing partly visible is left out: 10.5 to 110.5
  // becomes 9 to 111. The whole-numbered view above stays as it is.
  GR_View_Compute_Bounds(10.5f, 20.5f, 100, 50, 0);
  EXPECT_EQ(g_View.rect.left, 9);
  EXPECT_EQ(g_View.rect.top, 19);
  EXPECT_EQ(g_View.rect.right, 111);
  EXPECT_EQ(g_View.rect.bottom, 71);
  // Turned by 90 degrees: 50 wide and 100 high about the same centre, give or
  // take the single-precision cosine of a right angle, which is not 0.
  GR_View_Compute_Bounds(0, 0, 100, 50, 90);
  EXPECT_NEAR(g_View.rect.right - g_View.rect.left, 50, 1);
  EXPECT_NEAR(g_View.rect.bottom - g_View.rect.top, 100, 1);
  // The sum of two opposite edges is twice the centre. The view turns about (50, 25), so the sums
  // stay 100 and 50 whatever the angle.
  EXPECT_NEAR(g_View.rect.left + g_View.rect.right, 100, 1);
  EXPECT_NEAR(g_View.rect.top + g_View.rect.bottom, 50, 1);
}

// A view of absurd size or place, from a damaged room or from game code: its
// edges are held at the ends of the 32-bit range instead of converting a float
// that does not fit (undefined, and caught by the sanitizer).
TEST_F(GraphicsTest, ViewRectanglesOfAbsurdSizeAreHeldInRange) {
  const float inf = std::numeric_limits<float>::infinity();
  // In the first row 1073741825 rounds to 1073741824 as a float, so the bottom is -3e9 plus that,
  // -1926258176, while the right edge is past the range. In the last row the half diagonal is
  // about 2.1213e9 around a centre of 1.5e9, which puts the near edges at -621320320 after
  // rounding. An edge made NaN by the height comes out as 0.
  const struct {
    float x, y, w, h, angle;
    GR_IntRect rect;
  } cases[] = {
      {2e9f, -3e9f, 1073741825.0f, 1073741825.0f, 0, {2000000000, INT32_MIN, INT32_MAX, -1926258176}},
      {0, 0, 1e30f, inf, 0, {0, 0, INT32_MAX, INT32_MAX}},
      {-inf, 0, 10, std::nanf(""), 0, {INT32_MIN, 0, INT32_MIN, 0}},
      {0, 0, 3e9f, 3e9f, 45, {-621320320, -621320320, INT32_MAX, INT32_MAX}},
  };
  for (const auto& c : cases) {
    GR_View_Compute_Bounds(c.x, c.y, c.w, c.h, c.angle);
    EXPECT_EQ(g_View.rect.left, c.rect.left) << c.x;
    EXPECT_EQ(g_View.rect.top, c.rect.top) << c.y;
    EXPECT_EQ(g_View.rect.right, c.rect.right) << c.w;
    EXPECT_EQ(g_View.rect.bottom, c.rect.bottom) << c.h;
  }
  // The world bounds of a view moved far away by the world matrix.
  GR_View_Set_2D(0, 0, 64, 32, 0);
  // Moving the world by -3e9 in x means the view looks at world x around +3e9, so the bounds go
  // the opposite way from the translation and are held at the opposite ends.
  GR_3D_TransformSetTranslation(-3e9f, 3e9f, 0);
  const GR_IntRect b = GR_View_Get_World_Bounds();
  EXPECT_EQ(b.left, INT32_MAX);
  EXPECT_EQ(b.top, INT32_MIN);
  GR_3D_TransformSetIdentity();
}

TEST_F(GraphicsTest, WorldBoundsFollowTheWorldMatrix) {
  GR_View_Set_2D(0, 0, 64, 32, 0);
  GR_3D_TransformSetIdentity();
  const GR_IntRect b = GR_View_Get_World_Bounds();
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 64);
  EXPECT_EQ(b.bottom, 32);
  GR_3D_TransformSetTranslation(10, 5, 0);  // the view covers world (-10, -5)...
  const GR_IntRect t = GR_View_Get_World_Bounds();
  EXPECT_EQ(t.left, -10);
  EXPECT_EQ(t.top, -5);
  // With no inverse the view cannot be mapped back into the world, so its corners go through the
  // world matrix itself. Scaling by 0 sends them all to 0, giving an empty but well-defined
  // rectangle.
  GR_3D_TransformSetScaling(0, 0, 0);  // not invertible: the world maps the corners
  const GR_IntRect z = GR_View_Get_World_Bounds();
  EXPECT_EQ(z.left, 0);
  EXPECT_EQ(z.right, 0);
  float m[16] = {};
  EXPECT_EQ(Matrix_Inverse(m), 0);
  GR_3D_TransformSetIdentity();
}

TEST_F(GraphicsTest, WindowSizeUnchangedLeavesTheViewport) {
  GR_D3D_Set_Window_Size(kSize, kSize);
  // A made-up viewport serves as a marker. Setting the size already in use must return early and
  // leave it, while the changed size below rebuilds the viewport.
  g_Device.viewport = {1, 2, 3, 4};
  GR_D3D_Set_Window_Size(kSize, kSize);
  EXPECT_EQ(g_Device.viewport.x, 1);
  GR_D3D_Set_Window_Size(100, 8);  // cut to the display
  EXPECT_EQ(g_Device.drawingAreaWidth, kSize);
  EXPECT_EQ(g_Device.drawingAreaHeight, 8);
  EXPECT_EQ(g_Device.viewport.w, kSize);
  EXPECT_EQ(g_Device.viewport.h, 8);
}

// --- Presenting -----------------------------------------------------------------------------------

TEST_F(GraphicsTest, PresentTurnsTheScreenTargetForTheOrientation) {
  struct Case {
    int32_t orientation;
    int x, y;  // where the target's top-left pixel lands on the host surface
  };
  // Orientation 4 presents the picture unturned. The other three move the top-left pixel to the
  // bottom-left, top-right and bottom-right corners, where 31 is the last row or column.
  const Case cases[] = {{4, 0, 0}, {1, 0, kSize - 1}, {2, kSize - 1, 0}, {8, kSize - 1, kSize - 1}};
  for (const Case& c : cases) {
    g_Device.displayOrientation = c.orientation;
    GR_D3D_Start_Frame();
    GR_D3D_Clear(0xFF000000, 7, 1.0f);
    Rect(0, 0, 1, 1, kRed);
    // Passing 1 presents the frame to the host surface; the tests that read only the screen target
    // pass 0.
    GR_D3D_Finish_Frame(1);
    auto px = HostSurface();
    EXPECT_EQ(PixelAt(px.data(), kSize, c.x, c.y), kRed) << "orientation " << c.orientation;
    int red = 0;
    // Counting every red pixel shows that the turned picture is neither stretched nor repeated:
    // the one red pixel must arrive exactly once.
    for (int i = 0; i < kSize * kSize; ++i) red += PixelAt(px.data(), kSize, i % kSize, i / kSize) == kRed;
    EXPECT_EQ(red, 1) << "orientation " << c.orientation;
  }
  g_Device.displayOrientation = 4;
}

TEST_F(GraphicsTest, OrientationChoice) {
  g_Device.allowedOrientations = 1 | 2;
  g_Device.displayOrientation = 4;
  Display_ChooseOrientation();
  // The current orientation 4 is not among those allowed, so the first allowed one, 1, is taken
  // and a hold of 30 is set.
  EXPECT_EQ(g_Device.displayOrientation, 1);
  EXPECT_EQ(g_Device.orientationHold, 30);
  g_Device.allowedOrientations = 8;
  // The hold from the first choice is still running, but 1 is no longer allowed, so the change to
  // 8 is made at once.
  Display_ChooseOrientation();
  EXPECT_EQ(g_Device.displayOrientation, 8);
  g_Device.allowedOrientations = 15;
  g_Device.displayOrientation = 4;
  g_Device.orientationHold = 0;
}

// --- Device loss --------------------------------------------------------------------------------

TEST_F(GraphicsTest, DrawingWorksAgainOnANewDevice) {
  CTexture* texture = CTexture_Create(2, 2, 1, 0, TEXTURE_FORMAT_RGBA32);
  const uint32_t pixels[4] = {kGreen, kGreen, kGreen, kGreen};
  CTexture_Upload(texture, 2, 2, pixels);
  const int32_t generation = g_D3DState.generation;
  // Disconnect, a new host device, Connect, Draw.
  GR_D3D_Release_Device();
  EXPECT_FALSE(GR_D3D_Ready());
  EXPECT_EQ(GR_D3D_Start_Frame(), 0);
  EXPECT_EQ(texture->pD3D, nullptr);
  host.Free();  // the renderer still holds the old device until the next hand-over
  ASSERT_TRUE(host.Make(kSize, kSize));
  HandOver();
  // HandOver gives the engine the new device and raises the generation by one. The engine's own
  // objects are rebuilt only by the call below, which therefore has to come second.
  EXPECT_EQ(g_D3DState.generation, generation + 1);
  ASSERT_EQ(GR_D3D_Recreate_Device_Objects(), 1);
  ASSERT_EQ(GR_D3D_Start_Frame(), 1);
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  VertexTCP* v = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_TRIANGLESTRIP, texture, 24, 4));
  // White vertices leave the texture's colour unchanged. Nothing is uploaded again after the loss,
  // so the green must come from pixels the engine kept and put into a new device object.
  v[0] = {0, 0, 0xFFFFFFFF, 0, 0, 0};
  v[1] = {1, 0, 0xFFFFFFFF, 8, 0, 0};
  v[2] = {0, 1, 0xFFFFFFFF, 0, 8, 0};
  v[3] = {1, 1, 0xFFFFFFFF, 8, 8, 0};
  GR_D3D_Flush_Batch();
  EXPECT_EQ(ScreenPixel(4, 4), kGreen);
  ASSERT_NE(texture->pD3D, nullptr);
  // The texture's device object carries the new generation, which shows that it was made on the
  // current device.
  EXPECT_EQ(texture->pD3D->generation, g_D3DState.generation);
  GR_D3D_Finish_Frame(1);
  EXPECT_EQ(PixelAt(HostSurface().data(), kSize, 4, 4), kGreen);
  CTexture_Free(texture);
}

// --- Game shaders -----------------------------------------------------------------------------------

namespace {

// Builds a stage blob: header, table A (buffers), B (variables), C (samplers),
// E (inputs), names and the GLSL text.
struct BlobBuilder {
  // A uniform buffer, written as five words: name offset, slot, two zeros and the size in bytes.
  struct Buf {
    std::string name;
    uint32_t slot, size;
  };
  // A variable, written as eight words. The buffer field says which buffer it lives in, and the
  // offset and size are in bytes within it. elements is 0 for a variable that is no array.
  struct Var {
    std::string name;
    uint32_t buffer, offset, size, kind, columns, rows, elements;
  };
  struct Smp {
    std::string name;
    uint32_t slot;
  };
  struct In {
    std::string semantic;
    uint32_t index;
  };
  std::vector<Buf> buffers;
  std::vector<Var> variables;
  std::vector<Smp> samplers;
  std::vector<In> inputs;
  std::string code;

  // Lays out a 52-byte header, the four tables, the names and then the source text. Table offsets
  // can be filled in as each table begins, but the names come after all the tables, so each record
  // first gets 0 as its name offset and is patched later. All offsets count from the start of the
  // blob.
  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> out(52, 0);
    // Writes by position instead of through a kept pointer, because append and the inserts can
    // move the vector's storage.
    auto put = [&](size_t at, uint32_t v) { std::memcpy(out.data() + at, &v, 4); };
    auto append = [&](uint32_t v) {
      out.resize(out.size() + 4);
      std::memcpy(out.data() + out.size() - 4, &v, 4);
    };
    std::vector<std::pair<size_t, std::string>> names;  // where a name offset goes
    put(4, static_cast<uint32_t>(buffers.size()));
    put(8, static_cast<uint32_t>(variables.size()));
    put(12, static_cast<uint32_t>(samplers.size()));
    put(20, static_cast<uint32_t>(inputs.size()));
    put(28, static_cast<uint32_t>(out.size()));
    for (const Buf& b : buffers) {
      names.emplace_back(out.size(), b.name);
      for (uint32_t v : {0u, b.slot, 0u, 0u, b.size}) append(v);
    }
    put(32, static_cast<uint32_t>(out.size()));
    for (const Var& v : variables) {
      names.emplace_back(out.size(), v.name);
      for (uint32_t w : {0u, v.buffer, v.offset, v.size, v.kind, v.columns, v.rows, v.elements}) append(w);
    }
    put(36, static_cast<uint32_t>(out.size()));
    for (const Smp& s : samplers) {
      names.emplace_back(out.size(), s.name);
      for (uint32_t w : {0u, s.slot, 0u}) append(w);
    }
    put(44, static_cast<uint32_t>(out.size()));
    for (const In& i : inputs) {
      names.emplace_back(out.size(), i.semantic);
      for (uint32_t w : {0u, i.index, 0u, 0u, 0u}) append(w);
    }
    for (const auto& n : names) {
      // The string starts at the present end of the blob, so that is the offset to write into the
      // record noted earlier. The zero byte added below ends the name; the source text has none,
      // and its length stands in the header at byte 24.
      put(n.first, static_cast<uint32_t>(out.size()));
      out.insert(out.end(), n.second.begin(), n.second.end());
      out.push_back(0);
    }
    put(48, static_cast<uint32_t>(out.size()));
    put(24, static_cast<uint32_t>(code.size()));
    out.insert(out.end(), code.begin(), code.end());
    return out;
  }
};

// The position is multiplied from the left as a row vector and the block is declared row_major,
// which matches the engine's matrices with their translation in elements 12 to 14: they can be
// copied in as they are stored. The last of the five matrices places the vertex.
const char kGameVS[] =
    "#version 300 es\n"
    "layout(std140, row_major, binding = 0) uniform Globals { mat4 tq_Matrices[5]; };\n"
    "in vec3 POSITION0;\n"
    "in vec2 TEXCOORD0;\n"
    "out vec2 v_uv;\n"
    "void main() { v_uv = TEXCOORD0; gl_Position = vec4(POSITION0, 1.0) * tq_Matrices[4]; }\n";
// In std140 each vec3 of an array takes 16 bytes, so spots starts at 16 and is 64 bytes long, 80
// in all. The texture is multiplied by 0 so that the sampler is referenced without affecting the
// colour.
const char kGamePS[] =
    "#version 300 es\n"
    "precision highp float;\n"
    "layout(std140, binding = 0) uniform Pixel { vec4 _tint; vec3 spots[4]; };\n"
    "layout(binding = 2) uniform sampler2D sampler__tex;\n"
    "in vec2 v_uv;\n"
    "out vec4 o;\n"
    "void main() { o = _tint + vec4(spots[1], 0.0) + 0.0 * texture(sampler__tex, v_uv); }\n";

// Fills the two vectors with blobs and returns a record that points into them. The vectors belong
// to the caller, and must stay alive and unchanged while the record can still be compiled.
ShaderRecord MakeGameShader(std::vector<uint8_t>* vs, std::vector<uint8_t>* ps) {
  BlobBuilder v;
  v.buffers = {{"Globals", 0, 320}};
  v.variables = {{"tq_Matrices", 0, 0, 320, 5, 4, 4, 5}};
  v.inputs = {{"POSITION", 0}, {"TEXCOORD", 0}};
  v.code = kGameVS;
  BlobBuilder p;
  p.buffers = {{"Pixel", 0, 80}};
  // Offsets and sizes repeat the std140 layout of the Pixel block. The last variable names buffer
  // 3, which is not in the table, to show that such a variable is dropped.
  p.variables = {{"_tint", 0, 0, 16, 3, 4, 1, 0}, {"spots", 0, 16, 64, 3, 3, 1, 4}, {"outside", 3, 0, 4, 3, 1, 1, 0}};
  p.samplers = {{"sampler__tex", 2}};
  p.code = kGamePS;
  *vs = v.Build();
  *ps = p.Build();
  ShaderRecord r{};
  r.name = "shd_test";
  r.kind = 2;
  r.vertexBlob = vs->data();
  r.vertexBlobSize = static_cast<uint32_t>(vs->size());
  r.pixelBlob = ps->data();
  r.pixelBlobSize = static_cast<uint32_t>(ps->size());
  r.program = -1;
  return r;
}

}  // namespace

TEST_F(GraphicsTest, GameShaderUniformsSamplersAndDrawing) {
  std::vector<uint8_t> vs, ps;
  ShaderRecord shader = MakeGameShader(&vs, &ps);
  ASSERT_EQ(GR_Shader_Compile(&shader), 1) << g_console;
  const ShaderObject* program = g_ShaderState.ppPrograms[shader.program];
  // tq_Matrices becomes uniform 0, _tint 1 and spots 2, the vertex stage first. The calls below
  // use these numbers.
  EXPECT_EQ(program->uniformCount, 3);  // the variable of a missing buffer is dropped
  // The lookups take the plain name and still match the decorated ones in the blob, _tint and
  // sampler__tex. The sampler lookup returns the slot, 2, and not a position in the table.
  EXPECT_EQ(GR_Shader_Find_Uniform(&shader, "tint"), 1);
  EXPECT_EQ(GR_Shader_Find_Uniform(&shader, "nothing"), -1);
  EXPECT_EQ(GR_Shader_Find_Sampler(&shader, "tex"), 2);
  EXPECT_EQ(shader.uMatrices, 0);
  // Without a current shader nothing is written.
  const float red[4] = {1, 0, 0, 1};
  EXPECT_EQ(GR_Shader_Set_Uniform_F(1, 4, red), 0);
  GR_Shader_Set_Pending(&shader);
  EXPECT_TRUE(g_ShaderState.changed);
  // Selecting a shader only marks it as pending. The first write puts it into force before storing
  // the value, so pCurrent is set from here on.
  EXPECT_EQ(GR_Shader_Set_Uniform_F(1, 4, red), 1);
  EXPECT_EQ(g_ShaderState.pCurrent, &shader);
  EXPECT_EQ(g_Batch.baseTextureStage, 0);  // the record's base slot: no tq_BaseTexture
  EXPECT_EQ(GR_Shader_Set_Uniform_F(-1, 4, red), 0);
  EXPECT_EQ(GR_Shader_Set_Uniform_F(7, 4, red), 0);
  // A float3 array of four written with 12 floats: one register each, the
  // fourth float of each untouched.
  const ShaderUniform& spots = program->uniforms[2];
  // A fill pattern makes every byte the write below touches visible. spots[1] starts at byte 16
  // and takes values 3 to 5; the unused fourth float at byte 28 must still hold the pattern.
  std::memset(spots.pData, 0xAB, 64);
  float values[12];
  for (int i = 0; i < 12; ++i) values[i] = static_cast<float>(i);
  EXPECT_EQ(GR_Shader_Set_Uniform_Floats(2, 12, values), 1);
  float reg[4];
  std::memcpy(reg, spots.pData + 16, 16);
  EXPECT_EQ(reg[0], 3.0f);
  EXPECT_EQ(reg[2], 5.0f);
  EXPECT_EQ(spots.pData[28], 0xAB);
  // A write longer than the uniform stops at its end.
  float big[32];
  for (float& f : big) f = 9.0f;
  // _tint has room for 4 of the 32 floats. The rest would run on into spots, which follows it in
  // the same buffer, so spots[1] is read again to see that its 3 is still there.
  EXPECT_EQ(GR_Shader_Set_Uniform_Floats(1, 32, big), 1);
  std::memcpy(reg, spots.pData + 16, 16);
  EXPECT_EQ(reg[0], 3.0f);
  // Puts back the tint that the long write filled with nines, since the drawing below depends on
  // it.
  GR_Shader_Set_Uniform_F(1, 4, red);
  const float spot1[6] = {0, 0, 0, 0, 1, 0};  // spots[1] green
  GR_Shader_Set_Uniform_Floats(2, 6, spot1);
  // Drawn with 16-byte vertices: the layout has POSITION only (TEXCOORD has
  // no element), red from _tint plus green from spots[1].
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  Rect(0, 0, 8, 8, kBlue);
  GR_D3D_Flush_Batch();
  // Red from _tint plus green from spots[1] gives yellow. The rectangle's own blue does not
  // appear, because the pixel shader does not use the vertex colour.
  EXPECT_EQ(ScreenPixel(4, 4), 0xFF00FFFFu) << g_console;
  EXPECT_EQ(ScreenPixel(12, 4), kBlack);
  // Device loss keeps uniform values.
  GR_Shader_Set_Pending(nullptr);
  GR_Shader_Apply();
  GR_D3D_Finish_Frame(0);
  GR_D3D_Release_Device();
  HandOver();
  GR_D3D_Recreate_Device_Objects();
  GR_Shader_Set_Pending(&shader);
  GR_Shader_Apply();
  GR_D3D_Start_Frame();
  GR_D3D_Clear(0xFF000000, 7, 1.0f);
  Rect(0, 0, 8, 8, kBlue);
  GR_D3D_Flush_Batch();
  // No uniform has been written since the device was replaced, so the same yellow shows that the
  // values were kept outside the device objects.
  EXPECT_EQ(ScreenPixel(4, 4), 0xFF00FFFFu);
  // The engine holds a pointer to this record, which is a local variable, so the shader is
  // deselected before the test returns.
  GR_Shader_Set_Pending(nullptr);
  GR_Shader_Apply();
  GR_D3D_Finish_Frame(0);
}

TEST_F(GraphicsTest, GameShaderMatricesTransposeOnlyForKindOne) {
  std::vector<uint8_t> vs, ps;
  ShaderRecord shader = MakeGameShader(&vs, &ps);
  ASSERT_EQ(GR_Shader_Compile(&shader), 1);
  GR_Shader_Set_Pending(&shader);
  GR_Shader_Apply();
  float m[16];
  for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(i);
  GR_Shader_Set_Uniform_Matrices(0, 1, m);
  float out[16];
  std::memcpy(out, g_ShaderState.ppPrograms[shader.program]->uniforms[0].pData, 64);
  EXPECT_EQ(out[1], 1.0f);
  // The setter reads the kind from the record on each call, so changing it after compiling is
  // enough. With m[i] = i, a plain copy has 1 at index 1, while the transposed one has m[4] = 4
  // there and 1 at index 4.
  shader.kind = 1;
  GR_Shader_Set_Uniform_Matrices(0, 1, m);
  std::memcpy(out, g_ShaderState.ppPrograms[shader.program]->uniforms[0].pData, 64);
  EXPECT_EQ(out[1], 4.0f);
  EXPECT_EQ(out[4], 1.0f);
  GR_Shader_Set_Pending(nullptr);
  GR_Shader_Apply();
}

TEST_F(GraphicsTest, ShaderBlobsOutsideTheirBytesAreRefused) {
  std::vector<uint8_t> vs, ps;
  ShaderRecord shader = MakeGameShader(&vs, &ps);
  // 60 bytes cover the 52-byte header and only the start of the first table. The compile must
  // notice this from the size alone, as the vector behind the pointer is really longer.
  shader.pixelBlobSize = 60;  // the tables run past the readable bytes
  EXPECT_EQ(GR_Shader_Compile(&shader), 0);
  EXPECT_EQ(shader.program, -1);
  // A lone blob is the compiler's message.
  const char message[] = "ERROR: 0:1: bad";
  ShaderRecord failed{};
  failed.vertexBlob = reinterpret_cast<const uint8_t*>(message);
  // sizeof counts the closing zero, so the message arrives as a complete string.
  failed.vertexBlobSize = sizeof(message);
  EXPECT_EQ(GR_Shader_Compile(&failed), 0);
  ASSERT_NE(failed.errorText, nullptr);
  EXPECT_STREQ(failed.errorText, message);
  EXPECT_EQ(failed.errorStage, 0);
  // The error text is a separate block that belongs to the record's owner, so the test frees it.
  MemoryManager::Free(failed.errorText);
}

// --- The vertex-format builtins ---------------------------------------------------------------------

TEST_F(GraphicsTest, VertexFormatBuiltinsBuildFormatsAndReportMisuse) {
  RValue result = Real(0);
  g_console.clear();
  F_VertexFormatEnd(result, nullptr, nullptr, 0, nullptr);
  // Ending without a begun format gives -1 as well as the message, so a script can tell it from a
  // real id, which starts at 0x1000000.
  EXPECT_EQ(result.val, -1.0);
  EXPECT_NE(g_console.find("vertex_format_end(): Can't end format, you haven't started one yet."), std::string::npos) << g_console;
  F_VertexFormatAddColour(result, nullptr, nullptr, 0, nullptr);
  EXPECT_NE(g_console.find("vertex_format_add_colour(): haven't started a new format."), std::string::npos);
  F_VertexFormatBegin(result, nullptr, nullptr, 0, nullptr);
  // The second begin is refused but leaves the first format open, and the elements added below go
  // into that one.
  F_VertexFormatBegin(result, nullptr, nullptr, 0, nullptr);
  EXPECT_NE(g_console.find("vertex_format_begin(): Can't start a new format, still creating another one."), std::string::npos);
  F_VertexFormatAddPosition(result, nullptr, nullptr, 0, nullptr);
  F_VertexFormatAddColour(result, nullptr, nullptr, 0, nullptr);
  F_VertexFormatAddTextcoord(result, nullptr, nullptr, 0, nullptr);
  RValue custom[2] = {Real(7), Real(1)};
  F_VertexFormatAddCustom(result, nullptr, nullptr, 2, custom);
  EXPECT_NE(g_console.find("vertex_format_add_custom(): illegal types"), std::string::npos);
  custom[0] = Real(1);
  // The type is legal this time, so the usage is what gets refused. Both bad custom calls and the
  // normal with a surplus argument add nothing, which the count of 3 and the stride of 8 + 4 + 8 =
  // 20 confirm below.
  custom[1] = Real(15);
  F_VertexFormatAddCustom(result, nullptr, nullptr, 2, custom);
  EXPECT_NE(g_console.find("vertex_format_add_custom(): illegal usage"), std::string::npos);
  F_VertexFormatAddNormal(result, nullptr, nullptr, 1, custom);
  EXPECT_NE(g_console.find("vertex_format_add_normal(): Illegal argument count"), std::string::npos);
  F_VertexFormatEnd(result, nullptr, nullptr, 0, nullptr);
  EXPECT_EQ(result.val, static_cast<double>(0x1000000));
  const VertexFormat* f = VertexFormat_Get(0x1000000);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->count, 3);
  EXPECT_EQ(f->stride, 20u);
  EXPECT_EQ(f->usageMask, 7u);
  // The 33rd element of one format is refused.
  F_VertexFormatBegin(result, nullptr, nullptr, 0, nullptr);
  for (int i = 0; i < 32; ++i) F_VertexFormatAddPosition3D(result, nullptr, nullptr, 0, nullptr);
  // Cleared after the 32 accepted elements, so the message found must come from the 33rd.
  g_console.clear();
  F_VertexFormatAddPosition3D(result, nullptr, nullptr, 0, nullptr);
  EXPECT_NE(g_console.find("vertex_format_add_position_3d(): Too many elements"), std::string::npos) << g_console;
  F_VertexFormatEnd(result, nullptr, nullptr, 0, nullptr);
  // The refused element does no harm to the format: it can still be ended and keeps its 32
  // elements.
  EXPECT_EQ(VertexFormat_Get(static_cast<int32_t>(result.val))->count, 32);
}
