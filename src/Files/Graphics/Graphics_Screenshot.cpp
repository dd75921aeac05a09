#include "Files/Graphics/Graphics_Screenshot.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

void GR_Screenshot_Surface_Point(int32_t orientation, float u, float v, float* su, float* sv) {
  switch (orientation) {
    case 1: *su = v; *sv = 1.0f - u; break;
    case 2: *su = 1.0f - v; *sv = u; break;
    case 8: *su = 1.0f - u; *sv = 1.0f - v; break;
    default: *su = u; *sv = v; break;
  }
}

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

namespace {

// libpng reports failures by a long jump; nothing with a destructor lives
// across it.
bool WriteRows(std::FILE* file, png_bytep* rows, uint32_t w, uint32_t h) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool GR_Screenshot_Write_PNG(const char* path, const uint8_t* rgba, uint32_t w, uint32_t h) {
  if (path == nullptr || rgba == nullptr || w == 0 || h == 0) return false;
  std::vector<png_bytep> rows(h);
  for (uint32_t y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(rgba + static_cast<size_t>(y) * w * 4);
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = WriteRows(file, rows.data(), w, h);
  return std::fclose(file) == 0 && written;
}
