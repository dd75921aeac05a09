/*
 * Turns blocks of RGBA pixels into PNG files, and rotates, cuts or adjusts them on the way. The
 * encoder builds the whole image in memory, and the two file writers save it only once encoding
 * has succeeded. The screen savers share SaveCutRect, which cuts the rectangle, reads the pixels
 * through a callable, makes them opaque, passes them to write_png_file and frees them. The two
 * orientation functions use the same mapping, one on fractions and one on whole pixels, so they
 * must change together.
 */
#include "Files/Graphics/Graphics_Screenshot.h"

#include <png.h>

#include <climits>
#include <cmath>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Base/LoadSave.h"
#include "Memory/MemoryManager.h"

// For orientation 1 the picture's top left (0, 0) lies at (0, 1), the surface's bottom left;
// GR_Screenshot_Turn likewise takes its first pixel from column 0 of the last row.
void GR_Screenshot_Surface_Point(int32_t orientation, float u, float v, float* su, float* sv) {
  switch (orientation) {
    case 1: *su = v; *sv = 1.0f - u; break;
    case 2: *su = 1.0f - v; *sv = u; break;
    case 8: *su = 1.0f - u; *sv = 1.0f - v; break;
    default: *su = u; *sv = v; break;
  }
}

// Walks the upright picture and fetches the surface pixel for each place, so no place is left
// unfilled. A 4 x 2 surface in orientation 1 becomes 2 x 4, and its pixel (0, 3) comes from
// surface pixel (3, 1). The source must not lie inside out, which is resized before the copying.
void GR_Screenshot_Turn(const uint8_t* rgba, uint32_t w, uint32_t h, int32_t orientation, std::vector<uint8_t>* out, uint32_t* outW,
                        uint32_t* outH) {
  const bool sideways = orientation == 1 || orientation == 2;
  const uint32_t ow = sideways ? h : w, oh = sideways ? w : h;
  out->resize(static_cast<size_t>(ow) * oh * 4);
  for (uint32_t y = 0; y < oh; ++y) {
    for (uint32_t x = 0; x < ow; ++x) {
      // The surface pixel that shows at (x, y) of the upright picture.
      uint32_t sx = x, sy = y;
      switch (orientation) {
        case 1: sx = y; sy = h - 1 - x; break;
        case 2: sx = w - 1 - y; sy = x; break;
        case 8: sx = w - 1 - x; sy = h - 1 - y; break;
        default: break;
      }
      std::memcpy(out->data() + (static_cast<size_t>(y) * ow + x) * 4, rgba + (static_cast<size_t>(sy) * w + sx) * 4, 4);
    }
  }
  *outW = ow;
  *outH = oh;
}

void GR_Screenshot_MakeOpaque(uint8_t* rgba, size_t count) {
  for (size_t i = 0; i < count; ++i) rgba[i * 4 + 3] = 255;
}

namespace {

struct PNGOutput {
  std::vector<uint8_t>* bytes;
};

// Called by libpng with each piece of output; the pointer it returns is the PNGOutput given to
// png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  PNGOutput* out = static_cast<PNGOutput*>(png_get_io_ptr(png));
  out->bytes->insert(out->bytes->end(), data, data + length);
}

// The stages of writing, each with the message of its failure.
enum PNGStage { kStageInit, kStageHeader, kStageBytes, kStageEnd };
// Indexed by PNGStage, so the order must match the enum.
const char* const kStageMessages[] = {
    "[write_png_file] Error during init_io\n",
    "[write_png_file] Error during writing header\n",
    "[write_png_file] Error during writing bytes",
    "[write_png_file] Error during end of write",
};

// libpng reports failures by a long jump; nothing with a destructor is made
// between the jump buffer and the jump.
const char* EncodeRows(png_bytep* rows, uint32_t w, uint32_t h, PNGOutput* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return "[write_png_file] png_create_write_struct failed\n";
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "[write_png_file] png_create_info_struct failed\n";
  }
  // Volatile because it changes after setjmp and is read after the jump; an ordinary local would
  // have no dependable value there.
  volatile int stage = kStageInit;
  // The first pass returns 0 and goes on; a libpng failure comes back here with a nonzero value,
  // and stage still names the step that was running.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return kStageMessages[stage];
  }
  png_set_write_fn(png, out, AppendBytes, nullptr);
  stage = kStageHeader;
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  stage = kStageBytes;
  png_write_image(png, rows);
  stage = kStageEnd;
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

}  // namespace

const char* GR_PNG_Encode(const uint8_t* rgba, uint32_t w, uint32_t h, std::vector<uint8_t>* out) {
  out->clear();
  // The row table belongs to this function, not to EncodeRows, so a long jump there does not skip
  // its destructor.
  std::vector<png_bytep> rows(h);
  for (uint32_t y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(rgba + static_cast<size_t>(y) * w * 4);
  PNGOutput output = {out};
  return EncodeRows(rows.data(), w, h, &output);
}

bool GR_Screenshot_Write_PNG(const char* path, const uint8_t* rgba, uint32_t w, uint32_t h) {
  if (path == nullptr || rgba == nullptr || w == 0 || h == 0) return false;
  std::vector<uint8_t> bytes;
  if (GR_PNG_Encode(rgba, w, h, &bytes) != nullptr) return false;
  // Saved whole or not at all; the caller reports a failure.
  LoadSave_Save save;
  std::FILE* file = LoadSave_BeginSave(&save, path, false);
  if (file == nullptr) return false;
  // With an item size of 1 the result counts bytes, so a short write is noticed and passed to
  // LoadSave_EndSave, which is called either way.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return LoadSave_EndSave(&save, written) == 1;
}

int write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height) {
  if (name == nullptr || name[0] == '\0' || pixels == nullptr || width < 1 || height < 1) return 0;
  std::vector<uint8_t> bytes;
  if (const char* failure = GR_PNG_Encode(pixels, static_cast<uint32_t>(width), static_cast<uint32_t>(height), &bytes)) {
    DebugConsole->Output("%s", failure);
    return 0;
  }
  // The save call takes the size as an int; a larger image is refused before the cast.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return 0;
  return LoadSave_SaveFile(name, bytes.data(), static_cast<int>(bytes.size()));
}

// Writes the rectangle of the screen, cut to the application surface's size,
// as an opaque PNG file.
namespace {

// Cuts the rectangle to 0, 0, maxW, maxH (a part left of or above it shortens
// it), reads what is left with read (x, y, w, h) and writes it opaque.
template <typename Read>
void SaveCutRect(const char* name, int64_t left, int64_t top, int64_t width, int64_t height, int64_t maxW, int64_t maxH,
                 Read read) {
  // A left of -10 with a width of 50 becomes left 0 and width 40, so the right edge stays where it
  // was.
  if (left < 0) {
    width += left;
    left = 0;
  }
  if (top < 0) {
    height += top;
    top = 0;
  }
  // With left 600, width 100 and maxW 640 the width becomes 40. A rectangle wholly outside ends up
  // with a width or height below 1 and is dropped below, before the narrowing casts. The 64-bit
  // sums cannot overflow for the 32-bit positions and sizes the callers pass.
  if (left + width > maxW) width = maxW - left;
  if (top + height > maxH) height = maxH - top;
  if (width < 1 || height < 1) return;
  const int readW = static_cast<int>(width), readH = static_cast<int>(height);
  // The block returned by read is owned here from now on and is freed after writing, whether or
  // not the file was written.
  uint8_t* block = read(static_cast<int>(left), static_cast<int>(top), readW, readH);
  if (block == nullptr) return;
  GR_Screenshot_MakeOpaque(block, static_cast<size_t>(readW) * static_cast<size_t>(readH));
  write_png_file(name, block, readW, readH);
  MemoryManager::Free(block);
}

}  // namespace

void GR_Screen_Save_Rect(const char* name, int32_t x, int32_t y, int32_t w, int32_t h) {
  SaveCutRect(name, x, y, w, h, GR_AppSurface_Get_Width(), GR_AppSurface_Get_Height(),
              [](int rx, int ry, int rw, int rh) { return GR_Screen_Read_Picture(rx, ry, rw, rh); });
}

void GR_Screen_Save_Game_Rect(const char* name, int32_t view, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The drawing area: the picture at the scales the room (or the views'
  // ports) was drawn onto it with.
  const double maxW = std::nearbyint(double(GR_AppSurface_Get_Width()) / double(g_RoomDraw.portScaleX));
  const double maxH = std::nearbyint(double(GR_AppSurface_Get_Height()) / double(g_RoomDraw.portScaleY));
  // Written as a negated test so that a NaN, for which every comparison is false, also returns; a
  // port scale of 0 gives an infinity or a NaN. The upper bound keeps the integer conversions in
  // range. A 1280 x 720 surface at port scales of 2 passes as 640 x 360.
  if (!(maxW >= 1.0 && maxH >= 1.0 && maxW <= 1e9 && maxH <= 1e9)) return;
  SaveCutRect(name, x, y, w, h, int64_t(maxW), int64_t(maxH),
              [view](int rx, int ry, int rw, int rh) { return GR_Screen_Read_Game(view, rx, ry, rw, rh); });
}

// Bytes 10, 20, 30, 40 become 30, 20, 10, 40; a second call restores them.
void Graphics_SwapRedBlue(uint8_t* pixels, int32_t pixelsPerRow, int32_t rows) {
  if (pixels == nullptr || pixelsPerRow <= 0 || rows <= 0) return;
  const size_t count = static_cast<size_t>(pixelsPerRow) * static_cast<size_t>(rows);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = pixels + i * 4;
    const uint8_t red = p[0];
    p[0] = p[2];
    p[2] = red;
  }
}
