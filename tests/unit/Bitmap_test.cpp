// TBitmap, BitmapLoader and the 32-bit bitmaps of sprites and backgrounds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Files/Base/MemoryStream.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Bitmap/BitmapLoader.h"
#include "Files/Bitmap/TBitmap.h"
#include "Memory/MemoryManager.h"

namespace {

// Compares the number of memory manager blocks before and after each test, so a test must release
// all it takes. Bitmaps declared inside a test body are destroyed before TearDown counts.
class BitmapTest : public ::testing::Test {
 protected:
  void SetUp() override { m_Blocks = MemoryManager::BlocksInUse(); }
  void TearDown() override { EXPECT_EQ(MemoryManager::BlocksInUse(), m_Blocks); }
  uint32_t m_Blocks = 0;
};

// Pixels as R, G, B, A bytes read as a little-endian word.
constexpr uint32_t RGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

// A BMP file: signature, file header, 40-byte information header, palette,
// rows bottom first (unpadded, as the bitmap reads them).
std::vector<uint8_t> BMP(int32_t w, int32_t h, uint16_t bits, const std::vector<uint32_t>& palette, const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> f = {'B', 'M'};
  // 54 is 2 signature bytes, 12 more of file header and 40 of information header; each palette
  // entry adds 4. A 2 x 2 file at 24 bits with 12 row bytes thus has offset 54 and total size 66.
  const uint32_t offset = 54 + static_cast<uint32_t>(palette.size()) * 4;
  Put32(f, offset + static_cast<uint32_t>(rows.size()));
  Put32(f, 0);
  Put32(f, offset);
  Put32(f, 40);
  Put32(f, static_cast<uint32_t>(w));
  Put32(f, static_cast<uint32_t>(h));
  Put16(f, 1);
  Put16(f, bits);
  for (int i = 0; i < 6; ++i) Put32(f, 0);
  for (uint32_t p : palette) Put32(f, p);
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

// The stream is gone before the caller looks at the bitmap, so whatever the tests read afterwards
// has to be held by the bitmap itself.
void Load(TBitmap* bitmap, const std::vector<uint8_t>& file) {
  MemoryStream* stream = new MemoryStream(static_cast<int64_t>(file.size()));
  if (!file.empty()) std::memcpy(stream->GetData(), file.data(), file.size());
  bitmap->LoadFromStream(stream);
  delete stream;
}

// Returns null for a refused row, which the tests use as the sign that there is no such row or no
// image. On a sized bitmap without pixels the call also creates the block.
uint8_t* Row(IBitmap* b, int r) {
  uint8_t* row = nullptr;
  b->GetScanLine(r, &row, nullptr);
  return row;
}

// The caller deletes the result. The copy is as long as the vector, not the image, so pixels must
// hold no more than w * h entries.
CBitmap32* Make(int w, int h, const std::vector<uint32_t>& pixels) {
  CBitmap32* b = new CBitmap32();
  b->InitFilled(w, h, 0);
  int32_t size = 0;
  std::memcpy(b->GetData(&size), pixels.data(), pixels.size() * 4);
  return b;
}

std::vector<uint32_t> Pixels(const CBitmap32& b) {
  int32_t size = 0;
  const uint32_t* p = b.GetData(&size);
  // The size comes back in bytes, hence the division by 4 to get the end of the pixel words.
  return std::vector<uint32_t>(p, p + size / 4);
}

}  // namespace

// --- TBitmap --------------------------------------------------------------------------------

TEST_F(BitmapTest, RowSizesFollowFormatAndWidthAndEveryChangeCounts) {
  TBitmap* b = TBitmap_Create();
  EXPECT_EQ(b->GetPixelFormat(), BITMAP_FORMAT_32);
  EXPECT_EQ(b->GetWidth(), 0);
  EXPECT_EQ(b->GetChangeCount(), 0);
  b->SetWidth(17);
  const struct {
    int32_t format, rowSize;
  } cases[] = {{1, 2}, {2, 8}, {3, 17}, {4, 34}, {5, 34}, {6, 51}, {7, 68}, {99, 68}};
  // Width 17 is odd so that rounding shows: format 1 gives 17 / 8 = 2 and format 2 gives 17 / 2 =
  // 8, both rounded down. The unknown format 99 is sized like format 7.
  for (const auto& c : cases) {
    b->SetPixelFormat(c.format);
    EXPECT_EQ(b->GetRowSize(), c.rowSize) << c.format;
  }
  // One width change and eight format changes make 9; the height and the freed image then bring it
  // to 11.
  EXPECT_EQ(b->GetChangeCount(), 9);
  b->SetHeight(2);
  b->FreeImage();
  EXPECT_EQ(b->GetChangeCount(), 11);
  delete b;
}

TEST_F(BitmapTest, FirstScanLineMakesTheBlock) {
  TBitmap* b = TBitmap_Create();
  b->SetWidth(3);
  b->SetHeight(2);
  b->SetPixelFormat(BITMAP_FORMAT_32);
  uint8_t* row = nullptr;
  int32_t rowSize = 0;
  uint8_t* pixels = b->GetScanLine(1, &row, &rowSize);
  EXPECT_EQ(rowSize, 12);
  uint32_t size = 0;
  const uint8_t* block = b->GetImage(&size);
  // 52 header bytes plus two rows of 12 make 76. The block leaves out the two signature bytes of a
  // file, which is why the pixels start at 52 while the stored offset says 54 and sits at byte 8
  // instead of 10.
  EXPECT_EQ(size, 76u);
  EXPECT_EQ(MemoryManager::GetSize(block), 76u);
  EXPECT_EQ(pixels, block + 52);
  EXPECT_EQ(row, pixels + 12);
  uint32_t offset;
  std::memcpy(&offset, block + 8, 4);
  EXPECT_EQ(offset, 54u);
  // Rows outside the image, or outside the block after a resize, are refused.
  EXPECT_EQ(Row(b, 2), nullptr);
  EXPECT_EQ(Row(b, -1), nullptr);
  // The block still holds two rows after this. Row 10 would begin at 52 + 120 = 172, beyond its 76
  // bytes, although it is below the new height; row 1 still fits.
  b->SetHeight(50);
  EXPECT_EQ(Row(b, 10), nullptr);
  EXPECT_NE(Row(b, 1), nullptr);
  delete b;
}

TEST_F(BitmapTest, BMPFilesLoadTopRowFirstInRedGreenBlueOrder) {
  // 24-bit, 2 x 2: the file's first row is the bottom one. File bytes are
  // blue, green, red.
  const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, /* top: */ 7, 8, 9, 10, 11, 12};
  TBitmap* b = TBitmap_Create();
  Load(b, BMP(2, 2, 24, {}, rows));
  ASSERT_EQ(b->GetWidth(), 2);
  ASSERT_EQ(b->GetPixelFormat(), BITMAP_FORMAT_24);
  const uint8_t* top = Row(b, 0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(top, top + 6), (std::vector<uint8_t>{9, 8, 7, 12, 11, 10}));
  const uint8_t* bottom = Row(b, 1);
  EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 6), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  delete b;
}

TEST_F(BitmapTest, EightBitBMPBecomes32BitThroughItsPalette) {
  // Palette entry 1 is blue 0x10, green 0x20, red 0x30; index 9 is past it.
  const std::vector<uint32_t> palette = {0x00000000, 0x00302010};
  TBitmap* b = TBitmap_Create();
  Load(b, BMP(3, 1, 8, palette, {1, 0, 9}));
  ASSERT_EQ(b->GetPixelFormat(), BITMAP_FORMAT_32);
  ASSERT_EQ(b->GetRowSize(), 12);
  uint32_t size = 0;
  b->GetImage(&size);
  // 13 words are the 52 header bytes and 3 words the converted pixels, so the palette is not kept
  // in the block.
  EXPECT_EQ(size, (3u + 13) * 4);
  const uint8_t* row = Row(b, 0);
  uint32_t p[3];
  std::memcpy(p, row, 12);
  // The palette's fourth byte is 0, yet the pixel comes out opaque. Index 9 has no entry among the
  // two and gives opaque black instead of a read past the palette.
  EXPECT_EQ(p[0], RGBA(0x30, 0x20, 0x10, 0xFF));
  EXPECT_EQ(p[1], RGBA(0, 0, 0, 0xFF));
  EXPECT_EQ(p[2], RGBA(0, 0, 0, 0xFF));
  delete b;
}

TEST_F(BitmapTest, StreamsThatAreNotWholeBMPsLeaveTheBitmapEmpty) {
  std::vector<uint8_t> good = BMP(2, 2, 32, {}, std::vector<uint8_t>(16, 7));
  std::vector<uint8_t> shortRows = good;
  shortRows.resize(shortRows.size() - 1);
  std::vector<uint8_t> badOffset = good;
  // Byte 10 is the low byte of the pixel offset: 54 becomes 240, past the end of this 70-byte
  // file.
  badOffset[10] = 0xF0;
  std::vector<uint8_t> hugeWidth = good;
  // Bytes 18 to 21 hold the width, which becomes 0x7F0000FF. Times two rows and four bytes this no
  // longer fits 32 bits, so a wrapped product must not pass as a small image.
  hugeWidth[18] = 0xFF;
  hugeWidth[21] = 0x7F;
  for (const std::vector<uint8_t>& file : {std::vector<uint8_t>{'P', 'K', 3, 4}, std::vector<uint8_t>{}, shortRows, badOffset, hugeWidth}) {
    TBitmap* b = TBitmap_Create();
    Load(b, file);
    // Starts at 1 so that the 0 checked below proves the call writes the size even when there is
    // no image.
    uint32_t size = 1;
    EXPECT_EQ(b->GetImage(&size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Row(b, 0), nullptr);
    delete b;
  }
}

TEST_F(BitmapTest, AssignCopiesTheBlock) {
  TBitmap* a = TBitmap_Create();
  a->SetWidth(2);
  a->SetHeight(1);
  Row(a, 0)[5] = 0x55;
  TBitmap* b = TBitmap_Create();
  b->Assign(a);
  EXPECT_EQ(b->GetWidth(), 2);
  EXPECT_EQ(b->GetHeight(), 1);
  ASSERT_NE(Row(b, 0), nullptr);
  EXPECT_NE(Row(b, 0), Row(a, 0));
  EXPECT_EQ(Row(b, 0)[5], 0x55);
  delete a;
  delete b;
}

TEST_F(BitmapTest, LoaderHandsOutCopiesOfItsOneFrame) {
  const std::vector<uint32_t> pixels = {RGBA(1, 2, 3, 4), RGBA(5, 6, 7, 8), RGBA(9, 10, 11, 12)};
  BitmapLoader* loader = BitmapLoader_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 3, 1);
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->GetStatus(), 0);
  EXPECT_EQ(loader->GetFrameCount(), 1);
  // The caller owns each bitmap the loader hands out and deletes it separately from the loader.
  IBitmap* b = loader->CreateBitmap(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetPixelFormat(), BITMAP_FORMAT_32);
  EXPECT_EQ(b->GetWidth(), 3);
  EXPECT_EQ(b->GetHeight(), 1);
  EXPECT_EQ(std::memcmp(Row(b, 0), pixels.data(), 12), 0);
  EXPECT_EQ(loader->CreateBitmap(1), nullptr);
  delete loader;  // the bitmap keeps its own copy
  EXPECT_EQ(std::memcmp(Row(b, 0), pixels.data(), 12), 0);
  delete b;
  EXPECT_EQ(BitmapLoader_CreateFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 0, 1), nullptr);
}

// --- CBitmap32 ----------------------------------------------------------------------------------

TEST_F(BitmapTest, FilledBitmapHoldsTheColourWithRedFirst) {
  CBitmap32 b;
  // Sizes below 1 are raised to 1. Game colours carry red in the lowest byte and no alpha, so the
  // fill adds 0xFF as the fourth byte.
  b.InitFilled(0, -3, 0x0000FF);  // game red
  ASSERT_TRUE(b.IsValid());
  EXPECT_EQ(b.GetWidth(), 1);
  EXPECT_EQ(b.GetHeight(), 1);
  int32_t size = 0;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(b.GetData(&size));
  EXPECT_EQ(size, 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));
}

TEST_F(BitmapTest, CropsCopiesAndResizes) {
  CBitmap32 big;
  big.InitFilled(12, 12, 0x123456);
  CBitmap32 crop;
  // 10 + 5 passes the width of 12, and such a crop is refused whole rather than trimmed. The later
  // one at 7 ends exactly at 12 and is accepted.
  crop.InitCrop(big, 10, 0, 5, 5);
  EXPECT_FALSE(crop.IsValid());
  EXPECT_EQ(crop.GetWidth(), 0);
  crop.Resize(3, 3);  // ignored
  EXPECT_FALSE(crop.IsValid());
  crop.InitCrop(big, 7, 7, 5, 5);
  EXPECT_TRUE(crop.IsValid());

  CBitmap32* b = Make(2, 1, {RGBA(1, 0, 0, 255), RGBA(2, 0, 0, 255)});
  // Enlarging repeats pixels without blending: target columns 0 to 3 read source columns 0, 0, 1,
  // 1.
  b->Resize(4, 1);
  EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{RGBA(1, 0, 0, 255), RGBA(1, 0, 0, 255), RGBA(2, 0, 0, 255), RGBA(2, 0, 0, 255)}));
  CBitmap32* c = Make(3, 2, {1, 2, 3, 4, 5, 6});
  CBitmap32 part;
  part.InitCrop(*c, 1, 1, 2, 1);
  EXPECT_EQ(Pixels(part), (std::vector<uint32_t>{5, 6}));
  CBitmap32 copy;
  copy.InitCopy(*c);
  EXPECT_EQ(Pixels(copy), Pixels(*c));
  delete b;
  delete c;
}

TEST_F(BitmapTest, AlphaBoundsCoverTheVisiblePixels) {
  CBitmap32* b = Make(4, 3, {0, 0, 0, 0, 0, RGBA(1, 1, 1, 1), RGBA(1, 1, 1, 1), 0, 0, 0, 0, 0});
  // The edges are inclusive, so a single visible pixel would have left equal to right. The
  // rectangle is a memory manager block the caller must give back with Free.
  Bitmap32Rect* r = b->GetAlphaBounds();
  EXPECT_EQ(r->left, 1);
  EXPECT_EQ(r->top, 1);
  EXPECT_EQ(r->right, 2);
  EXPECT_EQ(r->bottom, 1);
  MemoryManager::Free(r);
  CBitmap32* clear = Make(4, 3, std::vector<uint32_t>(12, 0));
  r = clear->GetAlphaBounds();
  // A fully clear image reports an inverted rectangle, which keeps it apart from a one-pixel
  // result at the origin; an invalid bitmap reports all zeros instead.
  EXPECT_GT(r->left, r->right);
  MemoryManager::Free(r);
  CBitmap32 invalid;
  r = invalid.GetAlphaBounds();
  EXPECT_EQ(r->left | r->top | r->right | r->bottom, 0);
  MemoryManager::Free(r);
  delete b;
  delete clear;
}

TEST_F(BitmapTest, RemovingTheBackgroundClearsTheKeyColourAndBleedsNeighbours) {
  // M and m differ only in alpha, so both vanish only if the key is compared by colour alone.
  const uint32_t M = RGBA(255, 0, 255, 255), m = RGBA(255, 0, 255, 7), G = RGBA(0, 200, 0, 255);
  // Bottom-left is the key (magenta); the magenta with another alpha goes too.
  CBitmap32* b = Make(3, 2, {M, G, m, M, M, G});
  b->RemoveBackground();
  const std::vector<uint32_t> p = Pixels(*b);
  EXPECT_EQ(p[0], RGBA(0, 200, 0, 0));  // took its right neighbour's colour
  EXPECT_EQ(p[1], G);
  EXPECT_EQ(p[2], RGBA(0, 200, 0, 0));  // left neighbour
  EXPECT_EQ(p[3], RGBA(255, 0, 255, 0));  // no coloured neighbour
  EXPECT_EQ(p[4], RGBA(0, 200, 0, 0));  // its left neighbour is transparent: the right one
  EXPECT_EQ(p[5], G);
  delete b;
}

TEST_F(BitmapTest, SmoothingSoftensPixelsNextToTransparentOnes) {
  const uint32_t O = RGBA(9, 9, 9, 255), T = RGBA(9, 9, 9, 0);
  CBitmap32* b = Make(3, 1, {T, O, T});
  b->SmoothEdges();
  // Each transparent side neighbour costs 32 of alpha: 255 - 64 = 191. The pass works in place
  // from left to right, so below, 32 drops to 0 and the next pixel then goes from 100 to 68.
  EXPECT_EQ(Pixels(*b)[1], RGBA(9, 9, 9, 191));
  // A pixel lowered to 0 softens the pixels after it in turn.
  CBitmap32* c = Make(3, 1, {T, RGBA(1, 1, 1, 32), RGBA(1, 1, 1, 100)});
  c->SmoothEdges();
  EXPECT_EQ(Pixels(*c), (std::vector<uint32_t>{T & 0xFFFFFF, RGBA(1, 1, 1, 0), RGBA(1, 1, 1, 68)}));
  delete b;
  delete c;
}

TEST_F(BitmapTest, AlphaFromAnotherBitmapTakesTheSmaller) {
  CBitmap32* b = Make(2, 2, {RGBA(1, 2, 3, 200), RGBA(1, 2, 3, 10), RGBA(1, 2, 3, 255), RGBA(1, 2, 3, 255)});
  // The mask's own alpha of 0 plays no part; its colour supplies the value. The first pixel yields
  // 60, which beats 200, while white yields 255 and leaves the pixel below as it was.
  CBitmap32* mask = Make(1, 2, {RGBA(30, 60, 91, 0), RGBA(255, 255, 255, 0)});
  b->AlphaFromBitmap(*mask);
  EXPECT_EQ(Pixels(*b), (std::vector<uint32_t>{RGBA(1, 2, 3, 60), RGBA(1, 2, 3, 10), RGBA(1, 2, 3, 255), RGBA(1, 2, 3, 255)}));
  delete b;
  delete mask;
}

TEST_F(BitmapTest, ColourLerpRoundsHalvesToEven) {
  // 127.5 goes up to 128 and, on the next line, 2.5 goes down to 2; plain rounding up at halves
  // would give 3 there.
  EXPECT_EQ(Colour_Lerp(0x000000, 0x0000FF, 0.5), 0x000080u);
  EXPECT_EQ(Colour_Lerp(0x000000, 0x050000, 0.5), 0x020000u);
  EXPECT_EQ(Colour_Lerp(0x102030, 0x102030, 0.3), 0x102030u);
  EXPECT_EQ(Colour_Lerp(0x0000FF, 0xFF0000, 1.0), 0xFF0000u);
}

TEST_F(BitmapTest, GradientsAreOpaqueAndRedStaysRed) {
  CBitmap32 h;
  // The position is divided by the width, not by the width less one, so the last column stops at
  // 0.75 and does not reach the second colour.
  h.InitGradient(4, 1, 0x000000, 0x0000FF, 0);  // black to game red
  // t = 0, 0.25, 0.5, 0.75: red 0, 64 (63.75), 128 (127.5 to even), 191.
  EXPECT_EQ(Pixels(h), (std::vector<uint32_t>{RGBA(0, 0, 0, 255), RGBA(64, 0, 0, 255), RGBA(128, 0, 0, 255), RGBA(191, 0, 0, 255)}));
  CBitmap32 v;
  v.InitGradient(1, 2, 0xFF0000, 0x000000, 1);  // game blue to black
  EXPECT_EQ(Pixels(v), (std::vector<uint32_t>{RGBA(0, 0, 255, 255), RGBA(0, 0, 128, 255)}));
  // Double horizontal of width 5: distance to the nearer edge over 5 / 2 = 2.
  CBitmap32 d;
  // Distances 0, 1, 2, 1, 0 over 2 give 0, 0.5, 1, 0.5, 0, hence red 100 and 200.
  d.InitGradient(5, 1, 0x000000, 0x0000C8, 4);
  EXPECT_EQ(Pixels(d), (std::vector<uint32_t>{RGBA(0, 0, 0, 255), RGBA(100, 0, 0, 255), RGBA(200, 0, 0, 255), RGBA(100, 0, 0, 255), RGBA(0, 0, 0, 255)}));
  // Unknown kinds stay black; one-pixel sides do not divide by zero.
  CBitmap32 u;
  u.InitGradient(2, 2, 0xFFFFFF, 0xFFFFFF, 9);
  EXPECT_EQ(Pixels(u), std::vector<uint32_t>(4, RGBA(0, 0, 0, 255)));
  CBitmap32 one;
  one.InitGradient(1, 1, 0x0000FF, 0x00FF00, 2);
  EXPECT_EQ(Pixels(one), std::vector<uint32_t>(1, RGBA(255, 0, 0, 255)));
}

TEST_F(BitmapTest, EllipseGradientRingsMatchTheDirectWalk) {
  const int w = 9, h = 6;
  const uint32_t c1 = 0x000000, c2 = 0x00C8FF;
  CBitmap32 e;
  e.InitGradient(w, h, c1, c2, 3);
  // The direct walk: every ring k < min / 2 paints the pixels inside it.
  std::vector<uint32_t> expected(w * h, c1);
  const double half = (w < h ? w : h) / 2.0;
  // Later, smaller rings overwrite earlier ones, so a pixel ends with the colour of the innermost
  // ring containing it. Here half is 3 and the rings use 0, 1/3 and 2/3.
  for (int k = 0; k < half; ++k) {
    for (int y = k; y < h - k; ++y) {
      for (int x = k; x < w - k; ++x) {
        const double rx = (w - 2.0 * k) / 2, ry = (h - 2.0 * k) / 2, dx = x - w / 2.0, dy = y - h / 2.0;
        if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1) expected[y * w + x] = Colour_Lerp(c1, c2, k / half);
      }
    }
  }
  for (uint32_t& p : expected) p |= 0xFF000000u;
  EXPECT_EQ(Pixels(e), expected);
  // Pixel (4, 2) lies in ring 1 and takes a third of the second colour, while the corner is
  // outside every ring and keeps the first. This rules out a plain fill.
  EXPECT_NE(Pixels(e)[2 * w + 4], Pixels(e)[0]);
}

TEST_F(BitmapTest, ImagesConvertBothWays) {
  CBitmap32* b = Make(2, 1, {RGBA(10, 20, 30, 40), RGBA(50, 60, 70, 0)});
  TBitmap* image = b->ToTBitmap();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetPixelFormat(), BITMAP_FORMAT_32);
  CBitmap32 keep, opaque;
  keep.InitFromBitmapKeepAlpha(image, false, false);
  EXPECT_EQ(Pixels(keep), Pixels(*b));
  opaque.InitFromBitmap(image, false, false);
  EXPECT_EQ(Pixels(opaque), (std::vector<uint32_t>{RGBA(10, 20, 30, 255), RGBA(50, 60, 70, 255)}));
  CBitmap32 flags;
  flags.InitFromBitmapFlags(image, false, false, true);
  EXPECT_EQ(Pixels(flags), Pixels(*b));
  // Other formats: keep-alpha refuses them; the opaque reader reads a copy,
  // which keeps the format, and refuses it too.
  TBitmap* eight = TBitmap_Create();
  eight->SetPixelFormat(BITMAP_FORMAT_8);
  eight->SetWidth(2);
  eight->SetHeight(1);
  // Asking for a row creates the pixels, so the refusals below are due to the format and not to an
  // empty image. Both targets held valid pictures before, which a refused call must drop.
  ASSERT_NE(Row(eight, 0), nullptr);
  keep.InitFromBitmapKeepAlpha(eight, false, false);
  EXPECT_FALSE(keep.IsValid());
  opaque.InitFromBitmap(eight, false, false);
  EXPECT_FALSE(opaque.IsValid());
  CBitmap32 invalid;
  EXPECT_EQ(invalid.ToTBitmap(), nullptr);
  // Background removal runs when asked, smoothing only with it.
  CBitmap32* keyed = Make(2, 1, {RGBA(1, 1, 1, 255), RGBA(5, 5, 5, 255)});
  TBitmap* k = keyed->ToTBitmap();
  CBitmap32 removed;
  removed.InitFromBitmap(k, true, false);
  EXPECT_EQ(Pixels(removed), (std::vector<uint32_t>{RGBA(5, 5, 5, 0), RGBA(5, 5, 5, 255)}));
  // Reading k a second time also shows that the first removal left it alone: otherwise its key
  // would now be the colour 5, 5, 5 and both pixels would be cleared. With one transparent
  // neighbour the alpha is 255 - 32 = 223.
  removed.InitFromBitmap(k, true, true);
  EXPECT_EQ(Pixels(removed)[1], RGBA(5, 5, 5, 223));
  delete k;
  delete keyed;
  delete eight;
  delete image;
  delete b;
}
