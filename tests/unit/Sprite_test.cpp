// Sprites: the packer's SPRT chunk loaded by the game-file loader (fields,
// masks, the table), damaged records refused, bounding boxes, mask building
// and the pixel tests; sprites made while the game runs, and the replay of
// the run-time image fuzz corpus.
#define TESS_CORPUS_REPLAY 1

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_RValue.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Support/DS/DS_Map.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Bitmap/TBitmap.h"
#include "Files/Base/GameFile.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"
#include "Files/Sprite/Vector/Sprite_Vector.h"
#include "Pack_Game.h"
#include "Pack_Sprite.h"
#include "Pack_Texture.h"
#include "Memory/MemoryManager.h"
#include "../../fuzz/SpriteImage_fuzz.cpp"
#include "CorpusReplay_fixture.h"
#include "ResourceLoad_fixture.h"
#include "VectorFile_fixture.h"
#include "port/os/OS.h"

using namespace draw_fixture;

namespace {

// A w x h picture, clear except where solid(x, y).
template <typename F>
std::vector<uint32_t> Picture(int w, int h, F solid) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (solid(x, y)) p[static_cast<size_t>(y) * w + x] = RGBA(255, 255, 255);
  return p;
}

// A sprite built as the packer builds it from PNG files.
PackSprite MakeSprite(PackTextures& textures, const std::string& name, int w, int h,
                      const std::vector<std::vector<uint32_t>>& frames, bool precise) {
  PackSprite s;
  s.name = name;
  s.width = w;
  s.height = h;
  s.precise = precise;
  for (size_t i = 0; i < frames.size(); ++i) s.frames.push_back(textures.AddPixels(w, h, Bytes(frames[i]), name));
  PackSprite_Compute(s, textures);
  return s;
}

class SpriteTest : public ResourceLoadTest<SpriteTable> {
 protected:
  // Writes FORM { SPRT, TPAG, TXTR, STRG } and loads it; the loader's result.
  int Load(const std::vector<PackSprite>& sprites, PackTextures& textures, uint32_t* sprtBody = nullptr) {
    return LoadChunk([&](PackImage& image) { PackChunk_SPRTSprites(image, sprites, textures); }, textures, sprtBody);
  }
};

// A one-frame sprite of bitmap frames made from pixels (textures made on the
// CPU side; no device needed).
CSprite* BitmapSprite(int w, int h, const std::vector<std::vector<uint32_t>>& frames, bool precise = true) {
  const int32_t index = Sprite_CreateFromSurface();
  CSprite* s = Sprite_Data(index);
  CBitmap32 first;
  first.InitFilled(w, h, 0);
  int32_t bytes = 0;
  std::memcpy(first.GetData(&bytes), frames[0].data(), frames[0].size() * 4);
  TBitmap* image = first.ToTBitmap();
  // Kept alpha, no colour keyed out; transparent for the box and the masks.
  s->CreateFromBitmap(image, precise, false, false, true, 0, 0, true);
  delete image;
  s->m_transparent = 1;
  s->ComputeBoundingBox();
  s->CreateMask();
  // Further frames go straight into the frame list.
  if (frames.size() > 1) {
    auto** list = static_cast<CBitmap32**>(MemoryManager::Alloc(static_cast<uint32_t>(sizeof(CBitmap32*) * frames.size()), __FILE__, __LINE__, MemoryFill::Zero));
    list[0] = s->m_ppBitmaps[0];
    for (size_t i = 1; i < frames.size(); ++i) {
      list[i] = new CBitmap32();
      list[i]->InitFilled(w, h, 0);
      std::memcpy(list[i]->GetData(&bytes), frames[i].data(), frames[i].size() * 4);
    }
    MemoryManager::Free(s->m_ppBitmaps);
    s->m_ppBitmaps = list;
    s->m_bitmapCount = s->m_numFrames = static_cast<int32_t>(frames.size());
    s->InitTexture();
    s->InitLocalTPE();
    s->ComputeBoundingBox();
    s->CreateMask();
  }
  return s;
}

}  // namespace

// --- The SPRT chunk --------------------------------------------------------------------------

TEST_F(SpriteTest, PackedSpritesLoadWithTheirFieldsMasksAndNames) {
  PackTextures textures;
  // 10 x 3 with a solid column 8 in the middle row and a dot at (1, 0).
  PackSprite dot = MakeSprite(textures, "spr_dot", 10, 3, {Picture(10, 3, [](int x, int y) { return (x == 8 && y == 1) || (x == 1 && y == 0); })}, true);
  dot.xOrigin = 0;
  PackSprite big = MakeSprite(textures, "spr_big", 32, 32, {Picture(32, 32, [](int, int) { return true; })}, false);
  // Three frames sharing one mask.
  PackSprite three = MakeSprite(textures, "spr_three", 4, 4,
                                {Picture(4, 4, [](int x, int) { return x == 0; }), Picture(4, 4, [](int x, int) { return x == 1; }),
                                 Picture(4, 4, [](int x, int) { return x == 3; })},
                                true);
  three.separateMasks = false;
  three.xOrigin = 2;
  three.yOrigin = 1;
  PackSprite_Compute(three, textures);
  PackSprite empty;
  empty.present = false;
  ASSERT_EQ(Load({dot, big, empty, three}, textures), 1) << g_console;

  ASSERT_EQ(g_Sprites.count, 4);
  CSprite* d = Sprite_Data(0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->m_pName, "spr_dot");
  EXPECT_EQ(d->m_index, 0);
  EXPECT_EQ(d->m_numFrames, 1);
  EXPECT_EQ(d->m_width, 10);
  EXPECT_EQ(d->m_height, 3);
  // The box of the solid pixels, read back from its four words.
  EXPECT_EQ(d->m_bboxLeft, 1);
  EXPECT_EQ(d->m_bboxTop, 0);
  EXPECT_EQ(d->m_bboxRight, 8);
  EXPECT_EQ(d->m_bboxBottom, 1);
  ASSERT_TRUE(d->m_hasMasks);
  EXPECT_EQ(d->m_maskCount, 1);
  // Column 8 lies in the second byte of its row.
  EXPECT_EQ(d->MaskPixel(0, 8, 1), 1);
  EXPECT_EQ(d->MaskPixel(0, 1, 0), 1);
  EXPECT_EQ(d->MaskPixel(0, 9, 1), 0);
  EXPECT_EQ(d->MaskPixel(0, 0, 0), 0);
  ASSERT_TRUE(d->HasBorrowedEntries());
  EXPECT_EQ(d->m_ppEntries[0]->sourceWidth, 10);

  CSprite* b = Sprite_Data(1);
  EXPECT_EQ(b->m_radius, 46) << "ceil of 45.25";
  EXPECT_FALSE(b->m_hasMasks);
  EXPECT_FALSE(b->m_precise);

  EXPECT_FALSE(Sprite_Exists(2));
  EXPECT_STREQ(Sprite_GetName(2), "<undefined>");
  EXPECT_STREQ(Sprite_GetName(-5), "<undefined>");

  CSprite* t = Sprite_Data(3);
  EXPECT_EQ(t->m_numFrames, 3);
  EXPECT_EQ(t->m_maskCount, 1);
  EXPECT_FALSE(t->m_maskPerFrame);
  EXPECT_EQ(t->m_radius, 4) << "origin (2, 1) on 4 x 4: ceil(sqrt(4 + 9))";
  EXPECT_EQ(t->WrapMask(2), 0);
  EXPECT_EQ(t->MaskPixel(0, 3, 2), 1) << "the one mask holds every frame's pixels";

  EXPECT_EQ(Sprite_Find("spr_three"), 3);
  EXPECT_EQ(Sprite_Find("spr_Three"), -1);
  EXPECT_EQ(Sprite_Delete(3), 1);
  EXPECT_EQ(Sprite_Delete(3), 0);
  EXPECT_EQ(Sprite_Find("spr_three"), -1);
  EXPECT_STREQ(Sprite_GetName(3), "<undefined>");

  // Wrapping of frame indices.
  CSprite four;
  four.m_numFrames = 4;
  EXPECT_EQ(four.WrapFrame(-1), 3);
  EXPECT_EQ(four.WrapFrame(9), 1);
  EXPECT_EQ(four.WrapFrame(-8), 0);
  EXPECT_EQ(four.WrapFrame(0), 0);
  EXPECT_EQ(four.WrapFrame(3), 3);
  EXPECT_EQ(four.WrapFrame(4), 0);
  EXPECT_EQ(four.WrapFrame(INT32_MIN), 0);

  // Image indices to frame numbers: floored, held in the int range, NaN 0.
  const struct {
    float index;
    int32_t frame;
  } indices[] = {
      {0.0f, 0}, {-0.0f, 0}, {1.7f, 1}, {2.999f, 2}, {-0.5f, -1}, {-1.0f, -1}, {-1.5f, -2},
      {8388607.5f, 8388607}, {-8388607.5f, -8388608}, {2147483520.0f, 2147483520}, {-2147483520.0f, -2147483520},
      {2147483648.0f, INT32_MAX}, {-2147483648.0f, INT32_MIN}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN},
      {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN}, {NAN, 0},
  };
  for (const auto& c : indices) EXPECT_EQ(Sprite_FloorFrame(c.index), c.frame) << c.index;
}

TEST_F(SpriteTest, DamagedRecordsAreRefusedWithoutReadingOutsideTheFile) {
  PackTextures textures;
  PackSprite s = MakeSprite(textures, "spr", 9, 2, {Picture(9, 2, [](int x, int) { return x < 5; })}, true);
  uint32_t body = 0;
  ASSERT_EQ(Load({s}, textures, &body), 1) << g_console;
  const std::vector<uint8_t> good = m_Image;
  const uint32_t record = ReadU32(body + 4);
  const uint32_t length = ReadU32(body - 4);
  Sprite_Free();
  GameFile_Free();

  const Damage cases[] = {
      {"count past the chunk", body, 1000},
      {"record outside the chunk", body + 4, body + length + 16},
      {"frame count past the record", record + 4 * 14, 0x40000000},
      {"negative frame count", record + 4 * 14, 0xFFFFFFFE},
      {"page item outside the file", record + 4 * 15, 0xFFFFFF00},
      {"mask count past the chunk", record + 4 * 16, 0x00100000},
      {"negative mask count", record + 4 * 16, 0xFFFFFFFF},
      {"width past the masks", record + 4 * 1, 0x7FFFFFFF},
      {"name outside the file", record, 0xFFFFFFF0},
  };
  ExpectEachDamageRefused(good, cases);
  // A sprite of no width has masks of no bytes: a count beyond its one frame
  // is refused before a table of that many masks is made.
  m_Image = good;
  PatchU32(record + 4 * 1, 0);
  PatchU32(record + 4 * 16, 0x10000000);
  g_console.clear();
  EXPECT_EQ(LoadBytes(m_Image), 0);
  EXPECT_NE(g_console.find("Bad game file"), std::string::npos) << g_console;
  Sprite_Free();
  GameFile_Free();
  // Untouched, it loads.
  m_Image = good;
  EXPECT_EQ(LoadBytes(m_Image), 1);
}

TEST_F(SpriteTest, RecordsOfOtherKindsKeepTheirKind) {
  // A record with frame count -1: kind word 16, then (kind 0) no frames and
  // the mask count in word 15; (kind 1) the vector data from word 18.
  PackImage image;
  image.Raw("FORM", 4);
  image.U32(0);
  const uint32_t chunk = image.BeginChunk("SPRT");
  image.U32(2);
  const uint32_t table = image.Pos();
  image.Zero(8);
  for (int32_t kind : {0, 1}) {
    image.PatchU32(table + 4 * static_cast<uint32_t>(kind), image.Pos());
    image.U32(0);
    for (int32_t v : {8, 8, 0, 7, 7, 0, 1, 0, 1, 0, 1, 4, 4, -1, 0, kind, 0}) image.I32(v);
    if (kind == 1) {
      const std::vector<uint8_t> square = vector_fixture::RedSquare();
      image.Raw(square.data(), square.size());
    }
  }
  image.EndChunk(chunk);
  image.PatchU32(4, image.Pos() - 8);
  ASSERT_EQ(LoadBytes(image.bytes), 1) << g_console;
  EXPECT_EQ(Sprite_Data(0)->m_kind, kSpriteKindBitmap);
  EXPECT_EQ(Sprite_Data(0)->m_numFrames, 0);
  EXPECT_EQ(Sprite_Data(0)->m_radius, 6) << "a record without masks still has its radius";
  EXPECT_EQ(Sprite_Data(1)->m_kind, kSpriteKindVector);
  EXPECT_EQ(Sprite_Data(1)->GetTexture(0), -1);
  // The record's flags stand for data from the game file: precise stays.
  EXPECT_EQ(Sprite_Data(1)->m_numFrames, 1);
  EXPECT_EQ(Sprite_Data(1)->m_width, 32);
  EXPECT_EQ(Sprite_Data(1)->m_precise, 1);
}

TEST_F(SpriteTest, SkeletonRecordsCarryTheirScrambledSkeleton) {
  // Byte i of a text is XORed with (0x5A + i) & 0xFF; twice gives it back.
  std::vector<uint8_t> text(300, 'a');
  Skeleton_Scramble(text.data(), 300);
  EXPECT_EQ(text[0], 'a' ^ 0x5A);
  EXPECT_EQ(text[1], 'a' ^ 0x5B);
  EXPECT_EQ(text[0xA6], 'a' ^ 0x00);
  EXPECT_EQ(text[0x100], 'a' ^ 0x5A);
  Skeleton_Scramble(text.data(), 300);
  EXPECT_EQ(text, std::vector<uint8_t>(300, 'a'));

  auto bytes = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
  PackTextures textures;
  PackSprite s;
  s.name = "spr_hero";
  s.skeleton = true;
  s.width = s.height = 20;
  s.skeletonJson = bytes(R"({"bones": [{"name": "root"}], "slots": [{"name": "body", "bone": "root", "attachment": "box"}],
      "skins": {"default": {"body": {"box": {"width": 4, "height": 4, "path": "white"}}}},
      "animations": {"walk": {}, "idle": {}}})");
  s.skeletonAtlas = bytes("page.png\nsize: 4,4\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
                          "white\n  rotate: false\n  xy: 0, 0\n  size: 4, 4\n  orig: 4, 4\n  offset: 0, 0\n  index: -1\n");
  s.skeletonImage = Pack_EncodePNG(2, 2, std::vector<uint8_t>(16, 255));
  s.pageWidth = s.pageHeight = 4;  // the page takes the record's size, not the image's
  uint32_t body = 0;
  ASSERT_EQ(Load({s}, textures, &body), 1) << g_console;
  const std::vector<uint8_t> good = m_Image;
  const uint32_t record = ReadU32(body + 4);
  const CSprite* hero = Sprite_Data(0);
  EXPECT_EQ(hero->m_kind, kSpriteKindSkeleton);
  EXPECT_EQ(hero->m_numFrames, 2147483647);
  EXPECT_EQ(hero->m_width, 20);
  ASSERT_NE(hero->m_pSkeleton, nullptr);
  ASSERT_TRUE(hero->m_pSkeleton->IsValid());
  EXPECT_EQ(hero->m_pSkeleton->m_pData->animations.size(), 2u);
  const skel::AtlasPage& page = hero->m_pSkeleton->m_pAtlas->pages.at(0);
  EXPECT_EQ(page.width, 4);
  EXPECT_NE(page.texture, -1);
  Sprite_Free();
  GameFile_Free();

  // Lengths that run past the record are refused.
  const Damage cases[] = {
      {"JSON past the chunk", record + 4 * 18, 0x7FFFFFFF},
      {"image past the chunk", record + 4 * 20, 0xFFFFFFF0},
  };
  ExpectEachDamageRefused(good, cases);
  // Texts the reader refuses leave a skeleton sprite that has no skeleton.
  m_Image = good;
  m_Image[record + 92] ^= 0xFF;
  g_console.clear();
  ASSERT_EQ(LoadBytes(m_Image), 1) << g_console;
  EXPECT_EQ(Sprite_Data(0)->m_kind, kSpriteKindSkeleton);
  EXPECT_EQ(Sprite_Data(0)->m_pSkeleton, nullptr);
  EXPECT_NE(g_console.find("Error: "), std::string::npos) << g_console;
}

// --- Bounding boxes ----------------------------------------------------------------------------

TEST_F(SpriteTest, BoundingBoxByMode) {
  CSprite* s = BitmapSprite(6, 5, {Picture(6, 5, [](int x, int y) { return x >= 2 && x <= 3 && y == 1; })});
  EXPECT_EQ(s->m_bboxLeft, 2);
  EXPECT_EQ(s->m_bboxTop, 1);
  EXPECT_EQ(s->m_bboxRight, 3);
  EXPECT_EQ(s->m_bboxBottom, 1);
  // Mode 1: the whole frame, clear edges or not.
  s->SetBoundingBoxMode(1);
  EXPECT_EQ(std::vector<int32_t>({s->m_bboxLeft, s->m_bboxTop, s->m_bboxRight, s->m_bboxBottom}), std::vector<int32_t>({0, 0, 5, 4}));
  // Out-of-range modes and the current mode change nothing.
  s->m_bboxLeft = 99;
  s->SetBoundingBoxMode(3);
  s->SetBoundingBoxMode(-1);
  s->SetBoundingBoxMode(1);
  EXPECT_EQ(s->m_bboxLeft, 99);
  EXPECT_EQ(s->m_bboxMode, 1);
  // Manual: the box is kept and only then can it be set.
  s->SetBoundingBoxMode(2);
  s->SetBoundingBox(1, 1, 2, 2);
  EXPECT_EQ(s->m_bboxRight, 2);
  s->SetBoundingBoxMode(0);
  s->SetBoundingBox(0, 0, 1, 1);
  EXPECT_EQ(s->m_bboxLeft, 2) << "automatic again, and SetBoundingBox ignored";

  // Wholly transparent: left = width - 1, top = height - 1, right = bottom = 0.
  CSprite* clear = BitmapSprite(6, 5, {Picture(6, 5, [](int, int) { return false; })});
  EXPECT_EQ(std::vector<int32_t>({clear->m_bboxLeft, clear->m_bboxTop, clear->m_bboxRight, clear->m_bboxBottom}),
            std::vector<int32_t>({5, 4, 0, 0}));
  EXPECT_TRUE(clear->m_hasMasks);
  // Not transparent: the whole frame.
  clear->m_transparent = 0;
  clear->ComputeBoundingBox();
  EXPECT_EQ(clear->m_bboxRight, 5);
}

// --- Masks -------------------------------------------------------------------------------------

TEST_F(SpriteTest, CollisionMasksByKindToleranceAndSharing) {
  // Frame 0: alpha 100 on the left half, 200 on the right; frame 1: only (0, 0).
  std::vector<uint32_t> f0(10 * 10), f1(10 * 10, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) f0[y * 10 + x] = RGBA(9, 9, 9, x < 5 ? 100 : 200);
  f1[0] = RGBA(9, 9, 9, 255);
  CSprite* s = BitmapSprite(10, 10, {f0, f1});
  ASSERT_EQ(s->m_numFrames, 2);

  // Precise with tolerance 128: only the 200 pixels; separate masks.
  s->SetCollisionMask(true, 0, 0, 0, 0, 0, 0, 128);
  EXPECT_EQ(s->MaskPixel(0, 4, 3), 0);
  EXPECT_EQ(s->MaskPixel(0, 5, 3), 1);
  EXPECT_EQ(s->MaskPixel(1, 5, 3), 0);
  EXPECT_EQ(s->MaskPixel(1, 0, 0), 1);
  // Shared: frame 1 also holds frame 0's solid pixels, frame 0 only its own.
  s->SetCollisionMask(false, 0, 0, 0, 0, 0, 0, 128);
  EXPECT_EQ(s->MaskPixel(1, 5, 3), 1);
  EXPECT_EQ(s->MaskPixel(1, 0, 0), 1);
  EXPECT_EQ(s->MaskPixel(0, 0, 0), 0);

  // Rectangle on a manual box, cut to the image.
  s->SetCollisionMask(true, 2, 8, 2, 12, 3, 1, 0);
  EXPECT_EQ(s->m_bboxRight, 12);
  EXPECT_EQ(s->MaskPixel(0, 8, 2), 1);
  EXPECT_EQ(s->MaskPixel(0, 9, 3), 1);
  EXPECT_EQ(s->MaskPixel(0, 7, 2), 0);
  EXPECT_EQ(s->MaskPixel(0, 8, 4), 0);

  // Ellipse on (0, 0, 9, 9): centre 4, radii 4.5.
  s->SetCollisionMask(true, 1, 0, 0, 0, 0, 2, 0);
  EXPECT_EQ(s->MaskPixel(0, 4, 0), 1);
  EXPECT_EQ(s->MaskPixel(0, 0, 0), 0);
  EXPECT_EQ(s->MaskPixel(0, 0, 4), 1);
  EXPECT_EQ(s->MaskPixel(0, 9, 9), 0);
  EXPECT_EQ(s->MaskPixel(0, 1, 1), 1);
  // Diamond: |dx| + |dy| < 1.
  s->SetCollisionMask(true, 1, 0, 0, 0, 0, 3, 0);
  EXPECT_EQ(s->MaskPixel(0, 4, 0), 1);  // 0 + 4/4.5
  EXPECT_EQ(s->MaskPixel(0, 2, 2), 1);  // 2/4.5 + 2/4.5
  EXPECT_EQ(s->MaskPixel(0, 1, 1), 0);  // 3/4.5 + 3/4.5, inside the ellipse but not the diamond
  EXPECT_EQ(s->MaskPixel(0, 4, 4), 1);

  // Precise off and on again rebuilds from alpha (bitmap frames).
  s->SetPrecise(false);
  EXPECT_FALSE(s->m_hasMasks);
  s->SetPrecise(true);
  EXPECT_TRUE(s->m_hasMasks);
  EXPECT_EQ(s->MaskPixel(0, 0, 0), 1);
}

TEST_F(SpriteTest, MasksFromRunsStayInsideTheMask) {
  CSprite* s = BitmapSprite(4, 2, {Picture(4, 2, [](int, int) { return true; })});
  // Runs: 3 solid, 2 clear, then 128 solid (cut at the mask's 8 bytes).
  const uint8_t runs0[] = {0x82, 0x01, 0xFF};
  const uint8_t* lists[] = {runs0, nullptr};
  const int32_t lengths[] = {3, 0};
  s->CreateMaskFromRuns(lists, lengths, 2);
  ASSERT_TRUE(s->m_hasMasks);
  EXPECT_EQ(s->m_maskCount, 2);
  const std::vector<uint8_t> mask0(s->m_pMasks[0].pBytes, s->m_pMasks[0].pBytes + 8);
  EXPECT_EQ(mask0, (std::vector<uint8_t>{1, 1, 1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(s->m_pMasks[1].pBytes[0], 0);
  // Missing lists change nothing; precise off leaves no masks.
  s->CreateMaskFromRuns(nullptr, lengths, 2);
  EXPECT_TRUE(s->m_hasMasks);
  s->m_precise = 0;
  s->CreateMaskFromRuns(lists, lengths, 2);
  EXPECT_FALSE(s->m_hasMasks);
}

// --- Pixel tests -------------------------------------------------------------------------------

TEST_F(SpriteTest, PixelTestsMapRoomPixelsIntoTheFrame) {
  // 8 x 8, solid in its top-left 4 x 4 quarter, origin (0, 0).
  CSprite* s = BitmapSprite(8, 8, {Picture(8, 8, [](int x, int y) { return x < 4 && y < 4; })});
  SpritePose pose{100, 50, 1, 1, 0, 100, 50, 107, 57};
  EXPECT_EQ(s->CollidePoint(0, pose, 101, 51), 1);
  EXPECT_EQ(s->CollidePoint(0, pose, 105, 51), 0);
  // Half a pixel left of the edge: u = -1 for the point test...
  EXPECT_EQ(s->CollidePoint(0, pose, 99.5f, 51), 0);
  // ...but 0 for the sprite test, which truncates.
  CSprite* other = BitmapSprite(1, 1, {Picture(1, 1, [](int, int) { return true; })});
  const SpritePose dot{99, 51, 1, 1, 0, 99, 51, 99, 51};
  EXPECT_EQ(s->CollideSprite(0, SpritePose{99.5f, 50, 1, 1, 0, 99, 50, 107, 57}, other, 0, dot), 1);

  // Rectangles: plain and scaled.
  EXPECT_EQ(s->CollideRectangle(0, pose, 103, 53, 110, 60), 1);
  EXPECT_EQ(s->CollideRectangle(0, pose, 104, 50, 110, 60), 0);
  SpritePose scaled{100, 50, 2, 2, 0, 100, 50, 115, 65};
  EXPECT_EQ(s->CollideRectangle(0, scaled, 107, 57, 120, 70), 1);
  EXPECT_EQ(s->CollideRectangle(0, scaled, 108, 50, 120, 70), 0);

  // Turned a quarter counter-clockwise: the solid quarter lies above.
  SpritePose turned{100, 50, 1, 1, 90, 100, 42, 107, 50};
  EXPECT_EQ(s->CollidePoint(0, turned, 101, 48), 1);
  EXPECT_EQ(s->CollidePoint(0, turned, 101, 52), 0);

  // Ellipse: the overlap pixels outside the ellipse are skipped.
  EXPECT_EQ(s->CollideEllipse(0, pose, 101, 51, 109, 59), 1);
  EXPECT_EQ(s->CollideEllipse(0, pose, 103, 53, 111, 61), 0) << "(103, 53) lies outside that ellipse";

  // Lines: a horizontal one either way round, and a steep one.
  EXPECT_EQ(s->CollideLine(0, pose, 150, 52, 90, 52), s->CollideLine(0, pose, 90, 52, 150, 52));
  EXPECT_EQ(s->CollideLine(0, pose, 90, 52, 150, 52), 1);
  EXPECT_EQ(s->CollideLine(0, pose, 90, 55, 150, 55), 0);
  EXPECT_EQ(s->CollideLine(0, pose, 101, 40, 103, 70), 1);
  EXPECT_EQ(s->CollideLine(0, pose, 106, 40, 107, 70), 0);

  // Sprite against sprite: disjoint masks in overlapping boxes do not touch.
  CSprite* corner = BitmapSprite(8, 8, {Picture(8, 8, [](int x, int y) { return x >= 6 && y >= 6; })});
  const SpritePose at{100, 50, 1, 1, 0, 100, 50, 107, 57};
  EXPECT_EQ(s->CollideSprite(0, pose, corner, 0, at), 0);
  EXPECT_EQ(s->CollideSprite(0, pose, corner, 0, SpritePose{97, 47, 1, 1, 0, 97, 47, 104, 54}), 1);

  // Without masks every test hits; without frames none does.
  other->FreeMasks();
  EXPECT_EQ(other->CollidePoint(0, dot, 500, 500), 1);
  // Against a sprite with masks, one without is solid over its frame: the
  // masked side decides, whichever of the two asks.
  const SpritePose clearDot{105, 51, 1, 1, 0, 105, 51, 105, 51}, solidDot{101, 51, 1, 1, 0, 101, 51, 101, 51};
  EXPECT_EQ(other->CollideSprite(0, clearDot, s, 0, pose), 0);
  EXPECT_EQ(s->CollideSprite(0, pose, other, 0, clearDot), 0);
  EXPECT_EQ(other->CollideSprite(0, solidDot, s, 0, pose), 1);
  EXPECT_EQ(s->CollideSprite(0, pose, other, 0, solidDot), 1);
  // Neither with masks: the boxes alone decide.
  EXPECT_EQ(other->CollideSprite(0, clearDot, other, 0, clearDot), 1);
  CSprite none;
  none.m_hasMasks = 1;
  none.m_maskCount = 1;
  EXPECT_EQ(none.CollidePoint(0, dot, 99, 51), 0);
  none.m_hasMasks = 0;
  none.m_maskCount = 0;
}

// --- The packer's project entries ----------------------------------------------------------------

TEST(SpritePackTest, ProjectEntriesReadFramesBoxesAndMasks) {
  char pattern[] = "/tmp/tess_sprt_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  auto write = [&](const std::string& name, int w, int h, const std::vector<uint32_t>& pixels) {
    const std::vector<uint8_t> png = Pack_EncodePNG(w, h, Bytes(pixels));
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
  };
  write("a.png", 3, 2, Picture(3, 2, [](int x, int y) { return x == 1 && y == 1; }));
  write("b.png", 3, 2, Picture(3, 2, [](int x, int y) { return x == 2 && y == 0; }));
  write("c.png", 4, 2, Picture(4, 2, [](int, int) { return true; }));

  auto read = [&](const char* text, PackTextures& textures) {
    json_object* json = json_tokener_parse(text);
    EXPECT_NE(json, nullptr) << text;
    std::vector<PackSprite> sprites;
    try {
      sprites = PackSprite_Read(json, dir, textures);
    } catch (...) {
      json_object_put(json);
      throw;
    }
    json_object_put(json);
    return sprites;
  };

  PackTextures textures;
  const std::vector<PackSprite> sprites =
      read(R"([{"name": "spr", "frames": ["a.png", "b.png"], "origin": [1, 2], "precise": true}, null,
               {"frames": ["a.png"], "bbox_mode": 2, "bbox": [0, 0, 9, 9], "precise": true, "separate_masks": false}])",
           textures);
  ASSERT_EQ(sprites.size(), 3u);
  const PackSprite& s = sprites[0];
  EXPECT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(s.xOrigin, 1);
  EXPECT_EQ(s.yOrigin, 2);
  EXPECT_EQ(std::vector<int32_t>({s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}), std::vector<int32_t>({1, 0, 2, 1}));
  ASSERT_EQ(s.masks.size(), 2u);
  EXPECT_EQ(s.masks[0], (std::vector<uint8_t>{0, 0, 0, 0, 1, 0}));
  EXPECT_FALSE(sprites[1].present);
  EXPECT_EQ(sprites[2].bboxRight, 9) << "a manual box is kept";
  EXPECT_EQ(sprites[2].masks.size(), 1u);

  // A skeleton sprite: its files as they are, its size from the JSON, the
  // page's size from the image.
  std::ofstream(dir + "/k.json") << R"({"skeleton": {"width": 20.4, "height": 9.6}, "bones": [{"name": "root"}]})";
  std::ofstream(dir + "/k.atlas") << "page.png\n";
  PackTextures none;
  const std::vector<PackSprite> skeletons =
      read(R"([{"name": "k", "skeleton": {"json": "k.json", "atlas": "k.atlas", "image": "c.png"}, "origin": [3, 4]}])", none);
  ASSERT_EQ(skeletons.size(), 1u);
  const PackSprite& k = skeletons[0];
  EXPECT_TRUE(k.skeleton);
  EXPECT_EQ(std::vector<int32_t>({k.width, k.height, k.pageWidth, k.pageHeight, k.xOrigin, k.bboxRight, k.bboxBottom}),
            std::vector<int32_t>({20, 10, 4, 2, 3, 19, 9}));
  EXPECT_EQ(std::string(k.skeletonAtlas.begin(), k.skeletonAtlas.end()), "page.png\n");
  EXPECT_EQ(none.Count(), 0u) << "a skeleton's image is not laid on the texture pages";

  const char* faults[] = {
      R"([{"skeleton": {"json": "k.json", "atlas": "k.atlas"}}])",                          // no image
      R"([{"skeleton": {"json": "k.json", "atlas": "k.atlas", "image": "k.atlas"}}])",      // not a PNG
      R"([{"skeleton": {"json": "k.atlas", "atlas": "k.atlas", "image": "c.png"}}])",       // not JSON
      R"([{"skeleton": {"json": "k.json", "atlas": "k.atlas", "image": "c.png", "x": 1}}])",
      R"([{"skeleton": {"json": "k.json", "atlas": "k.atlas", "image": "c.png"}, "frames": ["a.png"]}])",
      R"([{"frames": ["a.png", "c.png"]}])",         // sizes differ
      R"([{"name": "x"}])",                          // no frames
      R"([{"frames": ["a.png"], "bbox_mode": 2}])",  // manual without a box
      R"([{"frames": ["a.png"], "tolerance": 300}])",
      R"([{"frames": ["a.png"], "colour": 1}])",     // unknown key
      R"([{"frames": ["missing.png"]}])",
      R"([{"frames": ["a.png"], "origin": [1]}])",
      R"({"frames": []})",
  };
  for (const char* text : faults) {
    PackTextures t;
    EXPECT_THROW(read(text, t), PackError) << text;
  }
  std::filesystem::remove_all(dir);
}

// --- Sprites made while the game runs ----------------------------------------------------------

namespace {

// An installed and a local folder under /tmp for the run-time loaders, with
// files written into either.
class SpriteFilesTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    char pattern[] = "/tmp/tess_spr_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_Temp = pattern;
    std::filesystem::create_directories(m_Temp + "/inst");
    std::filesystem::create_directories(m_Temp + "/local");
    OS_SetInstalledFolder((m_Temp + "/inst").c_str());
    OS_SetLocalFolder((m_Temp + "/local/").c_str());
  }
  void TearDown() override {
    OS_SetInstalledFolder(nullptr);
    OS_SetLocalFolder(nullptr);
    std::filesystem::remove_all(m_Temp);
    SpriteTest::TearDown();
  }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(m_Temp + "/" + path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::string m_Temp;
};

// Column x of a w-wide picture in one of four colours by quarter.
std::vector<uint8_t> StripPNG(int w, int h) {
  const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = colours[x * 4 / w];
  return Pack_EncodePNG(w, h, Bytes(pixels));
}

}  // namespace

TEST_F(SpriteFilesTest, FilesAreCutIntoFramesAndFailedAddsAppendNothing) {
  // 12 x 2 in 3 frames: 4 wide each. With 5 frames: 2 wide, the last two
  // columns dropped.
  Write("inst/strip.png", StripPNG(12, 2));
  Write("inst/pic.gif", Pack_EncodePNG(3, 3, Bytes(std::vector<uint32_t>(9, kBlue))));
  Write("inst/junk.png", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
  Write("outside.png", StripPNG(4, 4));
  const int32_t strip = Sprite_Add("strip.png", 3, false, false, false, false, 1, 2);
  ASSERT_EQ(strip, 0);
  const CSprite* s = Sprite_Data(strip);
  EXPECT_STREQ(Sprite_GetName(strip), "__newsprite0");
  EXPECT_EQ(s->m_pName, Sprite_GetName(strip));
  EXPECT_EQ(s->m_numFrames, 3);
  EXPECT_EQ(s->m_width, 4);
  EXPECT_EQ(s->m_height, 2);
  EXPECT_EQ(s->m_xOrigin, 1);
  EXPECT_EQ(s->m_yOrigin, 2);
  ASSERT_EQ(s->m_bitmapCount, 3);
  // Columns 0-2 red, 3-5 green, 6-8 blue, 9-11 white.
  EXPECT_EQ(s->m_ppBitmaps[0]->GetPixel(2, 1), kRed);
  EXPECT_EQ(s->m_ppBitmaps[0]->GetPixel(3, 1), kGreen);
  EXPECT_EQ(s->m_ppBitmaps[1]->GetPixel(0, 0), kGreen) << "column 4";
  EXPECT_EQ(s->m_ppBitmaps[2]->GetPixel(0, 0), kBlue) << "column 8";
  EXPECT_EQ(s->m_ppBitmaps[2]->GetPixel(3, 0), kWhite) << "column 11";
  EXPECT_EQ(Sprite_Add("strip.png", 5, false, false, false, false, 0, 0), 1);
  EXPECT_EQ(Sprite_Data(1)->m_width, 2);
  EXPECT_EQ(Sprite_Data(1)->m_numFrames, 5);

  // Missing, undecodable, outside both roots, no name: -1 and nothing appended.
  for (const char* name : {"missing.png", "junk.png", "../outside.png", "/tmp/outside.png"})
    EXPECT_EQ(Sprite_Add(name, 1, false, false, false, false, 0, 0), -1) << name;
  EXPECT_EQ(Sprite_Add(nullptr, 1, false, false, false, false, 0, 0), -1);
  EXPECT_EQ(Sprite_AddAlpha("missing.png", 1, false, false, 0, 0), -1);
  EXPECT_EQ(g_Sprites.count, 2);

  // A PNG under a GIF name loads; 0 and negative frame counts give one frame.
  for (int32_t frames : {0, -4}) {
    const int32_t gif = Sprite_Add("pic.gif", frames, false, false, false, false, 0, 0);
    ASSERT_GE(gif, 0);
    EXPECT_EQ(Sprite_Data(gif)->m_numFrames, 1);
    EXPECT_EQ(Sprite_Data(gif)->m_width, 3);
  }
  EXPECT_EQ(g_Sprites.count, 4);

  // Replacing: a missing or undecodable file gives 0 and the frames stay; the
  // local folder's copy comes before the installed one.
  EXPECT_EQ(Sprite_Replace(strip, "missing.png", 1, true, false, false, true, 0, 0), 0);
  EXPECT_EQ(Sprite_Replace(strip, "junk.png", 1, true, false, false, true, 0, 0), 0);
  EXPECT_EQ(Sprite_Data(strip)->m_numFrames, 3);
  EXPECT_EQ(Sprite_Replace(9, "pic.gif", 1, true, false, false, true, 0, 0), 0) << "beyond the table";
  Write("local/pic.gif", StripPNG(8, 1));
  EXPECT_EQ(Sprite_Replace(strip, "pic.gif", 2, true, false, false, true, 0, 0), 1);
  EXPECT_EQ(Sprite_Data(strip)->m_numFrames, 2);
  EXPECT_EQ(Sprite_Data(strip)->m_width, 4);
  EXPECT_STREQ(Sprite_GetName(strip), "__newsprite0");
  EXPECT_EQ(Sprite_Data(strip)->m_index, strip);
  // With alpha kept, the background is not keyed out.
  EXPECT_EQ(Sprite_ReplaceAlpha(strip, "pic.gif", 1, false, false, 0, 0), 1);
  EXPECT_TRUE(Sprite_Data(strip)->m_transparent);
  EXPECT_EQ(Sprite_Data(strip)->m_ppBitmaps[0]->GetPixel(0, 0), kRed);
}

TEST_F(SpriteTest, FramesAreAppendedMergedAndTakeAlphaFromBitmapSprites) {
  CSprite* a = BitmapSprite(2, 2, {std::vector<uint32_t>(4, kRed)});
  // An image of another size is resized to the sprite's.
  CBitmap32 big;
  big.InitFilled(4, 4, 0x00FF00);
  TBitmap* image = big.ToTBitmap();
  EXPECT_EQ(a->AddFromBitmap(image, false, false, false), 1);
  delete image;
  EXPECT_EQ(a->m_numFrames, 2);
  EXPECT_EQ(a->m_ppBitmaps[1]->GetWidth(), 2);
  EXPECT_EQ(a->m_ppBitmaps[1]->GetPixel(1, 1), kGreen);
  EXPECT_EQ(a->m_localEntryCount, 2);

  // Merged with itself: its own frames once more.
  a->Merge(*a);
  EXPECT_EQ(a->m_numFrames, 4);
  EXPECT_EQ(a->m_ppBitmaps[3]->GetPixel(0, 0), kGreen);

  // Alpha from a one-frame sprite goes to every frame (source frames wrap).
  CSprite* mask = BitmapSprite(2, 2, {{0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu}});
  a->SetAlphaFromSprite(*mask);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a->m_ppBitmaps[i]->GetPixel(0, 0) >> 24, 0xFFu) << i;
    EXPECT_EQ(a->m_ppBitmaps[i]->GetPixel(1, 0) >> 24, 0u) << i;
  }

  // Assign copies the frames; a copy is independent of its source.
  const int32_t copy = Sprite_Duplicate(a->m_index);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(Sprite_Data(copy)->m_numFrames, 4);
  EXPECT_STREQ(Sprite_GetName(copy), ("__newsprite" + std::to_string(copy)).c_str());
  a->Merge(*mask);
  EXPECT_EQ(Sprite_Data(copy)->m_numFrames, 4);
  EXPECT_EQ(Sprite_Assign(copy, mask->m_index), 1);
  EXPECT_EQ(Sprite_Data(copy)->m_numFrames, 1);
  EXPECT_EQ(Sprite_Assign(copy, 99), 0);
  EXPECT_EQ(Sprite_Assign(99, copy), 0);
  EXPECT_EQ(Sprite_Duplicate(99), -1);
}

namespace {

struct SpriteDelivered {
  int32_t kind = -1;
  double id = -99, httpStatus = -99, status = -99;
} g_SpriteDelivered;

double SpriteMapReal(CDS_Map* map, const char* key) {
  RValue k{};
  RValue_SetString(&k, key);
  const DS_MapEntry* e = map->Find(&k);
  RValue_Free(&k);
  return e != nullptr ? e->value.val : -12345;
}

void SpriteDispatch(int32_t kind, int32_t asyncLoad) {
  g_SpriteDelivered.kind = kind;
  CDS_Map* map = DS_Map_Get(asyncLoad);
  if (map == nullptr) return;
  g_SpriteDelivered.id = SpriteMapReal(map, "id");
  g_SpriteDelivered.httpStatus = SpriteMapReal(map, "http_status");
  g_SpriteDelivered.status = SpriteMapReal(map, "status");
}

// The host's answer to the newest request, delivered by the asynchronous stage.
void Answer(int32_t status, const std::vector<uint8_t>& data) {
  char* copy = nullptr;
  if (!data.empty()) {
    copy = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(data.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(copy, data.data(), data.size());
  }
  ASSERT_NE(HTTP_ListHead(), nullptr);
  const int32_t size = static_cast<int32_t>(data.size());
  ASSERT_EQ(HTTP_QueueResult(HTTP_ListHead()->m_ID, status, copy, size, size, nullptr), 1);
  g_SpriteDelivered = SpriteDelivered{};
  HTTP_ServiceRequests(SpriteDispatch);
}

}  // namespace

TEST_F(SpriteTest, DownloadsCompleteOnlyIntoTheSpriteTheyWereStartedFor) {
  // The map pool lives for the run once made.
  DS_Map_Destroy(DS_Map_CreateFromPairs(0));
  m_Blocks = MemoryManager::BlocksInUse();
  const std::vector<uint8_t> png = StripPNG(8, 2);

  // The index comes at once; the sprite is empty until the data arrives.
  const int32_t index = Sprite_Add("http://127.0.0.1:9/strip.png", 2, false, false, false, false, 3, 0);
  ASSERT_EQ(index, 0);
  EXPECT_TRUE(Sprite_Exists(index));
  EXPECT_EQ(Sprite_Data(index)->m_numFrames, 0);
  Answer(200, png);
  EXPECT_EQ(g_SpriteDelivered.kind, 60);
  EXPECT_EQ(g_SpriteDelivered.id, index);
  EXPECT_EQ(g_SpriteDelivered.httpStatus, 200);
  EXPECT_EQ(g_SpriteDelivered.status, 0);
  EXPECT_EQ(Sprite_Data(index)->m_numFrames, 2);
  EXPECT_EQ(Sprite_Data(index)->m_width, 4);
  EXPECT_EQ(Sprite_Data(index)->m_xOrigin, 3);
  EXPECT_STREQ(Sprite_Data(index)->m_pName, "__newsprite0");

  // No data: status -1, nothing decoded. Junk: the message.
  const int32_t other = Sprite_Add("https://127.0.0.1:9/none", 1, false, false, false, false, 0, 0);
  Answer(404, {});
  EXPECT_EQ(g_SpriteDelivered.status, -1);
  EXPECT_EQ(g_SpriteDelivered.httpStatus, 404);
  EXPECT_EQ(Sprite_Data(other)->m_numFrames, 0);
  g_console.clear();
  EXPECT_EQ(Sprite_Replace(other, "https://127.0.0.1:9/junk", 1, false, false, false, false, 0, 0), 0);
  Answer(200, {0x89, 'P', 'N', 'G', 1, 2, 3});
  EXPECT_NE(g_console.find("Failed to decode data in Sprite_Add https://127.0.0.1:9/junk\n"), std::string::npos)
      << g_console;

  // Deleted meanwhile: the event still comes, the slot stays empty.
  const int32_t gone = Sprite_Add("http://127.0.0.1:9/gone.png", 1, false, false, false, false, 0, 0);
  Sprite_Delete(gone);
  Answer(200, png);
  EXPECT_EQ(g_SpriteDelivered.kind, 60);
  EXPECT_EQ(g_SpriteDelivered.id, gone);
  EXPECT_FALSE(Sprite_Exists(gone));
  // Deleted and filled again by a replacement: the new sprite is not the one
  // the download was for.
  EXPECT_EQ(Sprite_Add("http://127.0.0.1:9/again.png", 1, false, false, false, false, 0, 0), gone + 1);
  Sprite_Delete(gone + 1);
  EXPECT_EQ(Sprite_Assign(gone + 1, index), 1);
  Answer(200, StripPNG(1, 1));
  EXPECT_EQ(Sprite_Data(gone + 1)->m_numFrames, 2) << "kept what it was assigned";
  // Refilled in place by an assignment, or by a later request for the slot.
  Sprite_Replace(other, "http://127.0.0.1:9/first.png", 1, false, false, false, false, 0, 0);
  Sprite_Assign(other, index);
  Answer(200, StripPNG(1, 1));
  EXPECT_EQ(Sprite_Data(other)->m_width, 4);
  Sprite_Replace(other, "http://127.0.0.1:9/older.png", 1, false, false, false, false, 0, 0);
  HTTP_REQ_CONTEXT* older = HTTP_ListHead();
  Sprite_Replace(other, "http://127.0.0.1:9/newer.png", 1, false, false, false, false, 0, 0);
  char* bytes = static_cast<char*>(MemoryManager::Alloc(static_cast<uint32_t>(png.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(bytes, png.data(), png.size());
  ASSERT_EQ(HTTP_QueueResult(older->m_ID, 200, bytes, static_cast<int32_t>(png.size()), 0, nullptr), 1);
  HTTP_ServiceRequests(SpriteDispatch);
  EXPECT_EQ(Sprite_Data(other)->m_width, 4) << "the older request was dropped";
  Answer(200, StripPNG(3, 1));
  EXPECT_EQ(Sprite_Data(other)->m_width, 3);
}

TEST_F(SpriteTest, DownloadedDataDecodesByItsLeadingBytesAndTheCorpusReplays) {
  const struct {
    const char* file;
    int loads;
    int32_t width;
  } seeds[] = {{"jpeg_6x2", 1, 3}, {"gif_2x1", 1, 1}, {"png_cells", 1, 4}, {"text", 0, 1}};
  for (const auto& seed : seeds) {
    std::ifstream in(std::filesystem::path(TESS_SOURCE_DIR) / "fuzz" / "corpus" / "SpriteImage" / seed.file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CSprite sprite;
    EXPECT_EQ(sprite.DecodeData(bytes.data(), static_cast<uint32_t>(bytes.size()), 2, true, false, false, 0, 0, true),
              seed.loads)
        << seed.file;
    EXPECT_EQ(sprite.m_width, seed.width) << seed.file;
    EXPECT_EQ(sprite.m_numFrames, seed.loads ? 2 : 0) << seed.file;
  }
  // A PNG is not decoded from data that does not begin as one.
  const std::vector<uint8_t> png = StripPNG(4, 1);
  std::vector<uint8_t> shifted(png.begin(), png.end());
  shifted[0] = 0;
  CSprite sprite;
  EXPECT_EQ(sprite.DecodeData(shifted.data(), static_cast<uint32_t>(shifted.size()), 1, true, false, false, 0, 0, true), 0);
  g_console.clear();
  EXPECT_GT(corpus_replay::ForEachInput("SpriteImage", SpriteImage_FuzzOne), 0);
  GR_Texture_Free_All();
}
