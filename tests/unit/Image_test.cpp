// Image decoding: PNG in every colour type and depth, JPEG and GIF, the 2 x 2
// halving, and the built-in picture table. Test pictures are encoded here
// with libpng, libjpeg and giflib.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Memory/MemoryManager.h"

namespace {

// Builds small pictures in memory with known pixels, runs them through the decoders and compares
// size and bytes with values worked out by hand. The encoders here only feed the tests; the
// fixture around them captures the console text and checks that each test gives back the memory
// blocks it took. Ownership differs by format: a decoded PNG stays with its decoder until
// JPEG_Main_Free_PNG, while JPEG and GIF pixels are a block that the test frees through
// MemoryManager. The later tests cover the halving of a texture and the built-in picture table,
// whose entries are drawn on first request, so there the order of calls matters.
std::string& g_console = console_capture::ConsoleText();

// Brackets each test with a count of the blocks in use. An ASSERT leaves the test body early but
// TearDown still runs, so a JPEG or GIF block not yet freed at that point shows up as a second
// failure.
class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_capture::CaptureConsole();
    // Counted after the capture starts and compared before it is released, so blocks the capture
    // itself might hold stand on both sides of the comparison.
    m_Blocks = MemoryManager::BlocksInUse();
  }
  void TearDown() override {
    // Drops a PNG that a failed ASSERT left with the decoder; otherwise the next test's decode
    // would be handed that old picture. Most tests have freed theirs by now, so the call has to do
    // nothing when no picture is kept.
    JPEG_Main_Free_PNG();
    EXPECT_EQ(MemoryManager::BlocksInUse(), m_Blocks) << "a decode left a block behind";
    console_capture::ReleaseConsole();
  }
  uint32_t m_Blocks = 0;
};

// Packs the four bytes of pixel (x, y) with red lowest, so expected values read 0xAABBGGRR: bytes
// FF 00 00 80 give 0x800000FF. w is the row width in pixels and nothing is checked against the
// buffer's end. Alpha is widened before its shift because 0x80 << 24 does not fit a signed int.
uint32_t Pixel(const uint8_t* p, int w, int x, int y) {
  const uint8_t* q = p + (static_cast<size_t>(y) * w + x) * 4;
  return q[0] | (q[1] << 8) | (q[2] << 16) | (static_cast<uint32_t>(q[3]) << 24);
}

// --- Encoders -------------------------------------------------------------------------

struct PNGLayout {
  int width, height, colourType, bitDepth;
  std::vector<uint8_t> rows;  // packed rows as the file stores them
  std::vector<png_color> palette;
  // One alpha for each palette entry, counted from entry 0. The list may be shorter than the
  // palette, and entries beyond it are opaque.
  std::vector<uint8_t> trns;
};

// key: a grey or RGB image's tRNS colour key, or none.
std::vector<uint8_t> EncodePNG(const PNGLayout& s, const png_color_16* key = nullptr) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here. Both pointers were set before this point and are
  // not changed after it until they are destroyed, so they still hold good values after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // The address of out travels through libpng as the io pointer and comes back in the callback,
  // which appends each piece; a captureless lambda is needed because libpng takes a plain function
  // pointer.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency have to be set before png_write_info, which writes the chunks that
  // come ahead of the pixel data.
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), static_cast<int>(s.trns.size()), nullptr);
  // For grey and RGB images transparency is one colour and not a list of alphas, hence the null
  // list with count 0.
  if (key != nullptr) png_set_tRNS(png, info, nullptr, 0, key);
  png_write_info(png, info);
  // The stride comes from the data, not from depth and width: 24 bytes over 2 rows are 12 a row.
  // So rows must hold height rows of equal length, padding bits included.
  const size_t rowBytes = s.rows.size() / s.height;
  for (int y = 0; y < s.height; ++y) png_write_row(png, s.rows.data() + y * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Copies the words as they lie in memory, so on a little-endian machine 0xFF0000FF is stored as FF
// 00 00 FF, opaque red, in the same notation as Pixel. pixels must hold w * h words.
std::vector<uint8_t> EncodeRGBA(int w, int h, const std::vector<uint32_t>& pixels) {
  PNGLayout s{w, h, PNG_COLOR_TYPE_RGBA, 8, {}, {}, {}};
  s.rows.resize(pixels.size() * 4);
  std::memcpy(s.rows.data(), pixels.data(), s.rows.size());
  return EncodePNG(s);
}

// Takes 1 component for grey or 3 for RGB, in tightly packed rows. Quality 100 keeps the loss
// small enough for the tolerances of 3 and 4 in the tests, which could not ask for exact values.
std::vector<uint8_t> EncodeJPEG(int w, int h, int components, const std::vector<uint8_t>& samples) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error handler must be in place before jpeg_create_compress, which may already report
  // through it. The standard handler ends the process on a fatal error, so there is no failure
  // result to return.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 libjpeg allocates the output itself with malloc and enlarges it
  // as needed. jpeg_destroy_compress does not release it, which is why it is copied and then freed
  // with std::free below.
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own and the row
  // address follows the library's position.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(samples.data()) + c.next_scanline * w * components;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

struct GIFLayout {
  int screenWidth, screenHeight;
  // The frame's place on the screen and its own size, which may be smaller than the screen.
  int left, top, width, height;
  std::vector<GifColorType> globalMap, localMap;  // 2, 4, 8... entries or none
  int transparent;                                // -1: no control block
  // One colour index for each frame pixel, row by row, so width * height entries.
  std::vector<uint8_t> raster;
};

// Writes a GIF of a single frame. giflib wants the parts in file order: screen, then the control
// block, then the frame's descriptor and its rows.
std::vector<uint8_t> EncodeGIF(const GIFLayout& s) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out,
                              [](GifFileType* g, const GifByteType* data, int n) {
                                auto* v = static_cast<std::vector<uint8_t>*>(g->UserData);
                                v->insert(v->end(), data, data + n);
                                return n;
                              },
                              &error);
  ColorMapObject* global = s.globalMap.empty() ? nullptr : GifMakeMapObject(static_cast<int>(s.globalMap.size()), s.globalMap.data());
  ColorMapObject* local = s.localMap.empty() ? nullptr : GifMakeMapObject(static_cast<int>(s.localMap.size()), s.localMap.data());
  EGifPutScreenDesc(gif, s.screenWidth, s.screenHeight, 8, 0, global);
  if (s.transparent >= 0) {
    // The lowest bit of the first byte says that a transparent index is given; the next two bytes
    // are the delay, and the last is the index itself. The block applies to the image that follows
    // it, so it must come before the descriptor.
    const GifByteType control[4] = {1, 0, 0, static_cast<GifByteType>(s.transparent)};
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  }
  EGifPutImageDesc(gif, s.left, s.top, s.width, s.height, false, local);
  for (int y = 0; y < s.height; ++y) EGifPutLine(gif, const_cast<GifPixelType*>(s.raster.data() + y * s.width), s.width);
  EGifCloseFile(gif, &error);
  // giflib works from its own copies of the maps, so these stay with this function. A map that was
  // not made is null, which the call accepts.
  GifFreeMapObject(global);
  GifFreeMapObject(local);
  return out;
}

}  // namespace

// --- PNG ---------------------------------------------------------------------------------

TEST_F(ImageTest, RGBAPNGDecodesToRedGreenBlueAlphaBytes) {
  // 0x00FF0000 is blue with alpha 0: its colour must come through unchanged, so a decoder that
  // multiplied colour by alpha or cleared hidden pixels would fail here.
  const std::vector<uint32_t> pixels = {0xFF0000FF, 0x8000FF00, 0x00FF0000, 0xFF123456, 0x01020304, 0xFFFFFFFF};
  const std::vector<uint8_t> png = EncodeRGBA(3, 2, pixels);
  int32_t w = 0, h = 0;
  const uint8_t* out = JPEG_Main_Decode_PNG(png.data(), static_cast<uint32_t>(png.size()), &w, &h);
  ASSERT_NE(out, nullptr) << g_console;
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  EXPECT_EQ(std::memcmp(out, pixels.data(), 24), 0);
  EXPECT_EQ(out[0], 0xFF) << "red is the first byte";
  JPEG_Main_Free_PNG();
}

TEST_F(ImageTest, EveryColourTypeAndDepthGivesEightBitRGBA) {
  struct Case {
    const char* name;
    PNGLayout layout;
    uint32_t first, second;  // the decoded pixels (0, 0) and (1, 0)
  };
  // In "grey 1" the byte 0x40 is 01000000: the first pixel is bit 0, black, and the second is bit
  // 1, stretched to 255. In "palette 4" the byte 0x10 holds index 1, then 0, so the second palette
  // entry comes first. At 16 bits the high byte is what remains: 0x1234 gives 0x12.
  const std::vector<Case> cases = {
      {"grey 8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xC0}, {}, {}}, 0xFF404040, 0xFFC0C0C0},
      // Sub-byte grey and palette images come out opaque, not with an alpha
      // of the file's bit depth.
      {"grey 1", {2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}, {}, {}}, 0xFF000000, 0xFFFFFFFF},
      {"grey 16", {2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0xAB, 0xCD}, {}, {}}, 0xFF121212, 0xFFABABAB},
      {"grey alpha 8", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x10, 0x20, 0x30, 0x00}, {}, {}}, 0x20101010, 0x00303030},
      {"rgb 8", {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {}}, 0xFF030201, 0xFF060504},
      {"rgb 16", {2, 1, PNG_COLOR_TYPE_RGB, 16, {1, 9, 2, 9, 3, 9, 4, 9, 5, 9, 6, 9}, {}, {}}, 0xFF030201, 0xFF060504},
      {"rgba 16", {2, 1, PNG_COLOR_TYPE_RGBA, 16, {1, 0, 2, 0, 3, 0, 0x80, 0, 4, 0, 5, 0, 6, 0, 0xFF, 0xFF}, {}, {}}, 0x80030201, 0xFF060504},
      {"palette 4", {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x10}, {{9, 8, 7}, {1, 2, 3}}, {}}, 0xFF030201, 0xFF070809},
      {"palette tRNS", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{9, 8, 7}, {1, 2, 3}}, {0x00}}, 0x00070809, 0xFF030201},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> png = EncodePNG(c.layout);
    ASSERT_FALSE(png.empty()) << c.name;
    int32_t w = 0, h = 0;
    const uint8_t* out = JPEG_Main_Decode_PNG(png.data(), static_cast<uint32_t>(png.size()), &w, &h);
    ASSERT_NE(out, nullptr) << c.name << " " << g_console;
    EXPECT_EQ(w, 2) << c.name;
    EXPECT_EQ(Pixel(out, 2, 0, 0), c.first) << c.name;
    EXPECT_EQ(Pixel(out, 2, 1, 0), c.second) << c.name;
    // Needed in each round: without it the next decode would return this case's picture again.
    JPEG_Main_Free_PNG();
  }
}

// A grey or RGB image's tRNS colour key makes exactly the pixels of that
// colour transparent, compared at the file's depth: at 16 bits a colour whose
// high bytes match the key's stays opaque.
TEST_F(ImageTest, ColourKeyOfGreyAndRGBImagesIsTransparent) {
  struct Case {
    const char* name;
    PNGLayout layout;
    png_color_16 key;  // index, red, green, blue, grey
    uint32_t first, second;  // the decoded pixels (0, 0) and (1, 0)
  };
  // In "grey 2" the byte 0x70 starts with the samples 1 and 3; key 1 matches the first before it
  // is stretched to 0x55. In "grey 16" 0x1234 and 0x1299 both come out as 0x12, but only the first
  // equals the key. In "rgb 16" the pixels differ only in the low byte of blue, 9 against 8.
  const std::vector<Case> cases = {
      {"grey 2", {2, 1, PNG_COLOR_TYPE_GRAY, 2, {0x70}, {}, {}}, {0, 0, 0, 0, 1}, 0x00555555, 0xFFFFFFFF},
      {"grey 8", {2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xC0}, {}, {}}, {0, 0, 0, 0, 0x40}, 0x00404040, 0xFFC0C0C0},
      {"grey 16", {2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0x34, 0x12, 0x99}, {}, {}}, {0, 0, 0, 0, 0x1234},
       0x00121212, 0xFF121212},
      {"rgb 8", {2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}, {}, {}}, {0, 4, 5, 6, 0}, 0xFF030201, 0x00060504},
      {"rgb 16", {2, 1, PNG_COLOR_TYPE_RGB, 16, {1, 9, 2, 9, 3, 9, 1, 9, 2, 9, 3, 8}, {}, {}},
       {0, 0x0109, 0x0209, 0x0309, 0}, 0x00030201, 0xFF030201},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> png = EncodePNG(c.layout, &c.key);
    ASSERT_FALSE(png.empty()) << c.name;
    int32_t w = 0, h = 0;
    const uint8_t* out = JPEG_Main_Decode_PNG(png.data(), static_cast<uint32_t>(png.size()), &w, &h);
    ASSERT_NE(out, nullptr) << c.name << " " << g_console;
    EXPECT_EQ(Pixel(out, 2, 0, 0), c.first) << c.name;
    EXPECT_EQ(Pixel(out, 2, 1, 0), c.second) << c.name;
    JPEG_Main_Free_PNG();
    // The size from the header alone agrees.
    EXPECT_EQ(JPEG_Main_Get_PNG_Size(png.data(), static_cast<uint32_t>(png.size()), &w, &h), 1) << c.name;
    EXPECT_EQ(w, 2) << c.name;
  }
}

// The PNG decoder holds one picture at a time. Until it is freed, a further call ignores its input
// and reports the kept picture with its size: b is 2 wide, yet w is 1.
TEST_F(ImageTest, SecondDecodeBeforeFreeReturnsTheFirstImage) {
  const std::vector<uint8_t> a = EncodeRGBA(1, 1, {0xFF0000FF});
  const std::vector<uint8_t> b = EncodeRGBA(2, 1, {0xFF00FF00, 0xFF00FF00});
  int32_t w, h;
  const uint8_t* first = JPEG_Main_Decode_PNG(a.data(), static_cast<uint32_t>(a.size()), &w, &h);
  const uint8_t* again = JPEG_Main_Decode_PNG(b.data(), static_cast<uint32_t>(b.size()), &w, &h);
  EXPECT_EQ(first, again);
  EXPECT_EQ(w, 1);
  JPEG_Main_Free_PNG();
  const uint8_t* second = JPEG_Main_Decode_PNG(b.data(), static_cast<uint32_t>(b.size()), &w, &h);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(Pixel(second, 2, 1, 0), 0xFF00FF00u);
  JPEG_Main_Free_PNG();
}

TEST_F(ImageTest, SizeFromTheHeaderKeepsNoState) {
  const std::vector<uint8_t> a = EncodeRGBA(5, 7, std::vector<uint32_t>(35, 0xFFFFFFFF));
  int32_t w = 0, h = 0;
  EXPECT_EQ(JPEG_Main_Get_PNG_Size(a.data(), static_cast<uint32_t>(a.size()), &w, &h), 1);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 7);
  // Had the size query left a picture or a size behind, this decode would report 5 x 7 and not 2 x
  // 2.
  const std::vector<uint8_t> b = EncodeRGBA(2, 2, std::vector<uint32_t>(4, 0xFF0000FF));
  ASSERT_NE(JPEG_Main_Decode_PNG(b.data(), static_cast<uint32_t>(b.size()), &w, &h), nullptr);
  EXPECT_EQ(w, 2);
  JPEG_Main_Free_PNG();
}

TEST_F(ImageTest, BadPNGDataFailsWithItsMessageAndNoPixels) {
  const std::vector<uint8_t> good = EncodeRGBA(8, 8, std::vector<uint32_t>(64, 0xFF336699));
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    const char* message;
  };
  // The width lies at bytes 16 to 19, after 8 bytes of signature, 4 of chunk length and 4 of chunk
  // type. It is big-endian, so 00 01 86 A0 is 100000.
  std::vector<uint8_t> hugeHeader = good;
  // IHDR width := 100000 (the CRC no longer matches, but the limit is met
  // first either way).
  hugeHeader[16] = 0;
  hugeHeader[17] = 0x01;
  hugeHeader[18] = 0x86;
  hugeHeader[19] = 0xA0;
  const std::vector<Case> cases = {
      {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "Not a PNG"},
      {"too short", {0x89, 'P', 'N'}, "Not a PNG"},
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), "ReadPNG :: a PNG error occured"},
      {"huge header", hugeHeader, "ReadPNG :: a PNG error occured"},
  };
  for (const Case& c : cases) {
    // The whole console text is compared below, so a message from the case before would make this
    // one fail.
    g_console.clear();
    int32_t w = 0, h = 0;
    EXPECT_EQ(JPEG_Main_Decode_PNG(c.data.data(), static_cast<uint32_t>(c.data.size()), &w, &h), nullptr) << c.name;
    // A failure writes -1 to both sizes; starting from 0 shows that the decoder set them.
    EXPECT_EQ(w, -1) << c.name;
    EXPECT_EQ(h, -1) << c.name;
    EXPECT_EQ(g_console, c.message) << c.name;
    // The size is read from the header alone, which a file cut in half can still hold whole, so
    // failure is not demanded for that case.
    if (std::string(c.name) != "truncated") {
      EXPECT_EQ(JPEG_Main_Get_PNG_Size(c.data.data(), static_cast<uint32_t>(c.data.size()), &w, &h), 0) << c.name;
      EXPECT_EQ(w, -1) << c.name;
    }
  }
}

// --- JPEG ---------------------------------------------------------------------------------

TEST_F(ImageTest, GreyJPEGGivesEqualChannelsAndOpaqueAlpha) {
  std::vector<uint8_t> samples(16 * 8);
  // The 128 samples run from 0 to 254 in steps of 2, so the value never wraps and a shifted or
  // swapped row would miss the tolerance.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 2);
  const std::vector<uint8_t> jpeg = EncodeJPEG(16, 8, 1, samples);
  int32_t w = 0, h = 0;
  uint8_t* out = JPEG_Main_Decode_JPEG(jpeg.data(), static_cast<uint32_t>(jpeg.size()), &w, &h);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 8);
  EXPECT_EQ(MemoryManager::GetSize(out), 16u * 8 * 4);
  for (int i = 0; i < w * h; ++i) {
    const uint8_t* p = out + i * 4;
    ASSERT_EQ(p[0], p[1]) << i;
    ASSERT_EQ(p[0], p[2]) << i;
    ASSERT_EQ(p[3], 255) << i;
    ASSERT_NEAR(p[0], samples[i], 3) << i;
  }
  MemoryManager::Free(out);
}

TEST_F(ImageTest, ColourJPEGKeepsItsChannelOrder) {
  // Red and blue are far apart, 230 against 40, so swapped channels cannot pass within 4. One flat
  // colour keeps the loss from JPEG's colour conversion and chroma sampling small.
  std::vector<uint8_t> samples;
  for (int i = 0; i < 8 * 8; ++i) samples.insert(samples.end(), {230, 20, 40});
  const std::vector<uint8_t> jpeg = EncodeJPEG(8, 8, 3, samples);
  int32_t w = 0, h = 0;
  uint8_t* out = JPEG_Main_Decode_JPEG(jpeg.data(), static_cast<uint32_t>(jpeg.size()), &w, &h);
  ASSERT_NE(out, nullptr);
  EXPECT_NEAR(out[0], 230, 4);
  EXPECT_NEAR(out[1], 20, 4);
  EXPECT_NEAR(out[2], 40, 4);
  EXPECT_EQ(out[3], 255);
  MemoryManager::Free(out);
}

TEST_F(ImageTest, TruncatedJPEGEndsWithoutReadingPastItsData) {
  std::vector<uint8_t> samples(64 * 64);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>((i * 7) ^ (i >> 3));
  const std::vector<uint8_t> jpeg = EncodeJPEG(64, 64, 1, samples);
  // Each cut lives in a block of exactly its size, so a read past the end
  // would be caught.
  for (const size_t keep : {jpeg.size() - 2, jpeg.size() / 2, size_t{700}}) {
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(keep));
    int32_t w = 0, h = 0;
    uint8_t* out = JPEG_Main_Decode_JPEG(cut.data(), static_cast<uint32_t>(cut.size()), &w, &h);
    // Once the header is whole, missing pixel data is no failure: the picture still comes back at
    // its full size. The cut of 2 bytes removes just the end marker.
    ASSERT_NE(out, nullptr) << keep;
    EXPECT_EQ(w, 64);
    // The rows that were present decode as before.
    EXPECT_NEAR(out[0], samples[0], 3) << keep;
    MemoryManager::Free(out);
  }
  // A header cut short, or no JPEG at all, gives nothing.
  for (const size_t keep : {size_t{0}, size_t{2}, size_t{40}}) {
    // These lengths all end before the frame header that holds the size. For length 0 the vector's
    // data() may be null, so the decoder must cope with that as well.
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(keep));
    int32_t w = 0, h = 0;
    EXPECT_EQ(JPEG_Main_Decode_JPEG(cut.data(), static_cast<uint32_t>(cut.size()), &w, &h), nullptr) << keep;
  }
  const std::vector<uint8_t> png = EncodeRGBA(1, 1, {0});
  int32_t w = 0, h = 0;
  EXPECT_EQ(JPEG_Main_Decode_JPEG(png.data(), static_cast<uint32_t>(png.size()), &w, &h), nullptr);
}

// --- GIF ----------------------------------------------------------------------------------

TEST_F(ImageTest, GIFTransparentIndexGivesAlphaZeroExactlyThere) {
  // Index 0 is named transparent and stands at pixels 0, 5 and 7, so those alone get alpha 0.
  const GIFLayout layout = {4, 2, 0, 0, 4, 2, {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {}, 0, {0, 1, 2, 3, 3, 0, 1, 0}};
  const std::vector<uint8_t> gif = EncodeGIF(layout);
  int32_t w = 0, h = 0;
  uint8_t* out = JPEG_Main_Decode_GIF(gif.data(), static_cast<uint32_t>(gif.size()), &w, &h);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 4 + 3], layout.raster[i] == 0 ? 0 : 255) << i;
  EXPECT_EQ(Pixel(out, 4, 1, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(out, 4, 2, 0), 0xFF00FF00u);
  EXPECT_EQ(Pixel(out, 4, 3, 0), 0xFFFF0000u);
  MemoryManager::Free(out);

  // The same raster without a control block: index 0 is now opaque, which shows that the alpha
  // comes from the block and not from the index or from black.
  GIFLayout opaque = layout;
  opaque.transparent = -1;
  const std::vector<uint8_t> plain = EncodeGIF(opaque);
  out = JPEG_Main_Decode_GIF(plain.data(), static_cast<uint32_t>(plain.size()), &w, &h);
  ASSERT_NE(out, nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i * 4 + 3], 255) << i;
  MemoryManager::Free(out);
}

TEST_F(ImageTest, GIFIsReadAtItsFrameSizeWithItsOwnColours) {
  // A 3 x 2 frame on an 8 x 8 screen, with a local map.
  const GIFLayout layout = {8, 8, 2, 3, 3, 2, {{1, 1, 1}, {2, 2, 2}}, {{10, 20, 30}, {40, 50, 60}}, -1, {0, 1, 0, 1, 0, 1}};
  // The result is 3 x 2, not the screen's 8 x 8, and the local map wins over the global one: index
  // 0 is {10, 20, 30}, bytes 0A 14 1E, read as 0xFF1E140A. The global map would give 0xFF010101.
  const std::vector<uint8_t> gif = EncodeGIF(layout);
  int32_t w = 0, h = 0;
  uint8_t* out = JPEG_Main_Decode_GIF(gif.data(), static_cast<uint32_t>(gif.size()), &w, &h);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(MemoryManager::GetSize(out), 3u * 2 * 4);
  EXPECT_EQ(Pixel(out, 3, 0, 0), 0xFF1E140Au);
  EXPECT_EQ(Pixel(out, 3, 1, 0), 0xFF3C3228u);
  MemoryManager::Free(out);

  const std::vector<uint8_t> junk = {'G', 'I', 'F', '8', '9', 'a', 1};
  EXPECT_EQ(JPEG_Main_Decode_GIF(junk.data(), static_cast<uint32_t>(junk.size()), &w, &h), nullptr);
  // Six bytes off the end reach past the trailer into the pixel data. Unlike a cut JPEG, a cut GIF
  // gives no picture at all.
  std::vector<uint8_t> cut(gif.begin(), gif.end() - 6);
  EXPECT_EQ(JPEG_Main_Decode_GIF(cut.data(), static_cast<uint32_t>(cut.size()), &w, &h), nullptr);
}

// --- Halving ------------------------------------------------------------------------------

TEST_F(ImageTest, HalvingAveragesEachTwoByTwoBlockAndWorksInPlace) {
  // Each word repeats one value in its four bytes, at most 3 * 10 + 3 * 40 = 150, so no byte
  // carries into the next. The lower blocks are 80, 90, 120, 130, giving 105, and 100, 110, 140,
  // 150, giving 125.
  std::vector<uint32_t> in(16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) in[y * 4 + x] = static_cast<uint32_t>((x * 10 + y * 40) * 0x01010101u / 1) & 0xFFFFFFFF;
  // Block (0, 0): 0, 10, 40, 50 -> 25 in every channel; (0, 1): 20, 30, 60, 70 -> 45.
  std::vector<uint32_t> out(4);
  HalfTextureRGB(2, 2, out.data(), 4, 4, in.data());
  EXPECT_EQ(out[0], 25u * 0x01010101u);
  EXPECT_EQ(out[1], 45u * 0x01010101u);
  EXPECT_EQ(out[2], 105u * 0x01010101u);
  EXPECT_EQ(out[3], 125u * 0x01010101u);
  // Source and destination are one buffer here: the four results land on the source's first row
  // and must equal those from separate buffers.
  HalfTextureRGB(2, 2, in.data(), 4, 4, in.data());
  EXPECT_EQ(std::vector<uint32_t>(in.begin(), in.begin() + 4), out);
  // Equal sizes: the last column and row average with themselves.
  const std::vector<uint32_t> one = {0x04040404, 0x08080808};
  std::vector<uint32_t> same(2);
  HalfTextureRGB(2, 1, same.data(), 2, 1, one.data());
  // Pixel 0 averages 4 and 8 to 6, the single row counting twice. Pixel 1 has no right neighbour
  // and stays 8.
  EXPECT_EQ(same[0], 0x06060606u);
  EXPECT_EQ(same[1], 0x08080808u);
}

// --- Built-in images -------------------------------------------------------------------------

TEST_F(ImageTest, BuiltInTableHoldsItsSeventeenPictures) {
  // The table starts with the count, then one pair of words for each entry: its size at 4 + 8 * n
  // and its offset at 8 + 8 * n. For 17 entries that is 140 bytes, so the first picture can start
  // at 256.
  const uint8_t* table = EmbeddedImages_BuiltinTable();
  auto word = [&](uint32_t at) {
    uint32_t v;
    std::memcpy(&v, table + at, 4);
    return v;
  };
  ASSERT_EQ(word(0), 17u);
  EXPECT_EQ(word(8), 256u);
  for (uint32_t n = 0; n < 17; ++n) {
    // Nothing is drawn until asked for; then the entry sits at its offset.
    EXPECT_EQ(word(4 + 8 * n), 0u) << n;
    uint32_t size = 0;
    // Asking for the entry draws it and fills in its size word, so the size is read from the table
    // only after this call.
    const uint8_t* entry = EmbeddedImages_Entry(static_cast<int>(n), &size);
    const uint32_t offset = word(8 + 8 * n);
    EXPECT_EQ(entry, table + offset) << n;
    EXPECT_EQ(size, word(4 + 8 * n)) << n;
    EXPECT_EQ(offset % 128, 0u) << n;
    if (n > 0) {
      // word(8 * n) is the offset of entry n - 1 and word(8 * n - 4) its size, so this checks that
      // pictures do not overlap. It needs the ascending loop: the previous size is 0 until that
      // entry has been asked for.
      EXPECT_GE(offset, word(8 * n) + word(8 * n - 4)) << n;
    }
    // Entries 0 to 15 are raw: a 16-byte header, then four bytes a pixel, so a 64 x 64 shape takes
    // 16 + 16384 = 16400 bytes. Entry 16 is a PNG file and has to go through the decoder.
    if (n < 16) {
      const uint32_t w = n == 15 ? 256 : 64, h = n == 15 ? 128 : 64;
      EXPECT_EQ(std::memcmp(table + offset, "RAW ", 4), 0) << n;
      EXPECT_EQ(word(offset + 4), w) << n;
      EXPECT_EQ(word(offset + 8), h) << n;
      EXPECT_EQ(word(offset + 12), 0u) << n;
      EXPECT_EQ(size, 16 + w * h * 4) << n;
    } else {
      int32_t w = 0, h = 0;
      ASSERT_NE(JPEG_Main_Decode_PNG(table + offset, size, &w, &h), nullptr);
      EXPECT_EQ(w, 64);
      EXPECT_EQ(h, 64);
      JPEG_Main_Free_PNG();
    }
  }
  // The disk shape (entry 2) is opaque in the middle and clear in the corner.
  const uint8_t* disk = table + word(8 + 8 * 2) + 16;
  EXPECT_EQ(Pixel(disk, 64, 32, 32), 0xFFFFFFFFu);
  // The clear corner still holds white under its alpha of 0, so the shape lives in the alpha
  // channel alone.
  EXPECT_EQ(Pixel(disk, 64, 0, 0), 0x00FFFFFFu);
}

TEST_F(ImageTest, FontGlyphsLieOnTheFontPage) {
  uint32_t size = 0;
  const uint8_t* page = EmbeddedImages_Entry(kEmbeddedFontImage, &size) + 16;
  EXPECT_EQ(size, 16u + 256 * 128 * 4);
  const uint8_t* glyphs = EmbeddedImages_FontGlyphs();
  // A glyph is four bytes: x, y, width and height of its box on the 256 x 128 page, indexed from
  // the first character. Counts the box's fully opaque pixels, so a space gives 0 and a visible
  // character must give more than 10.
  auto inked = [&](int c) {
    const uint8_t* g = glyphs + (c - kEmbeddedFontFirst) * 4;
    int count = 0;
    for (int y = g[1]; y < g[1] + g[3]; ++y)
      for (int x = g[0]; x < g[0] + g[2]; ++x) count += page[(y * 256 + x) * 4 + 3] == 255;
    EXPECT_LE(g[0] + g[2], 256) << c;
    EXPECT_LE(g[1] + g[3], 128) << c;
    return count;
  };
  EXPECT_EQ(inked(' '), 0);
  EXPECT_GT(inked('A'), 10);
  EXPECT_GT(inked('@'), 10);
  EXPECT_GT(inked(136), 10);
  // 'I' and 'l' differ.
  const uint8_t* I = glyphs + ('I' - 32) * 4;
  const uint8_t* l = glyphs + ('l' - 32) * 4;
  EXPECT_NE(std::memcmp(I, l, 4), 0);
}

TEST_F(ImageTest, BuiltInTexturesComeFromTheKeptTable) {
  // With no table set, even a valid index gives no texture; the same call works from the table
  // only after it is set below.
  EmbeddedImages_SetTable(nullptr);
  EXPECT_EQ(EmbeddedImages_CreateTexture(1), nullptr);
  EmbeddedImages_SetTable(EmbeddedImages_BuiltinTable());
  CTexture* font = EmbeddedImages_CreateTexture(kEmbeddedFontImage);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Width(), 256);
  EXPECT_EQ(font->Height(), 128);
  EXPECT_EQ(font->format, TEXTURE_FORMAT_RGBA32);
  // Entry 16 takes the PNG path, while the font page above is a raw entry; both must end as
  // textures.
  CTexture* png = EmbeddedImages_CreateTexture(16);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->Width(), 64);
  EXPECT_EQ(EmbeddedImages_CreateTexture(17), nullptr);
  EXPECT_EQ(EmbeddedImages_CreateTexture(-1), nullptr);
  // Starts at 1 so that the 0 expected below proves that a refused index clears the size as well.
  uint32_t size = 1;
  EXPECT_EQ(EmbeddedImages_Entry(17, &size), nullptr);
  EXPECT_EQ(size, 0u);
  // Only the pictures made into textures were drawn.
  const uint8_t* table = EmbeddedImages_BuiltinTable();
  // Entry 3's size word, at byte 28, is still 0 because this test asked only for the font page and
  // entry 16.
  uint32_t shapeSize = 1;
  std::memcpy(&shapeSize, table + 4 + 8 * 3, 4);
  EXPECT_EQ(shapeSize, 0u);
  // The textures belong to the test and must go before TearDown compares the block count; clearing
  // the table afterwards leaves none set for a later test.
  CTexture_Free(font);
  CTexture_Free(png);
  EmbeddedImages_SetTable(nullptr);
}
