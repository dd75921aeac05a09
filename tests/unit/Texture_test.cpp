// The texture table, textures from images, page items and texture values, and
// the textured quads on the headless device: a project's pictures packed into
// TPAG and TXTR, loaded by the game-file loader and drawn, then read back.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/RenderState.h"
#include "Files/Graphics_API/VertexFormat.h"
#include "Files/Graphics_API/D3DDeviceM.h"
#include "Files/Graphics_API/ShadersM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Startup/Runner_Load.h"
#include "Pack_Game.h"
#include "Pack_Texture.h"
#include "Memory/MemoryManager.h"
#include "Scallenwick/Direct3DBase.h"
#include "port/gpu/Gpu.h"

#include "DrawDevice_fixture.h"

namespace {

using console_capture::CaptureConsole;
using draw_fixture::Bytes;
using draw_fixture::g_console;
using draw_fixture::kBlack;
using draw_fixture::kBlue;
using draw_fixture::kGreen;
using draw_fixture::kRed;
using draw_fixture::kSize;
using draw_fixture::Picture4x3;
using draw_fixture::RGBA;

std::vector<uint8_t> PNG(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) { return Pack_EncodePNG(w, h, Bytes(pixels)); }

std::vector<uint8_t> Raw(uint32_t w, uint32_t h, uint32_t depth, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> raw = {'R', 'A', 'W', ' '};
  for (uint32_t v : {w, h, depth})
    for (int i = 0; i < 4; ++i) raw.push_back(static_cast<uint8_t>(v >> (8 * i)));
  raw.insert(raw.end(), pixels.begin(), pixels.end());
  return raw;
}

// The table and the list of textures start and end empty.
class TextureTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CaptureConsole();
    m_Blocks = MemoryManager::BlocksInUse();
  }
  void TearDown() override {
    GR_Texture_Free_All();
    while (CTexture_First() != nullptr) CTexture_Free(CTexture_First());
    GR_D3D_Reset_Batch();
    EXPECT_EQ(MemoryManager::BlocksInUse(), m_Blocks);
    console_capture::ReleaseConsole();
  }
  uint32_t m_Blocks = 0;
};

}  // namespace

// --- Table and textures ------------------------------------------------------------------

TEST_F(TextureTableTest, BlankTexturesRoundUpButRenderTargetsKeepTheirSize) {
  const int blank = GR_Texture_Create_Blank(100, 60, false);
  ASSERT_TRUE(GR_Texture_Exists(blank));
  EXPECT_EQ(GR_Texture_Get(blank)->Width(), 128);
  EXPECT_EQ(GR_Texture_Get(blank)->Height(), 64);
  EXPECT_FLOAT_EQ(GR_Texture_Get_Width(blank), 100.0f / 128);
  EXPECT_FLOAT_EQ(GR_Texture_Get_Height(blank), 60.0f / 64);
  const int target = GR_Texture_Create_Blank(100, 60, true);
  EXPECT_EQ(GR_Texture_Get(target)->Width(), 100);
  EXPECT_EQ(GR_Texture_Get(target)->Height(), 60);
  EXPECT_FLOAT_EQ(GR_Texture_Get_Width(target), 1.0f);
  // Sides past the largest texture are cut to 4096, and the CPU copy is made
  // for the cut size.
  const int wide = GR_Texture_Create_Blank(5000, 10, false);
  CTexture* t = GR_Texture_Get(wide);
  EXPECT_EQ(t->Width(), 4096);
  EXPECT_EQ(t->Height(), 16);
  EXPECT_EQ(MemoryManager::GetSize(t->pPixels), (4096u * 16 + 4) * 4);
  EXPECT_FLOAT_EQ(GR_Texture_Get_Width(12345), 1.0f);
  EXPECT_FLOAT_EQ(GR_Texture_Get_Height(-1), 1.0f);
}

TEST_F(TextureTableTest, FreedIdsAreReused) {
  int ids[5];
  for (int& id : ids) id = GR_Texture_Create_Blank(8, 8, false);
  EXPECT_EQ(ids[3], 3);
  GR_Texture_Free(3);
  EXPECT_FALSE(GR_Texture_Exists(3));
  EXPECT_EQ(GR_Texture_Get(3), nullptr);
  GR_Texture_Free(3);  // twice: nothing
  EXPECT_EQ(GR_Texture_Create_Blank(4, 4, false), 3);
  EXPECT_EQ(GR_Texture_Get(3)->Width(), 4);
  EXPECT_EQ(GR_Texture_Create_Blank(4, 4, false), 5);
}

TEST_F(TextureTableTest, PixelBuffersAndImageBuffers) {
  const std::vector<uint32_t> pixels = {kRed, kGreen, kBlue};
  const std::vector<uint8_t> bytes = Bytes(pixels);
  const int id = GR_Texture_Create_From_Buffer(3, 1, bytes.data(), static_cast<uint32_t>(bytes.size()));
  CTexture* t = GR_Texture_Get(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 4);
  EXPECT_EQ(t->Height(), 1);
  EXPECT_FLOAT_EQ(GR_Texture_Get_Width(id), 0.75f);
  // The spare column repeats the last pixel.
  EXPECT_EQ(t->pPixels[2], kBlue);
  EXPECT_EQ(t->pPixels[3], kBlue);

  // Image data is copied: the caller's buffer may go.
  std::vector<uint8_t> png = PNG(3, 2, {kRed, kGreen, kBlue, kBlue, kGreen, kRed});
  const int image = GR_Texture_Create_From_Buffer(3, 2, png.data(), static_cast<uint32_t>(png.size()));
  png.assign(png.size(), 0);
  CTexture* u = GR_Texture_Get(image);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->Width(), 3);
  EXPECT_EQ(u->Height(), 2);
  EXPECT_EQ(u->pPixels[5], kRed);
  EXPECT_EQ(GR_Texture_Create_From_Buffer(0, 0, nullptr, 0), 2);
  EXPECT_EQ(GR_Texture_Get(2), nullptr);
}

TEST_F(TextureTableTest, RawImagesAreCheckedAgainstTheirData) {
  ImageInfo info{};
  const std::vector<uint8_t> good = Raw(2, 2, 0, std::vector<uint8_t>(16, 0x7F));
  CTexture* t = CTexture_CreateFromImage(good.data(), static_cast<uint32_t>(good.size()), &info);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 2);
  EXPECT_EQ(t->pPixels, nullptr);
  EXPECT_EQ(t->pSource, good.data());
  EXPECT_EQ(info.bitsPerPixel, 32);
  EXPECT_EQ(info.format, TEXTURE_FORMAT_RGBA32);
  CTexture_Free(t);

  const std::vector<uint8_t> rgb565 = Raw(3, 1, 1, std::vector<uint8_t>(6, 0));
  t = CTexture_CreateFromImage(rgb565.data(), static_cast<uint32_t>(rgb565.size()), &info);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->format, TEXTURE_FORMAT_RGB565);
  EXPECT_EQ(info.bitsPerPixel, 16);
  CTexture_Free(t);

  for (const std::vector<uint8_t>& bad : {Raw(2, 2, 0, std::vector<uint8_t>(15, 0)), Raw(0x40000000, 0x40000000, 0, {}),
                                          Raw(0, 5, 0, {}), std::vector<uint8_t>{'R', 'A', 'W', ' ', 1}}) {
    g_console.clear();
    EXPECT_EQ(CTexture_CreateFromImage(bad.data(), static_cast<uint32_t>(bad.size()), &info), nullptr);
  }
  const uint8_t junk[] = {'J', 'U', 'N', 'K', 0, 0, 0, 0};
  EXPECT_EQ(CTexture_CreateFromImage(junk, sizeof junk, &info), nullptr);
  // The table keeps an entry for a page it could not make.
  const int id = GR_Texture_Create_From_Data(junk, sizeof junk, 0);
  EXPECT_TRUE(GR_Texture_Exists(id));
  EXPECT_EQ(GR_Texture_Get(id), nullptr);
  EXPECT_EQ(GR_Texture_Draw(id, 0, 0), 1);  // an empty quad, not a crash
}

TEST_F(TextureTableTest, PNGPagesTakeTheirDecodedSize) {
  const std::vector<uint8_t> png = PNG(3, 2, {kRed, kGreen, kBlue, 1, 2, 3});
  const int id = GR_Texture_Create_From_Data(png.data(), static_cast<uint32_t>(png.size()), 0);
  CTexture* t = GR_Texture_Get(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 3);
  EXPECT_EQ(t->Height(), 2);
  EXPECT_EQ(t->format, TEXTURE_FORMAT_RGBA32);
  EXPECT_FLOAT_EQ(GR_Texture_Get_Width(id), 1.0f);
  EXPECT_EQ(std::vector<uint32_t>(t->pPixels, t->pPixels + 6), (std::vector<uint32_t>{kRed, kGreen, kBlue, 1, 2, 3}));

  // A page wider than the largest texture is cut to it, row by row.
  std::vector<uint32_t> wide(5000 * 2);
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<uint32_t>(i) | 0xFF000000u;
  const std::vector<uint8_t> widePNG = PNG(5000, 2, wide);
  CTexture* c = CTexture_CreateFromImage(widePNG.data(), static_cast<uint32_t>(widePNG.size()), nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Width(), 4096);
  EXPECT_EQ(c->Height(), 2);
  EXPECT_EQ(MemoryManager::GetSize(c->pPixels), (4096u * 2 + 4) * 4);
  EXPECT_EQ(c->pPixels[4095], wide[4095]);
  EXPECT_EQ(c->pPixels[4096], wide[5000]);
  CTexture_Free(c);

  // A PNG that does not decode leaves a 1 x 1 texture.
  std::vector<uint8_t> broken(png.begin(), png.begin() + 40);
  CTexture* b = CTexture_CreateFromImage(broken.data(), static_cast<uint32_t>(broken.size()), nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 1);
  EXPECT_EQ(b->Height(), 1);
  EXPECT_NE(g_console.find("an error occured"), std::string::npos) << g_console;
  CTexture_Free(b);
}

TEST_F(TextureTableTest, AlphaMapsBecomeWhitePixels) {
  const uint8_t alpha[6] = {0, 0x40, 0x80, 0xC0, 0xFF, 1};
  const int id = GR_Texture_Create_From_Alpha(3, 2, alpha);
  CTexture* t = GR_Texture_Get(id);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 4);
  EXPECT_EQ(t->Height(), 2);
  EXPECT_EQ(t->pPixels[0], 0x00FFFFFFu);
  EXPECT_EQ(t->pPixels[2], 0x80FFFFFFu);
  EXPECT_EQ(t->pPixels[4 + 1], 0xFFFFFFFFu);
  EXPECT_EQ(GR_Texture_Create_From_Alpha(0, 2, alpha), -1);
}

TEST_F(TextureTableTest, TextureValuesAreClassifiedThroughTheTables) {
  const int id = GR_Texture_Create_Blank(8, 8, false);
  TPageEntry entry{};
  entry.texture = static_cast<int16_t>(id);
  TPageEntry other{};
  int32_t outId = 0;
  TPageEntry* outEntry = nullptr;
  EXPECT_EQ(GR_Texture_Classify(-1, &outId, &outEntry), TEXVALUE_NONE);
  EXPECT_EQ(GR_Texture_Classify(id, &outId, &outEntry), TEXVALUE_ID);
  EXPECT_EQ(outId, id);
  // Unused ids, stray numbers and addresses are none of ours.
  EXPECT_EQ(GR_Texture_Classify(id + 1, &outId, &outEntry), TEXVALUE_UNKNOWN);
  EXPECT_EQ(GR_Texture_Classify(-5, &outId, &outEntry), TEXVALUE_UNKNOWN);
  EXPECT_EQ(GR_Texture_Classify(reinterpret_cast<intptr_t>(&entry), &outId, &outEntry), TEXVALUE_UNKNOWN);
  EXPECT_EQ(GR_Texture_Classify(kTPageHandleBase, &outId, &outEntry), TEXVALUE_UNKNOWN);

  const int64_t handle = GR_TPageEntry_Handle(&entry);
  EXPECT_GT(handle, 16384);
  EXPECT_LT(handle, int64_t{1} << 31);
  EXPECT_EQ(GR_TPageEntry_Handle(&entry), handle);
  EXPECT_EQ(GR_Texture_Classify(handle, &outId, &outEntry), TEXVALUE_PAGE_ENTRY);
  EXPECT_EQ(outEntry, &entry);
  EXPECT_EQ(outId, id);
  const int64_t second = GR_TPageEntry_Handle(&other);
  EXPECT_NE(second, handle);
  GR_TPageEntry_Forget(&entry);
  EXPECT_EQ(GR_Texture_Classify(handle, &outId, &outEntry), TEXVALUE_UNKNOWN);
  EXPECT_EQ(GR_TPageEntry_FromHandle(second), &other);
  // The freed handle goes to the next entry registered.
  EXPECT_EQ(GR_TPageEntry_Handle(&entry), handle);
  GR_Texture_Free_All();
  EXPECT_EQ(GR_TPageEntry_FromHandle(handle), nullptr);
  EXPECT_EQ(GR_Texture_Classify(id, &outId, &outEntry), TEXVALUE_UNKNOWN);
}

TEST_F(TextureTableTest, PageItemsMustLieInsideTheGameFile) {
  uint8_t* saved = g_GameFile.pImage;
  const uint32_t savedSize = g_GameFile.imageSize;
  g_GameFile.pImage = static_cast<uint8_t*>(MemoryManager::Alloc(64, __FILE__, __LINE__, MemoryFill::Zero));
  g_GameFile.imageSize = 64;
  EXPECT_EQ(TPageEntry_FromOffset(8), reinterpret_cast<TPageEntry*>(g_GameFile.pImage + 8));
  EXPECT_EQ(TPageEntry_FromOffset(42), reinterpret_cast<TPageEntry*>(g_GameFile.pImage + 42));
  EXPECT_EQ(TPageEntry_FromOffset(43), nullptr);
  EXPECT_EQ(TPageEntry_FromOffset(0), nullptr);
  EXPECT_EQ(TPageEntry_FromOffset(0xFFFFFFF0u), nullptr);
  MemoryManager::Free(g_GameFile.pImage);
  g_GameFile.pImage = saved;
  g_GameFile.imageSize = savedSize;
}

// --- The packer -------------------------------------------------------------------------------

TEST(TexturePackTest, PicturesShareAPageWithoutOverlapping) {
  PackTextures textures;
  textures.pageSize = 64;
  const uint32_t a = textures.AddPixels(40, 20, std::vector<uint8_t>(40 * 20 * 4, 1), "a");
  const uint32_t b = textures.AddPixels(20, 30, std::vector<uint8_t>(20 * 30 * 4, 2), "b");
  const uint32_t c = textures.AddPixels(10, 10, std::vector<uint8_t>(10 * 10 * 4, 3), "c");
  const uint32_t d = textures.AddPixels(100, 5, std::vector<uint8_t>(100 * 5 * 4, 4), "d");  // wider than a page
  const uint32_t e = textures.AddPixels(60, 60, std::vector<uint8_t>(60 * 60 * 4, 5), "e");  // needs a page of its own
  const PackTextureLayout layout = textures.Layout();
  ASSERT_EQ(layout.placements.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) {
    const PackTexturePlacement& p = layout.placements[i];
    const auto& [pw, ph] = layout.pageSizes[p.page];
    EXPECT_LE(p.x + textures.Picture(i).width, pw) << i;
    EXPECT_LE(p.y + textures.Picture(i).height, ph) << i;
    for (uint32_t j = 0; j < i; ++j) {
      const PackTexturePlacement& q = layout.placements[j];
      if (p.page != q.page) continue;
      const bool apart = p.x + textures.Picture(i).width <= q.x || q.x + textures.Picture(j).width <= p.x ||
                         p.y + textures.Picture(i).height <= q.y || q.y + textures.Picture(j).height <= p.y;
      EXPECT_TRUE(apart) << i << " overlaps " << j;
    }
  }
  EXPECT_EQ(layout.placements[a].page, layout.placements[b].page);
  EXPECT_EQ(layout.placements[c].page, layout.placements[a].page);
  EXPECT_NE(layout.placements[d].page, layout.placements[a].page);
  EXPECT_EQ(layout.pageSizes[layout.placements[d].page], std::make_pair(128u, 8u));
  EXPECT_NE(layout.placements[e].page, layout.placements[a].page);

  EXPECT_THROW(textures.AddPixels(4097, 1, std::vector<uint8_t>(4097 * 4), "huge"), PackError);
  EXPECT_THROW(textures.AddPixels(2, 2, std::vector<uint8_t>(3), "short"), PackError);
  EXPECT_THROW(textures.AddPNG({1, 2, 3}, "junk"), PackError);
  textures.pageSize = 100;
  EXPECT_THROW(textures.Layout(), PackError);
}

TEST(TexturePackTest, ItemReferencesAfterTPAGAreRefused) {
  PackTextures textures;
  textures.AddPixels(1, 1, {1, 2, 3, 4}, "dot");
  PackImage image;
  textures.WriteTPAG(image);
  textures.ItemRef(image, 0);
  EXPECT_THROW(textures.WriteTXTR(image), PackError);
  EXPECT_THROW(textures.ItemRef(image, 1), PackError);
}

// --- Drawing on the device --------------------------------------------------------------------

namespace {

class TextureDrawTest : public draw_fixture::ScreenDeviceTest {
 protected:
  // Packs the pictures into a game file and loads its TPAG and TXTR chunks;
  // returns the page items in picture order.
  std::vector<TPageEntry*> PackAndLoad(PackTextures& textures) {
    PackImage image;
    image.Raw("FORM", 4);
    image.U32(0);
    textures.WriteTPAG(image);
    textures.WriteTXTR(image);
    image.PatchU32(4, image.Pos() - 8);
    g_GameFile.pImage = static_cast<uint8_t*>(MemoryManager::Alloc(image.Pos(), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(g_GameFile.pImage, image.bytes.data(), image.bytes.size());
    g_GameFile.imageSize = image.Pos();
    EXPECT_EQ(Chunk_Dispatch(g_GameFile.pImage, g_GameFile.imageSize), 1) << draw_fixture::g_console;
    // TPAG is the first chunk: count at 16, then the item offsets.
    std::vector<TPageEntry*> items;
    uint32_t count;
    std::memcpy(&count, g_GameFile.pImage + 16, 4);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t offset;
      std::memcpy(&offset, g_GameFile.pImage + 20 + 4 * i, 4);
      items.push_back(TPageEntry_FromOffset(offset));
    }
    return items;
  }

  // The vertices of the pending batch (quads: four each).
  const VertexTCP* Pending(CTexture* texture) {
    const int count = g_Batch.count;
    auto* end = static_cast<VertexTCP*>(GR_D3D_Alloc_Vertices(PRIM_QUADLIST, texture, sizeof(VertexTCP), 0));
    return end - count;
  }
};

}  // namespace

TEST_F(TextureDrawTest, PackedPageItemsDrawTheirPictures) {
  PackTextures textures;
  textures.AddPixels(8, 8, Bytes(std::vector<uint32_t>(64, kGreen)), "green");
  const std::vector<uint32_t> picture = Picture4x3();
  textures.AddPixels(4, 3, Bytes(picture), "picture");
  textures.AddPixels(2, 2, Bytes(std::vector<uint32_t>(4, kBlue)), "blue");
  const std::vector<TPageEntry*> items = PackAndLoad(textures);
  ASSERT_EQ(items.size(), 3u);
  for (TPageEntry* e : items) ASSERT_NE(e, nullptr);
  TPageEntry* e = items[1];
  EXPECT_EQ(e->sourceWidth, 4);
  EXPECT_EQ(e->untrimmedHeight, 3);
  ASSERT_TRUE(GR_Texture_Exists(e->texture)) << "the loader put the page's texture id into the item";

  // Plain.
  EXPECT_EQ(GR_Texture_Draw_TPE(e, 10, 20), 1);
  std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(Region(screen, 10, 20, 4, 3), picture);
  EXPECT_EQ(screen[20 * kSize + 9], kBlack);
  EXPECT_EQ(screen[23 * kSize + 10], kBlack);

  // Stretched: every pixel twice as wide and three times as high.
  GR_D3D_Clear(kBlack, 7, 1.0f);
  EXPECT_EQ(GR_Texture_Draw_Ext_TPE(e, 0, 0, 30, 40, 2, 3, 0, 0xFFFFFF, 1), 1);
  screen = Screen();
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(screen[(40 + y) * kSize + 30 + x], picture[(y / 3) * 4 + x / 2]) << x << "," << y;
  EXPECT_EQ(screen[40 * kSize + 38], kBlack);

  // Part: columns 1 and 2 of rows 1 and 2.
  GR_D3D_Clear(kBlack, 7, 1.0f);
  EXPECT_EQ(GR_Texture_Draw_Part_TPE(e, 1, 1, 2, 2, 50, 50, 1, 1, 0, 0xFFFFFF, 1), 1);
  screen = Screen();
  EXPECT_EQ(Region(screen, 50, 50, 2, 2), (std::vector<uint32_t>{picture[5], picture[6], picture[9], picture[10]}));
  EXPECT_EQ(screen[50 * kSize + 52], kBlack);

  // The colour tints and the alpha blends.
  GR_D3D_Clear(kBlack, 7, 1.0f);
  EXPECT_EQ(GR_Texture_Draw_Ext_TPE(items[0], 0, 0, 0, 0, 1, 1, 0, 0x0000FF, 1), 1);
  screen = Screen();
  EXPECT_EQ(screen[0], kBlack) << "green tinted red is black";
  EXPECT_EQ(GR_Texture_Draw_Ext_TPE(items[2], 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 0.5f), 1);
  screen = Screen();
  EXPECT_NEAR(static_cast<int>((screen[0] >> 16) & 0xFF), 127, 2);
}

TEST_F(TextureDrawTest, APartOfATrimmedPictureAtAnAbsurdScaleStaysInRange) {
  PackTextures textures;
  textures.AddPixels(4, 3, Bytes(Picture4x3()), "picture");
  TPageEntry* e = PackAndLoad(textures)[0];
  ASSERT_NE(e, nullptr);
  // Trimmed by two pixels on the left and one on top (as a damaged game file
  // may claim): the part from (0, 0) moves its anchor by the cut times the
  // scale, which must not leave the int range.
  e->targetX = 2;
  e->targetY = 1;
  for (const float scale : {1e30f, -1e30f, 3e9f}) {
    EXPECT_EQ(GR_Texture_Draw_Part_TPE(e, 0, 0, 4, 3, 10, 10, scale, scale, 0, 0xFFFFFF, 1), 1) << scale;
    EXPECT_EQ(GR_Texture_Draw_Part_TPE(e, 0, 0, 4, 3, 10, 10, scale, scale, 0.5f, 0xFFFFFF, 1), 1) << scale;
  }
  GR_D3D_Flush_Batch();
}

TEST_F(TextureDrawTest, TilingStartsLeftOfTheViewAndCoversIt) {
  // 32 x 4 with a red first column.
  std::vector<uint32_t> stripe(32 * 4, kGreen);
  for (int y = 0; y < 4; ++y) stripe[y * 32] = kRed;
  PackTextures textures;
  textures.AddPixels(32, 4, Bytes(stripe), "stripe");
  TPageEntry* e = PackAndLoad(textures)[0];
  ASSERT_NE(e, nullptr);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(g_View.rect.left, 0);
  ASSERT_EQ(g_View.rect.right, 100);
  EXPECT_EQ(GR_Texture_Draw_Tiled_TPE(e, true, false, 0xFFFFFF, 0, 0, 10, 30, 1, 1, 1), 1);
  EXPECT_EQ(g_Batch.count, 6 * 4) << "six columns, one row";
  const VertexTCP* v = Pending(GR_Texture_Get(e->texture));
  EXPECT_FLOAT_EQ(v[1].x, -22.0f) << "slot 1 is the first tile's top-left";
  EXPECT_FLOAT_EQ(v[1].y, 30.0f);
  EXPECT_FLOAT_EQ(v[4 * 5 + 1].x, -22.0f + 5 * 32);
  const std::vector<uint32_t> screen = Screen();
  for (int x = 0; x < kSize; ++x) {
    const bool red = (x - 10) % 32 == 0;
    ASSERT_EQ(screen[31 * kSize + x], red ? kRed : kGreen) << x;
  }
  EXPECT_EQ(screen[29 * kSize + 50], kBlack);
  EXPECT_EQ(screen[34 * kSize + 50], kBlack);

  // Neither direction tiled: one picture.
  EXPECT_EQ(GR_Texture_Draw_Tiled_TPE(e, false, false, 0xFFFFFF, 0, 0, 10, 60, 1, 1, 1), 1);
  EXPECT_EQ(g_Batch.count, 4);
  // Both directions: columns x rows.
  GR_D3D_Flush_Batch();
  EXPECT_EQ(GR_Texture_Draw_Tiled_TPE(e, true, true, 0xFFFFFF, 0, 0, 10, 60, 1, 1, 1), 1);
  EXPECT_EQ(g_Batch.count, 4 * (6 * 27));
  GR_D3D_Flush_Batch();
  EXPECT_EQ(GR_Texture_Draw_Tiled_TPE(e, true, true, 0xFFFFFF, 0, 0, 10, 60, 0.00001f, 1, 1), 0);
}

// A view or region of 0x40000001 pixels costs what the 100 x 100 drawing
// area shows: tiles the view cannot show are skipped, and an axis whose tiles
// would be finer than its pixels gets one tile stretched over the view.
TEST_F(TextureDrawTest, TilingIsBoundedByWhatIsDrawn) {
  PackTextures textures;
  textures.AddPixels(32, 4, Bytes(std::vector<uint32_t>(32 * 4, kGreen)), "green");
  TPageEntry* e = PackAndLoad(textures)[0];
  ASSERT_NE(e, nullptr);
  const std::vector<uint8_t> bytes = Bytes(Picture4x3());
  const int id = GR_Texture_Create_From_Buffer(4, 3, bytes.data(), static_cast<uint32_t>(bytes.size()));
  constexpr float kHuge = 1073741825.0f;
  // A region far taller than the view: rows -2, 1, ... while they can reach
  // the view (below 100 and a tile and its margin), three columns over 0..8.
  GR_D3D_Flush_Batch();
  uint32_t draws = g_Batch.drawCount;
  EXPECT_EQ(GR_Texture_Draw_Tiled(id, true, true, 0xFFFFFF, 0, 0, 1, 1, 1, 1, 0, 0, 8, kHuge, 1), 1);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(g_Batch.drawCount - draws, 3u * 36u);
  // A region starting far beyond the view: nothing to draw.
  draws = g_Batch.drawCount;
  EXPECT_EQ(GR_Texture_Draw_Tiled(id, true, true, 0xFFFFFF, 0, 0, 1, 1, 1, 1, 0, 1.0e9f, 8, kHuge, 1), 1);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(g_Batch.drawCount - draws, 0u);
  // A view as tall as the room: one stretched row, whatever the form.
  GR_View_Set_2D(0, 0, kSize, kHuge, 0);
  draws = g_Batch.drawCount;
  EXPECT_EQ(GR_Texture_Draw_Tiled(id, true, true, 0xFFFFFF, 0, 0, 1, 1, 1, 1, 0, 0, 8, kHuge, 1), 1);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(g_Batch.drawCount - draws, 3u);
  EXPECT_EQ(GR_Texture_Draw_Tiled_TPE(e, true, true, 0xFFFFFF, 0, 0, 10, 60, 1, 1, 1), 1);
  EXPECT_EQ(g_Batch.count, 4 * 6) << "six columns, one row";
  GR_D3D_Flush_Batch();
  // Both ways: one picture over the view.
  GR_View_Set_2D(0, 0, kHuge, kHuge, 0);
  EXPECT_EQ(GR_Texture_Draw_Tiled_TPE(e, true, true, 0xFFFFFF, 0, 0, 10, 60, 1, 1, 1), 1);
  EXPECT_EQ(g_Batch.count, 4);
  GR_D3D_Flush_Batch();
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[0], kGreen);
  EXPECT_EQ(screen[kSize * kSize - 1], kGreen);
}

TEST_F(TextureDrawTest, TextureIdFormsAndTiledById) {
  const std::vector<uint32_t> picture = Picture4x3();
  const std::vector<uint8_t> bytes = Bytes(picture);
  const int id = GR_Texture_Create_From_Buffer(4, 3, bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(GR_Texture_Draw(id, 5, 5), 1);
  EXPECT_EQ(GR_Texture_Draw(id + 1, 5, 5), 0);
  std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(Region(screen, 5, 5, 4, 3), picture);
  // Rotated a quarter turn counter-clockwise about the anchor: the top row
  // becomes the left column, read upward.
  GR_D3D_Clear(kBlack, 7, 1.0f);
  EXPECT_EQ(GR_Texture_Draw_Ext(id, 0, 0, 20, 20, 1, 1, static_cast<float>(M_PI / 2), 0xFFFFFF, 1), 1);
  screen = Screen();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(screen[(19 - i) * kSize + 20], picture[i]) << i;
  // Tiled by id over a region: each tile is its own fan.
  GR_D3D_Clear(kBlack, 7, 1.0f);
  const uint32_t draws = g_Batch.drawCount;
  EXPECT_EQ(GR_Texture_Draw_Tiled(id, true, true, 0xFFFFFF, 0, 0, 1, 1, 1, 1, 0, 0, 8, 6, 1), 1);
  GR_D3D_Flush_Batch();
  // x0: 1 - 4 x 0 = 1 > 0, so -3; columns -3, 1, 5; rows -2, 1, 4.
  EXPECT_EQ(g_Batch.drawCount - draws, 9u);
  screen = Screen();
  EXPECT_EQ(screen[1 * kSize + 1], picture[0]);
  EXPECT_EQ(screen[0 * kSize + 0], picture[2 * 4 + 3]);
  EXPECT_EQ(screen[4 * kSize + 5], picture[0]);
}

TEST_F(TextureDrawTest, CornerIdsMarkEachSlot) {
  const std::vector<uint8_t> bytes = Bytes(std::vector<uint32_t>(4, 0xFFFFFFFF));
  const int id = GR_Texture_Create_From_Buffer(2, 2, bytes.data(), static_cast<uint32_t>(bytes.size()));
  g_DrawState.cornerIDEnabled = 1;
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_Texture_Draw(id, 0, 0), 1);
  const VertexTCP* v = Pending(GR_Texture_Get(id));
  const uint32_t expected[4] = {0xFFFEFFFE, 0xFFFEFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].colour, expected[i]) << i;
  // The extended form by id carries no corner ids.
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_Texture_Draw_Ext(id, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1), 1);
  v = Pending(GR_Texture_Get(id));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].colour, 0xFFFFFFFFu) << i;
  g_DrawState.cornerIDEnabled = 0;
}

TEST_F(TextureDrawTest, RawPagesAndDeviceLoss) {
  const std::vector<uint32_t> picture = Picture4x3();
  std::vector<uint8_t> raw = Raw(4, 3, 0, Bytes(picture));
  const int rawId = GR_Texture_Create_From_Data(raw.data(), static_cast<uint32_t>(raw.size()), 0);
  const std::vector<uint8_t> png = PNG(4, 3, picture);
  const int pngId = GR_Texture_Create_From_Data(png.data(), static_cast<uint32_t>(png.size()), 0);
  EXPECT_EQ(GR_Texture_Draw(rawId, 0, 0), 1);
  EXPECT_EQ(GR_Texture_Draw(pngId, 10, 0), 1);
  std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(Region(screen, 0, 0, 4, 3), picture);
  EXPECT_EQ(Region(screen, 10, 0, 4, 3), picture);
  // Device objects dropped between frames: both come back from what the
  // textures keep.
  GR_D3D_Finish_Frame(0);
  GR_Texture_Flush();
  EXPECT_EQ(GR_Texture_Get(pngId)->pD3D, nullptr);
  EXPECT_EQ(GR_Texture_Get(rawId)->pD3D, nullptr);
  ASSERT_EQ(GR_D3D_Start_Frame(), 1);
  GR_View_Set_2D(0, 0, kSize, kSize, 0);
  GR_D3D_Clear(kBlack, 7, 1.0f);
  EXPECT_EQ(GR_Texture_Draw(rawId, 0, 0), 1);
  EXPECT_EQ(GR_Texture_Draw(pngId, 10, 0), 1);
  screen = Screen();
  EXPECT_EQ(Region(screen, 0, 0, 4, 3), picture);
  EXPECT_EQ(Region(screen, 10, 0, 4, 3), picture);
}

TEST_F(TextureDrawTest, TrimmedPicturesLayOnlyTheirDrawnPartOnThePage) {
  PackTextures textures;
  // A 6 x 4 picture drawn at (2, 1) to (3, 2); the same untrimmed; a clear one.
  std::vector<uint32_t> pixels(24, 0);
  pixels[1 * 6 + 2] = kGreen;
  pixels[2 * 6 + 3] = kGreen;
  const uint32_t trimmed = textures.AddPixels(6, 4, Bytes(pixels), "trimmed", true);
  const uint32_t whole = textures.AddPixels(6, 4, Bytes(pixels), "whole");
  const uint32_t clear = textures.AddPixels(5, 3, Bytes(std::vector<uint32_t>(15, 0)), "clear", true);
  const std::vector<TPageEntry*> items = PackAndLoad(textures);
  ASSERT_EQ(items.size(), 3u);
  // Source size, target offset, target size, untrimmed size.
  auto fields = [](const TPageEntry* e) {
    return std::vector<int>{e->sourceWidth,  e->sourceHeight,   e->targetX,        e->targetY,
                            e->targetWidth,  e->targetHeight,   e->untrimmedWidth, e->untrimmedHeight};
  };
  EXPECT_EQ(fields(items[trimmed]), (std::vector<int>{2, 2, 2, 1, 2, 2, 6, 4}));
  EXPECT_EQ(fields(items[whole]), (std::vector<int>{6, 4, 0, 0, 6, 4, 6, 4}));
  EXPECT_EQ(fields(items[clear]), (std::vector<int>{1, 1, 0, 0, 1, 1, 5, 3}));
  // The page holds the drawn part, row by row.
  const TPageEntry* e = items[trimmed];
  uint8_t* rect = GR_D3D_Read_Texture_Rect(GR_Texture_Get(e->texture), e->sourceX, e->sourceY, 2, 2);
  ASSERT_NE(rect, nullptr);
  std::vector<uint32_t> got(4);
  std::memcpy(got.data(), rect, 16);
  MemoryManager::Free(rect);
  EXPECT_EQ(got, (std::vector<uint32_t>{kGreen, 0, 0, kGreen}));
}

TEST_F(TextureDrawTest, TrimmedEntriesKeepTheirPlaceInTheUntrimmedFrame) {
  const std::vector<uint8_t> bytes = Bytes(std::vector<uint32_t>(16, kGreen));
  const int id = GR_Texture_Create_From_Buffer(4, 4, bytes.data(), static_cast<uint32_t>(bytes.size()));
  CTexture* texture = GR_Texture_Get(id);
  // A 4 x 3 picture trimmed out of a 16 x 8 frame at (5, 2).
  TPageEntry e = {0, 0, 4, 3, 5, 2, 4, 3, 16, 8, static_cast<int16_t>(id)};
  auto corners = [&](const VertexTCP* v) {
    return std::vector<float>{v[0].x, v[0].y, v[2].x, v[2].y};  // top-left, bottom-right
  };
  const VertexTCP* v = nullptr;

  // The plain form: every field of the four vertices, at the drawing depth
  // with the draw alpha, and with corner ids when they are on.
  GR_D3D_Flush_Batch();
  GR_Set_Alpha(0.5f);
  g_View.drawingDepth = 7.0f;
  for (const bool ids : {false, true}) {
    g_DrawState.cornerIDEnabled = ids ? 1 : 0;
    ASSERT_EQ(GR_Texture_Draw_TPE(&e, 100, 200), 1);
    ASSERT_EQ(GR_Texture_Draw_TPE(&e, 100, 200), 1) << "merged into the same batch";
    ASSERT_EQ(g_Batch.count, 8);
    const uint32_t colour = 0x00FFFFFFu | (GR_Get_Alpha_Byte() << 24);
    const uint32_t corner[4] = {0, ids ? 0x1u : 0, ids ? 0x10000u : 0, ids ? 0x10001u : 0};
    const uint32_t cleared = ids ? ~0x00010001u : ~0u;
    const VertexTCP want[4] = {{0, 0, (colour & cleared) | corner[0], 105, 202, 7},
                               {1, 0, (colour & cleared) | corner[1], 109, 202, 7},
                               {1, 0.75f, (colour & cleared) | corner[2], 109, 205, 7},
                               {0, 0.75f, (colour & cleared) | corner[3], 105, 205, 7}};
    v = Pending(texture);
    for (int i = 0; i < 8; ++i) {
      const VertexTCP& w = want[i % 4];
      EXPECT_EQ(std::vector<float>({v[i].u, v[i].v, v[i].x, v[i].y, v[i].z}), std::vector<float>({w.u, w.v, w.x, w.y, w.z})) << i;
      EXPECT_EQ(v[i].colour, w.colour) << i;
    }
    GR_D3D_Flush_Batch();
  }
  g_DrawState.cornerIDEnabled = 0;
  g_View.drawingDepth = 0.0f;
  GR_Set_Alpha(1.0f);

  // The plain form draws from the entry's and its page's values of the
  // moment: the same values on a page of another size, the entry changed in
  // place, and back.
  {
    const std::vector<uint8_t> wide = Bytes(std::vector<uint32_t>(32, kGreen));
    const int wideId = GR_Texture_Create_From_Buffer(8, 4, wide.data(), static_cast<uint32_t>(wide.size()));
    TPageEntry onWide = e;
    onWide.texture = static_cast<int16_t>(wideId);
    TPageEntry changed = e;
    changed.sourceX = 2;
    changed.sourceHeight = 2;
    changed.targetX = 1;
    changed.targetWidth = 2;
    struct Step {
      TPageEntry* entry;
      TPageEntry values;
      std::vector<float> want;  // u, v of bottom-right; x of top-left, x and y of bottom-right
    };
    const Step steps[] = {{&e, e, {1, 0.75f, 105, 109, 205}},
                          {&onWide, onWide, {0.5f, 0.75f, 105, 109, 205}},
                          {&e, changed, {1.5f, 0.5f, 101, 103, 205}},
                          {&e, e, {1, 0.75f, 105, 109, 205}}};
    for (size_t i = 0; i < std::size(steps); ++i) {
      *steps[i].entry = steps[i].values;
      GR_D3D_Flush_Batch();
      ASSERT_EQ(GR_Texture_Draw_TPE(steps[i].entry, 100, 200), 1) << i;
      v = Pending(GR_Texture_Get(steps[i].entry->texture));
      EXPECT_EQ(std::vector<float>({v[2].u, v[2].v, v[0].x, v[2].x, v[2].y}), steps[i].want) << i;
    }
    GR_D3D_Flush_Batch();
    GR_Texture_Free(wideId);
  }

  // Origin at the frame's centre: the picture sits where it lies in the frame.
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_Texture_Draw_Ext_TPE(&e, 8, 4, 100, 100, 1, 1, 0, 0xFFFFFF, 0.5f), 1);
  v = Pending(texture);
  EXPECT_EQ(corners(v), (std::vector<float>{97, 98, 101, 101}));
  EXPECT_EQ(v[0].colour >> 24, 0x7Fu) << "alpha truncated";

  // A part starting 5 pixels left of the trimmed area: 5 to the right, 5
  // narrower (times the scale).
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_Texture_Draw_Part_TPE(&e, 0, 2, 9, 3, 50, 50, 2, 1, 0, 0xFFFFFF, 1), 1);
  v = Pending(texture);
  EXPECT_EQ(corners(v), (std::vector<float>{60, 50, 68, 53}));
  EXPECT_FLOAT_EQ(v[0].u, 0.0f);
  EXPECT_FLOAT_EQ(v[2].u, 1.0f);

  // General: four colours by corner, alpha to the nearest byte.
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_Texture_Draw_General_TPE(&e, 6, 2, 2, 3, 0, 0, 1, 1, 0, 0x000001, 0x000002, 0x000003, 0x000004, 0.5f), 1);
  v = Pending(texture);
  const uint32_t slotColours[4] = {0x80000001, 0x80000002, 0x80000003, 0x80000004};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i].colour, slotColours[i]) << i;
  EXPECT_FLOAT_EQ(v[0].u, 0.25f) << "one pixel into the trimmed area";
  EXPECT_FLOAT_EQ(v[1].u, 0.75f);

  // Four free corners.
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_Texture_Draw_Pos_TPE(&e, 1, 2, 3, 4, 5, 6, 7, 8, 0xFFFFFF, 1), 1);
  v = Pending(texture);
  const float xy[4][2] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].x, xy[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].y, xy[i][1]) << i;
  }

  // A target size of 0 is drawn as 1 and written back.
  TPageEntry flat = e;
  flat.targetWidth = 0;
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_Texture_Draw_TPE(&flat, 0, 0), 1);
  EXPECT_EQ(flat.targetWidth, 1);

  // Entries whose page is not a texture draw nothing.
  TPageEntry stray = e;
  stray.texture = 77;
  EXPECT_EQ(GR_Texture_Draw_TPE(&stray, 0, 0), 0);
  EXPECT_EQ(GR_Texture_Draw_Ext_TPE(nullptr, 0, 0, 0, 0, 1, 1, 0, 0, 1), 0);
  EXPECT_EQ(GR_Texture_Draw_Tiled_TPE(&stray, true, true, 0, 0, 0, 0, 0, 1, 1, 1), 0);

  // An id with no picture size draws 8 x 8.
  const int empty = GR_Texture_Add_CTexture(texture, 0, 0);
  GR_D3D_Flush_Batch();
  ASSERT_EQ(GR_Texture_Draw_Ext(empty, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1), 1);
  v = Pending(texture);
  EXPECT_EQ(corners(v), (std::vector<float>{10, 10, 18, 18}));
  EXPECT_FLOAT_EQ(v[2].u, 1.0f);
  GR_Texture_Entry(empty)->texture = nullptr;  // the texture belongs to id
}
