// Vector sprites: reading the data with bounds, the sizes and flags the
// loader sets, gradient colours, and drawing frames with clipping layers.
#include <gtest/gtest.h>

#include "DrawDevice_fixture.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Vector_Data.h"
#include "Files/Graphics/Bitmap32.h"
#include "HostFolders_fixture.h"
#include "Memory/MemoryManager.h"
#include "VectorFile_fixture.h"

using namespace vector_fixture;

namespace {

int Load(CSprite& s, const std::vector<uint8_t>& bytes, int32_t xo = 0, int32_t yo = 0) {
  return s.LoadVector(bytes.data(), static_cast<uint32_t>(bytes.size()), xo, yo, false);
}

TEST(VectorData, RedSquareOf640UnitsIsA32PixelSpriteOfOneFrameWithPreciseOff) {
  CSprite s;
  ASSERT_EQ(Load(s, RedSquare()), 1);
  EXPECT_EQ(s.m_width, 32);
  EXPECT_EQ(s.m_height, 32);
  EXPECT_EQ(s.m_numFrames, 1);
  EXPECT_EQ(s.m_precise, 0);
  EXPECT_EQ(s.m_bboxLeft, 0);
  EXPECT_EQ(s.m_bboxRight, 32);
  EXPECT_EQ(s.m_bboxBottom, 32);
  EXPECT_EQ(s.m_radius, 45);  // sqrt(32^2 + 32^2) truncated
  // The frame's bounds, in pixels too (left, top, right, bottom).
  Bitmap32Rect* frame = s.GetFrameBounds(0);
  EXPECT_EQ(frame->right, 32);
  EXPECT_EQ(frame->bottom, 32);
  MemoryManager::Free(frame);
  // The full-image box, then the automatic box again: the bounds.
  s.m_kind = kSpriteKindVector;
  s.SetBoundingBoxMode(1);
  EXPECT_EQ(s.m_bboxRight, 31);
  s.SetBoundingBoxMode(0);
  EXPECT_EQ(s.m_bboxRight, 32);
  EXPECT_EQ(s.m_bboxBottom, 32);
  const VectorMesh& m = s.m_pVector->pItems[0].pGroups[0].pMeshes[0];
  EXPECT_EQ(m.fillVertexCount, 4);
  EXPECT_EQ(m.fillTriangleCount, 2);
  EXPECT_EQ(m.fillStyle, 0);
  EXPECT_EQ(m.lineStyle, -1);
}

TEST(VectorData, ABitmapFillResolvesToTheFirstEarlierItemWithItsId) {
  Fill fill;
  fill.type = 3;
  fill.bitmapId = 7;
  Words w;
  w.U32(0);
  w.I32(3);
  // A bitmap item of id 7 after the first shape, before the second; an
  // unknown bitmap format keeps it without texture.
  Shape(w, 1, fill, 640);
  w.I32(2);
  w.I32(7);
  for (uint32_t v : {99u, 1u, 1u, 0u, 0u, 0u}) w.U32(v);
  Shape(w, 2, fill, 640);
  Frames(w, 640, 640, {{0, 1}});
  CSprite s;
  ASSERT_EQ(Load(s, w.bytes), 1);
  EXPECT_EQ(s.m_pVector->pItems[0].pGroups[0].pFills[0].bitmapIndex, -1);
  EXPECT_EQ(s.m_pVector->pItems[2].pGroups[0].pFills[0].bitmapIndex, 1);
  EXPECT_EQ(s.m_pVector->pItems[1].textureId, -1);
}

TEST(VectorData, GradientColoursFollowTheEntries) {
  VectorGradientEntry two[2] = {{0, 0xFF0000FFu}, {255, 0xFF00FF00u}};
  VectorGradient g{};
  g.entryCount = 2;
  g.pEntries = two;
  // f = 128 * 256 / 255 = 128: red 255 * 128 / 256 = 127, green 0 + 128 * 255 / 256 = 127,
  // alpha 127 + 127.
  EXPECT_EQ(Vector_GradientColour(&g, 128), 0xFE007F7Fu);
  EXPECT_EQ(Vector_GradientColour(&g, -5), 0xFF0000FFu);
  EXPECT_EQ(Vector_GradientColour(&g, 300), 0xFF00FF00u);
  VectorGradientEntry late[2] = {{40, 0xFF123456u}, {200, 0xFF654321u}};
  g.pEntries = late;
  for (int r : {0, 20, 39}) EXPECT_EQ(Vector_GradientColour(&g, r), 0xFF123456u) << r;
  EXPECT_EQ(Vector_GradientColour(&g, 255), 0xFF654321u);
  // Two entries at one ratio give the first of them.
  VectorGradientEntry same[2] = {{100, 1u}, {100, 2u}};
  g.pEntries = same;
  EXPECT_EQ(Vector_GradientColour(&g, 100), 1u);
}

TEST(VectorData, AVersionedHeaderCarriesTablesAndFringeCounts) {
  Words w;
  w.U32(0x80000006u);  // tables of 6 bytes, version 6
  w.U32(6);
  w.U32(0xD9FFD8FFu);
  w.U32(0x0000D9FFu);
  w.I32(1);
  w.I32(1);
  w.I32(1);
  for (int i = 0; i < 4; ++i) w.U32(0);
  for (int32_t v : {1, 1, 0, 1}) w.I32(v);
  w.I32(1);
  w.U32(kRed);
  // 4 fill vertices, 2 triangles, 1 fill fringe edge, 4 fringe vectors, no line fringe.
  for (int32_t v : {0, 0, -1, 4, 0, 2, 0, 0, 1, 4, 0, 0}) w.I32(v);
  for (float v : {0.f, 0.f, 640.f, 0.f, 640.f, 640.f, 0.f, 640.f}) w.F32(v);
  for (int32_t v : {0, 1, 2, 0, 2, 3, 0, 1}) w.I32(v);
  for (float v : {0.f, -1.f, 0.f, -1.f, 1.f, 0.f, 1.f, 0.f}) w.F32(v);
  Frames(w, 640, 640, {{0, 1}});
  CSprite s;
  ASSERT_EQ(Load(s, w.bytes), 1);
  const VectorMesh& m = s.m_pVector->pItems[0].pGroups[0].pMeshes[0];
  EXPECT_EQ(m.fillFringeEdgeCount, 1);
  EXPECT_EQ(m.fillFringeVectorCount, 4);
  EXPECT_FLOAT_EQ(m.pFillFringeVectors[1], -1.0f);
}

// Damaged data: each is refused without reading outside it, and the sprite
// keeps what it had.
TEST(VectorData, DamagedDataIsRefusedAndLeavesTheSpriteUnchanged) {
  const std::vector<uint8_t> good = RedSquare();
  auto patched = [&](size_t word, uint32_t value) {
    std::vector<uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b[word * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
    return b;
  };
  // Word layout of RedSquare: 0 header, 1 item count, 2 type, 3 id, 4-7, 8
  // groups, 9 fills, 10 lines, 11 meshes, 12 fill type, 13 colour, 14-21 mesh
  // words (17 vertex count, 19 triangle count), 22-29 vertices, 30-35
  // triangles, 36 unused, 37 frames, 38-41 bounds, 42 masks, 43 mask w, 44
  // mask h, 45 object count, 46-49, 50 drawn, 51 item.
  Words bigTriangles;
  bigTriangles.U32(0);
  bigTriangles.I32(1);
  Shape(bigTriangles, 1, Fill{}, 640, 0, 0, 2);  // index 5 of 4 vertices
  Frames(bigTriangles, 640, 640, {{0, 1}});
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
      {"tables past the end", patched(0, 0x7FFFFFF0u)},
      {"huge item count", patched(1, 0x10000000u)},
      {"negative item count", patched(1, 0xFFFFFFFFu)},
      {"huge vertex count", patched(17, 0x20000000u)},
      {"triangle index past the vertices", bigTriangles.bytes},
      {"fill style past the styles", patched(15, 3)},
      {"huge frame count", patched(37, 0x7FFFFFFFu)},
      {"object item past the items", patched(51, 1)},
      {"masks without a size", patched(42, 1)},
      {"empty", {}},
  };
  for (const auto& [what, bytes] : cases) {
    CSprite s;
    ASSERT_EQ(Load(s, good, 3, 4), 1);
    EXPECT_EQ(Load(s, bytes), 0) << what;
    EXPECT_EQ(s.m_numFrames, 1) << what;
    EXPECT_EQ(s.m_xOrigin, 3) << what;
    EXPECT_NE(s.m_pVector, nullptr) << what;
  }
}

TEST(VectorData, AVectorFileLoadsFromTheLocalFolderFirstAndAMissingOneFails) {
  HostFolders folders;
  folders.Make("/tmp/tess_vector_XXXXXX");
  const std::vector<uint8_t> bytes = RedSquare();
  WriteHostFile(folders.temp + "/inst/art/square.kvs", std::string(bytes.begin(), bytes.end()));
  CSprite s;
  EXPECT_EQ(s.LoadVectorFile("art/square.kvs", 16, 16), 1);
  EXPECT_EQ(s.m_kind, kSpriteKindVector);
  EXPECT_EQ(s.m_xOrigin, 16);
  CSprite missing;
  EXPECT_EQ(missing.LoadVectorFile("art/none.kvs", 0, 0), 0);
  EXPECT_EQ(missing.m_kind, kSpriteKindBitmap);
  EXPECT_EQ(missing.LoadVectorFile("../../etc/passwd", 0, 0), 0);
  folders.Remove();
}

using draw_fixture::kBlack;
using VectorDraw = draw_fixture::DrawDeviceTest;

// Solid colours go through the colour transform's integer steps (255 x 255 /
// 256 = 254) and blending: the red, green and blue of a pixel within 3 of
// the colour's.
::testing::AssertionResult Near(uint32_t pixel, uint32_t colour) {
  for (int s = 0; s < 24; s += 8) {
    const int a = static_cast<int>((pixel >> s) & 0xFF), b = static_cast<int>((colour >> s) & 0xFF);
    if (a - b > 3 || b - a > 3) return ::testing::AssertionFailure() << std::hex << pixel << " is not " << colour;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(VectorDraw, TheRedSquareDrawsAt32PixelsAndTilingWithScaleZeroDrawsNothing) {
  CSprite s;
  ASSERT_EQ(Load(s, RedSquare()), 1);
  s.m_kind = kSpriteKindVector;
  s.Draw(0, 10, 20);
  std::vector<uint32_t> screen = Screen();
  EXPECT_TRUE(Near(screen[20 * draw_fixture::kSize + 10], draw_fixture::kRed));
  EXPECT_TRUE(Near(screen[51 * draw_fixture::kSize + 41], draw_fixture::kRed));
  EXPECT_TRUE(Near(screen[52 * draw_fixture::kSize + 42], kBlack));
  EXPECT_TRUE(Near(screen[19 * draw_fixture::kSize + 10], kBlack));
  Clear();
  s.DrawTiled(0, true, true, 0, 0, 0.0f, 1.0f, 0xFFFFFF, 1.0f, 0, 0, 100, 100);
  s.DrawTiled(0, true, true, 0, 0, 1.0f, 0.0f, 0xFFFFFF, 1.0f, 0, 0, 100, 100);
  screen = Screen();
  for (uint32_t p : screen) ASSERT_TRUE(Near(p, kBlack));
  // Tiled at scale 1 the copies cover the whole area.
  s.DrawTiled(0, true, true, 5, 5, 1.0f, 1.0f, 0xFFFFFF, 1.0f, 0, 0, 100, 100);
  screen = Screen();
  for (uint32_t p : screen) ASSERT_TRUE(Near(p, draw_fixture::kRed));
  // An area of 0x40000001 pixels each way: only the copies the view shows
  // are drawn, and they cover it.
  Clear();
  s.DrawTiled(0, true, true, 5, 5, 1.0f, 1.0f, 0xFFFFFF, 1.0f, 0, 0, 1073741825.0f, 1073741825.0f);
  screen = Screen();
  for (uint32_t p : screen) ASSERT_TRUE(Near(p, draw_fixture::kRed));
}

TEST_F(VectorDraw, AClippingLayerOfDepth5ClipsUpToDepth5AndStopsAtDepth6) {
  Words w;
  w.U32(0);
  w.I32(3);
  Shape(w, 1, Solid(kGreen), 320);  // the clipping shape: 16 x 16 pixels
  Shape(w, 2, Solid(kRed), 640);
  Shape(w, 3, Solid(kBlue), 640);
  Frames(w, 1600, 640,
         {{0, 1, 5}, {1, 3, 0}, {1, 5, 0, 0, 640}, {2, 6, 0, 800, 0}});
  CSprite s;
  ASSERT_EQ(Load(s, w.bytes), 1);
  s.m_kind = kSpriteKindVector;
  s.Draw(0, 0, 0);
  const std::vector<uint32_t> screen = Screen();
  auto at = [&](int x, int y) { return screen[y * draw_fixture::kSize + x]; };
  EXPECT_TRUE(Near(at(5, 5), draw_fixture::kRed));     // inside the layer
  EXPECT_TRUE(Near(at(20, 5), kBlack));                // depth 3 outside the layer
  EXPECT_TRUE(Near(at(5, 5 + 32), kBlack));            // depth 5, clipped as well
  EXPECT_TRUE(Near(at(45, 5), draw_fixture::kBlue));   // depth 6: the layer has ended
  EXPECT_TRUE(Near(at(70, 25), draw_fixture::kBlue));
  // The layer itself writes no colour and the stencil is off again.
  EXPECT_EQ(GR_RenderState_Get(RS_STENCILENABLE), 0);
}

TEST_F(VectorDraw, ColourAndAlphaTransformSolidFills) {
  CSprite s;
  ASSERT_EQ(Load(s, RedSquare()), 1);
  s.m_kind = kSpriteKindVector;
  GR_D3D_Set_Blend_Mode(0);
  // A green draw colour on a red fill gives black; alpha 0 draws nothing.
  s.DrawExt(0, 0, 0, 1, 1, 0, 0x00FF00, 1.0f);
  s.DrawExt(0, 50, 50, 1, 1, 0, 0xFFFFFF, 0.0f);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_TRUE(Near(screen[10 * draw_fixture::kSize + 10], kBlack));
  EXPECT_TRUE(Near(screen[60 * draw_fixture::kSize + 60], kBlack));
}

TEST_F(VectorDraw, AMeshOfManyTrianglesDrawsInRequestsWithinTheBatcherLimit) {
  // 12000 triangles (36000 vertices) over 4 vertices.
  Words w;
  w.U32(0);
  w.I32(1);
  w.I32(1);
  w.I32(1);
  for (int i = 0; i < 4; ++i) w.U32(0);
  for (int32_t v : {1, 1, 0, 1, 1}) w.I32(v);
  w.U32(kRed);
  for (int32_t v : {0, 0, -1, 4, 0, 12000, 0, 0}) w.I32(v);
  for (float v : {0.f, 0.f, 640.f, 0.f, 640.f, 640.f, 0.f, 640.f}) w.F32(v);
  for (int t = 0; t < 12000; ++t)
    for (int32_t v : {0, 1, 2}) w.I32(t % 2 == 0 ? v : (v == 1 ? 3 : v));
  Frames(w, 640, 640, {{0, 1}});
  CSprite s;
  ASSERT_EQ(Load(s, w.bytes), 1);
  s.m_kind = kSpriteKindVector;
  s.Draw(0, 0, 0);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_TRUE(Near(screen[5 * draw_fixture::kSize + 25], draw_fixture::kRed));
  EXPECT_TRUE(Near(screen[25 * draw_fixture::kSize + 5], draw_fixture::kRed));
}

TEST_F(VectorDraw, GradientAndBitmapFillsDrawTheirTextures) {
  Fill gradient;
  gradient.type = 2;
  gradient.entries = {{0, kBlue}, {255, kBlue}};
  Fill bitmap;
  bitmap.type = 3;
  bitmap.bitmapId = 9;
  Words w;
  w.U32(0);
  w.I32(3);
  Bitmap(w, 9, 2, 2, kGreen);
  Shape(w, 1, gradient, 320);
  Shape(w, 2, bitmap, 320);
  Frames(w, 1280, 320, {{1, 1}, {2, 2, 0, 640, 0}});
  CSprite s;
  ASSERT_EQ(Load(s, w.bytes), 1);
  s.m_kind = kSpriteKindVector;
  ASSERT_GE(s.m_pVector->pItems[0].textureId, 0);
  s.Draw(0, 0, 0);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_TRUE(Near(screen[8 * draw_fixture::kSize + 8], draw_fixture::kBlue));
  EXPECT_TRUE(Near(screen[8 * draw_fixture::kSize + 40], draw_fixture::kGreen));
}

}  // namespace
