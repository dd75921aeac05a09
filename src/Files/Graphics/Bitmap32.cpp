/*
 * Holds an image as one block of 32-bit pixels and builds, edits and converts it. Filling,
 * copying, cropping and reading all take their block from Allocate, which drops the old pixels and
 * sets size, byte count and valid flag together. Images from an IBitmap pass through a format
 * check into InitFromRows, which copies row by row and then lets FinishRead key out the
 * background, bleed colours and smooth edges. The pixel operations edit the block in place, while
 * Resize and the Init methods can replace it, so a pointer from GetData must be fetched again
 * after them.
 */
#include "Files/Graphics/Bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Bitmap/TBitmap.h"
#include "Memory/MemoryManager.h"

namespace {
uint32_t Opaque(uint32_t colour) { return 0xFF000000u | (colour & 0xFFFFFFu); }
uint32_t AlphaOf(uint32_t pixel) { return pixel >> 24; }
uint32_t WithAlpha(uint32_t pixel, uint32_t alpha) { return (pixel & 0xFFFFFFu) | (alpha << 24); }
}  // namespace

// A t outside 0..1 extrapolates, and each channel is then clamped to 0..255. From 0 to 255 at t
// 0.5 a channel is 127.5 and becomes 128; from 0 to 1 it is 0.5 and becomes 0. The top byte of the
// result stays 0, so a caller that wants an opaque pixel must add the alpha.
uint32_t Colour_Lerp(uint32_t colour1, uint32_t colour2, double t) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const double a = (colour1 >> shift) & 0xFF, b = (colour2 >> shift) & 0xFF;
    const double v = std::nearbyint(b * t + a * (1.0 - t));
    const uint32_t channel = v <= 0 ? 0 : (v >= 255 ? 255 : static_cast<uint32_t>(v));
    result |= channel << shift;
  }
  return result;
}

CBitmap32::~CBitmap32() { MemoryManager::Free(m_pPixels); }

// Resets every field along with the block, so that IsValid, the sizes and GetData agree that
// nothing is held.
void CBitmap32::Clear() {
  MemoryManager::Free(m_pPixels);
  m_pPixels = nullptr;
  m_Valid = 0;
  m_Width = m_Height = m_ByteSize = 0;
}

bool CBitmap32::Allocate(int32_t width, int32_t height) {
  Clear();
  // The product is taken in 64 bits because the byte count must fit the signed 32-bit m_ByteSize;
  // a 32768 x 16384 image needs exactly 2^31 bytes and is refused. Clear has already run, so a
  // refusal leaves the bitmap empty, not with its former picture.
  if (width < 1 || height < 1 || static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > 0x7FFFFFFFu) return false;
  m_Width = width;
  m_Height = height;
  m_ByteSize = width * height * 4;
  // The pixels are uninitialised, so each caller has to write the whole block or call Clear again.
  m_pPixels = static_cast<uint32_t*>(MemoryManager::Alloc(static_cast<uint32_t>(m_ByteSize), __FILE__, __LINE__, MemoryFill::Uninitialised));
  m_Valid = 1;
  return true;
}

// --- Construction ---------------------------------------------------------------------------

void CBitmap32::InitFilled(int32_t width, int32_t height, uint32_t colour) {
  // A side of 0 or less is raised to 1, so such a request gives a one-pixel side and not an
  // invalid bitmap.
  if (!Allocate(std::max(width, 1), std::max(height, 1))) return;
  std::fill(m_pPixels, m_pPixels + static_cast<int64_t>(m_Width) * m_Height, Opaque(colour));
}

void CBitmap32::InitCopy(const CBitmap32& other) {
  // Allocate frees this bitmap's block first, so copying from itself would destroy the source
  // before it was read.
  if (&other == this) return;
  if (!other.IsValid()) {
    Clear();
    return;
  }
  if (Allocate(other.m_Width, other.m_Height)) std::memcpy(m_pPixels, other.m_pPixels, static_cast<size_t>(m_ByteSize));
}

void CBitmap32::InitCrop(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (&other == this) return;
  // A rectangle that leaves the source is refused, not clipped, and the result is invalid. The
  // sums are 64-bit so that a large x plus width cannot wrap round and pass the test.
  if (!other.IsValid() || x < 0 || y < 0 || width < 1 || height < 1 || static_cast<int64_t>(x) + width > other.m_Width ||
      static_cast<int64_t>(y) + height > other.m_Height) {
    Clear();
    return;
  }
  if (!Allocate(width, height)) return;
  // Source rows are other.m_Width apart while the copy is packed. A 2 x 2 crop at (1, 1) of a
  // 4-wide source starts its rows at source pixels 5 and 9.
  for (int32_t r = 0; r < height; ++r)
    std::memcpy(m_pPixels + static_cast<int64_t>(r) * width, other.m_pPixels + static_cast<int64_t>(y + r) * other.m_Width + x,
                static_cast<size_t>(width) * 4);
}

// Smoothing depends on the transparent pixels that the background step makes, so smooth has no
// effect unless removeBackground is set too.
void CBitmap32::FinishRead(bool removeBackground, bool smooth) {
  if (!removeBackground) return;
  RemoveBackground();
  if (smooth) SmoothEdges();
}

void CBitmap32::InitFromBitmapKeepAlpha(IBitmap* image, bool removeBackground, bool smooth) {
  // Clearing before the checks means that a null image or one of another format leaves an invalid
  // bitmap, not the old picture. The rows are copied whole here, which is why 24-bit images are
  // turned away.
  Clear();
  if (image == nullptr || image->GetPixelFormat() != BITMAP_FORMAT_32) return;
  InitFromRows(image, true, removeBackground, smooth);
}

void CBitmap32::InitFromBitmapOpaque(IBitmap* image, bool removeBackground, bool smooth) {
  Clear();
  if (image == nullptr) return;
  const int32_t format = image->GetPixelFormat();
  if (format != BITMAP_FORMAT_24 && format != BITMAP_FORMAT_32) return;
  InitFromRows(image, false, removeBackground, smooth);
}

void CBitmap32::InitFromRows(IBitmap* image, bool keepAlpha, bool removeBackground, bool smooth) {
  // Bytes per source pixel. With keepAlpha set the image must be 32-bit, since the memcpy below
  // takes 4 bytes per pixel whatever the step.
  const int step = image->GetPixelFormat() == BITMAP_FORMAT_24 ? 3 : 4;
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  if (!Allocate(w, h)) return;
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* row = nullptr;
    image->GetScanLine(r, &row, nullptr);
    // Rows not yet copied hold uninitialised memory, so the partly read picture is dropped as a
    // whole.
    if (row == nullptr) {
      Clear();
      return;
    }
    uint32_t* out = m_pPixels + static_cast<int64_t>(r) * w;
    if (keepAlpha) {
      std::memcpy(out, row, static_cast<size_t>(w) * 4);
    } else {
      // Builds the pixel from its red, green and blue bytes and forces alpha to 255; the fourth
      // byte of a 32-bit source is stepped over.
      for (int32_t x = 0; x < w; ++x, row += step) out[x] = row[0] | (row[1] << 8) | (row[2] << 16) | 0xFF000000u;
    }
  }
  image->ReleaseScanLine();
  FinishRead(removeBackground, smooth);
}

void CBitmap32::InitFromBitmap(IBitmap* image, bool removeBackground, bool smooth) {
  if (image == nullptr) {
    Clear();
    return;
  }
  const int32_t format = image->GetPixelFormat();
  if (format == BITMAP_FORMAT_24 || format == BITMAP_FORMAT_32) {
    InitFromBitmapOpaque(image, removeBackground, smooth);
    return;
  }
  // Other formats go through a temporary TBitmap that takes over the image by Assign. The reader
  // checks the format again, so a copy that is still neither 24- nor 32-bit gives an invalid
  // bitmap.
  TBitmap* copy = TBitmap_Create();
  copy->Assign(image);
  InitFromBitmapOpaque(copy, removeBackground, smooth);
  delete copy;
}

void CBitmap32::InitFromBitmapFlags(IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha) {
  if (keepAlpha)
    InitFromBitmapKeepAlpha(image, removeBackground, smooth);
  else
    InitFromBitmap(image, removeBackground, smooth);
}

// The picture is drawn into a 24-bit bitmap (red, green, blue bytes) and read
// back opaque.
void CBitmap32::InitGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind) {
  const int32_t w = std::max(width, 1), h = std::max(height, 1);
  // The same limit as in Allocate, tested early so that no temporary picture is created and drawn
  // for a size that would be refused at the end.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 > 0x7FFFFFFFu) {
    Clear();
    return;
  }
  TBitmap* image = TBitmap_Create();
  image->SetPixelFormat(BITMAP_FORMAT_24);
  image->SetWidth(w);
  image->SetHeight(h);
  image->GetScanLine(0, nullptr, nullptr);
  auto put = [image](int32_t x, int32_t y, uint32_t colour) {
    uint8_t* row = nullptr;
    image->GetScanLine(y, &row, nullptr);
    if (row == nullptr) return;
    row[x * 3 + 0] = static_cast<uint8_t>(colour);
    row[x * 3 + 1] = static_cast<uint8_t>(colour >> 8);
    row[x * 3 + 2] = static_cast<uint8_t>(colour >> 16);
  };
  // A divisor of 0 (a side of 1) leaves t at 0.
  auto ratio = [](double a, double b) { return b != 0 ? a / b : 0.0; };
  const int32_t shorter = std::min(w, h);
  if (kind == 3) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) put(x, y, colour1);
    // Ring k covers the pixels inside the ellipse of radii (w - 2k) / 2 and
    // (h - 2k) / 2; the rings nest, so each pixel takes the colour of the
    // last ring that covers it, found by bisection over k.
    const double half = shorter / 2.0;
    // The bounds test comes first for a reason: a pixel with x >= k and x < w - k exists only if w
    // > 2k, and likewise for h, so the radii below are above 0 when they divide.
    auto covers = [&](int32_t k, int32_t x, int32_t y) {
      if (x < k || x >= w - k || y < k || y >= h - k) return false;
      const double rx = (w - 2.0 * k) / 2.0, ry = (h - 2.0 * k) / 2.0;
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      return (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0;
    };
    const int32_t rings = static_cast<int32_t>(std::ceil(half));  // k = 0 .. rings - 1
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        // Pixels outside the outermost ellipse, such as the corners, keep the colour1 laid down
        // above.
        if (rings == 0 || !covers(0, x, y)) continue;
        int32_t lo = 0, hi = rings - 1;
        // Ring lo is known to cover the pixel and no ring above hi does. Rounding mid up is needed
        // for the loop to end: with lo 0 and hi 1, a mid rounded down would be 0 and lo = mid
        // would change nothing.
        while (lo < hi) {
          const int32_t mid = lo + (hi - lo + 1) / 2;
          if (covers(mid, x, y))
            lo = mid;
          else
            hi = mid - 1;
        }
        // In a 4 x 4 image half is 2 and there are 2 rings, so t is 0 or 0.5; the innermost ring
        // stops short of colour2.
        put(x, y, Colour_Lerp(colour1, colour2, lo / half));
      }
    }
  } else if (kind >= 0 && kind <= 5) {
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        double t = 0;
        // Kinds 0 and 1 divide by the full side, so a width of 4 gives t 0, 0.25, 0.5 and 0.75.
        // The others measure the distance to the nearest edge against half a side in integer
        // division: a width of 5 gives 0, 0.5, 1, 0.5 and 0 for kind 4.
        switch (kind) {
          case 0: t = ratio(x, w); break;
          case 1: t = ratio(y, h); break;
          case 2: t = ratio(std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y)), shorter / 2); break;
          case 4: t = ratio(std::min(x, w - 1 - x), w / 2); break;
          case 5: t = ratio(std::min(y, h - 1 - y), h / 2); break;
          default: break;
        }
        put(x, y, Colour_Lerp(colour1, colour2, t));
      }
    }
  }
  InitFromBitmapOpaque(image, false, false);
  delete image;
}

// --- Operations ---------------------------------------------------------------------------------

void CBitmap32::Assign(const CBitmap32& other) {
  // An invalid target stays invalid and takes no copy, whereas an invalid source empties a valid
  // target.
  if (!IsValid()) return;
  InitCopy(other);
}

uint32_t* CBitmap32::GetData(int32_t* byteSize) const {
  if (byteSize != nullptr) *byteSize = m_ByteSize;
  return m_pPixels;
}

void CBitmap32::Resize(int32_t newWidth, int32_t newHeight) {
  if (!IsValid() || (newWidth == m_Width && newHeight == m_Height)) return;
  // Unlike Allocate, a refused size returns before anything is freed, and the old picture stays.
  if (newWidth < 1 || newHeight < 1 || static_cast<uint64_t>(newWidth) * static_cast<uint64_t>(newHeight) * 4 > 0x7FFFFFFFu) return;
  uint32_t* pixels = static_cast<uint32_t*>(
      MemoryManager::Alloc(static_cast<uint32_t>(newWidth) * static_cast<uint32_t>(newHeight) * 4, __FILE__, __LINE__, MemoryFill::Zero));
  for (int32_t y = 0; y < newHeight; ++y) {
    // Nearest-pixel sampling, rounded down: going from 4 rows to 2 reads rows 0 and 2, and from 2
    // to 4 reads 0, 0, 1, 1. The result stays below m_Height because y is below newHeight.
    const int64_t sy = static_cast<int64_t>(y) * m_Height / newHeight;
    for (int32_t x = 0; x < newWidth; ++x) {
      const int64_t sx = static_cast<int64_t>(x) * m_Width / newWidth;
      pixels[static_cast<int64_t>(y) * newWidth + x] = m_pPixels[sy * m_Width + sx];
    }
  }
  // The old block can go only now, as the loops above read from it with the old sizes.
  MemoryManager::Free(m_pPixels);
  m_pPixels = pixels;
  m_Width = newWidth;
  m_Height = newHeight;
  m_ByteSize = newWidth * newHeight * 4;
}

// The search starts from an inside-out rectangle, right and bottom at 0 and left and top at the
// last column and row, so that the first visible pixel pulls all four sides to itself. Right and
// bottom are inclusive: one visible pixel at (2, 1) gives 2, 1, 2, 1. An invalid bitmap gives all
// zeros.
Bitmap32Rect* CBitmap32::GetAlphaBounds() const {
  Bitmap32Rect* r = static_cast<Bitmap32Rect*>(MemoryManager::Alloc(sizeof(Bitmap32Rect), __FILE__, __LINE__, MemoryFill::Zero));
  if (!IsValid()) return r;
  *r = {m_Width - 1, m_Height - 1, 0, 0};
  for (int32_t y = 0; y < m_Height; ++y) {
    for (int32_t x = 0; x < m_Width; ++x) {
      if (AlphaOf(m_pPixels[static_cast<int64_t>(y) * m_Width + x]) == 0) continue;
      r->left = std::min(r->left, x);
      r->top = std::min(r->top, y);
      r->right = std::max(r->right, x);
      r->bottom = std::max(r->bottom, y);
    }
  }
  return r;
}

void CBitmap32::RemoveBackground() {
  if (!IsValid()) return;
  // The bottom-left pixel names the background colour. Alpha is left out of the comparison, and
  // every pixel of that colour turns transparent, also those enclosed by the picture.
  const uint32_t key = m_pPixels[static_cast<int64_t>(m_Height - 1) * m_Width] & 0xFFFFFFu;
  const int64_t count = static_cast<int64_t>(m_Width) * m_Height;
  for (int64_t i = 0; i < count; ++i) {
    if ((m_pPixels[i] & 0xFFFFFFu) == key) m_pPixels[i] = WithAlpha(m_pPixels[i], 0);
  }
  BleedColours();
}

// Gives each transparent pixel the colour of its first visible neighbour, tried left, right, up,
// down. The pixel keeps alpha 0, so it does not count as visible for the pixels after it, and
// colours spread by one pixel per call even though the work is done in place.
void CBitmap32::BleedColours() {
  if (!IsValid()) return;
  for (int32_t y = 0; y < m_Height; ++y) {
    for (int32_t x = 0; x < m_Width; ++x) {
      uint32_t& p = m_pPixels[static_cast<int64_t>(y) * m_Width + x];
      if (AlphaOf(p) != 0) continue;
      const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (int i = 0; i < 4; ++i) {
        if (nx[i] < 0 || nx[i] >= m_Width || ny[i] < 0 || ny[i] >= m_Height) continue;
        const uint32_t n = m_pPixels[static_cast<int64_t>(ny[i]) * m_Width + nx[i]];
        if (AlphaOf(n) == 0) continue;
        p = n & 0xFFFFFFu;
        break;
      }
    }
  }
}

// Each transparent pixel takes 32 from the alpha of every pixel around it, diagonals included. An
// opaque pixel with three transparent neighbours ends at 255 - 96 = 159.
void CBitmap32::SmoothEdges() {
  if (!IsValid()) return;
  for (int32_t y = 0; y < m_Height; ++y) {
    for (int32_t x = 0; x < m_Width; ++x) {
      if (AlphaOf(m_pPixels[static_cast<int64_t>(y) * m_Width + x]) != 0) continue;
      for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, m_Height - 1); ++ny) {
        for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, m_Width - 1); ++nx) {
          uint32_t& n = m_pPixels[static_cast<int64_t>(ny) * m_Width + nx];
          // Alphas below 32 are left alone, which prevents wrap-round; with eight transparent
          // neighbours 255 falls to 31 and stays there.
          if (AlphaOf(n) >= 32) n = WithAlpha(n, AlphaOf(n) - 32);
        }
      }
    }
  }
}

// Uses the other picture as a mask: its grey level, the mean of the three channels, is an upper
// limit for the alpha here. Channels 90, 60 and 30 limit it to 60, and white changes nothing.
// Pixels beyond the common top-left area keep their alpha.
void CBitmap32::AlphaFromBitmap(const CBitmap32& other) {
  if (!IsValid() || !other.IsValid()) return;
  const int32_t w = std::min(m_Width, other.m_Width), h = std::min(m_Height, other.m_Height);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = m_pPixels[static_cast<int64_t>(y) * m_Width + x];
      const uint32_t o = other.m_pPixels[static_cast<int64_t>(y) * other.m_Width + x];
      const uint32_t grey = ((o & 0xFF) + ((o >> 8) & 0xFF) + ((o >> 16) & 0xFF)) / 3;
      p = WithAlpha(p, std::min(AlphaOf(p), grey));
    }
  }
}

TBitmap* CBitmap32::ToTBitmap() const {
  if (!IsValid()) return nullptr;
  TBitmap* image = TBitmap_Create();
  image->SetPixelFormat(BITMAP_FORMAT_32);
  image->SetWidth(m_Width);
  image->SetHeight(m_Height);
  for (int32_t y = 0; y < m_Height; ++y) {
    uint8_t* row = nullptr;
    image->GetScanLine(y, &row, nullptr);
    // Both sides use 4 bytes per pixel, so a row is copied unchanged with its alpha.
    if (row != nullptr) std::memcpy(row, m_pPixels + static_cast<int64_t>(y) * m_Width, static_cast<size_t>(m_Width) * 4);
  }
  image->ReleaseScanLine();
  return image;
}
