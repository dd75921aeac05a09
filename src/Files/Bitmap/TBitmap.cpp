/*
 * Holds a picture in one memory block laid out like a BMP file without its two signature bytes:
 * header, palette if there is one, then the rows. A block comes in through SetImage, Assign or
 * LoadFromStream, and ParseHeader then takes the size, format and pixel start from its header.
 * Without one, GetScanLine makes a blank block from the width, height and format set before.
 * ReadBMP also reorders file data into rows from top to bottom with red first.
 */
#include "Files/Bitmap/TBitmap.h"

#include <algorithm>
#include <cstring>

#include "Files/Base/MemoryStream.h"
#include "Memory/MemoryManager.h"

namespace {
constexpr const char* kTBitmapTag = "..\\..\\..\\Files\\Platform\\TBitmap.cpp";
// A side longer than this is not taken from a header.
constexpr int32_t kBitmapMaxSide = 32768;

// Built byte by byte, lowest first, so neither alignment nor the processor's byte order matters.
// The top byte is widened first because, shifted as an int, a value of 0x80 or more would reach
// the sign bit.
uint32_t GetU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

int32_t RowSizeOf(int32_t format, int32_t width) {
  switch (format) {
    case BITMAP_FORMAT_1: return width / 8;
    case BITMAP_FORMAT_4: return width / 2;
    case BITMAP_FORMAT_8: return width;
    case BITMAP_FORMAT_15:
    case BITMAP_FORMAT_16: return width * 2;
    case BITMAP_FORMAT_24: return width * 3;
    default: return width * 4;
  }
}

// The 15-bit format is written as 15, not 16, so that FormatOf can tell the two apart when the
// header is read back.
uint16_t BitsOf(int32_t format) {
  switch (format) {
    case BITMAP_FORMAT_1: return 1;
    case BITMAP_FORMAT_4: return 4;
    case BITMAP_FORMAT_8: return 8;
    case BITMAP_FORMAT_15: return 15;
    case BITMAP_FORMAT_16: return 16;
    case BITMAP_FORMAT_24: return 24;
    default: return 32;
  }
}

// An unlisted depth counts as 32 bits, so ParseHeader then asks for four bytes per pixel.
int32_t FormatOf(uint16_t bits) {
  switch (bits) {
    case 1: return BITMAP_FORMAT_1;
    case 4: return BITMAP_FORMAT_4;
    case 8: return BITMAP_FORMAT_8;
    case 15: return BITMAP_FORMAT_15;
    case 16: return BITMAP_FORMAT_16;
    case 24: return BITMAP_FORMAT_24;
    default: return BITMAP_FORMAT_32;
  }
}
}  // namespace

// The offset word counts from the signature, so it holds 54.
void TBitmap_WriteHeader(uint8_t* block, uint32_t size, int32_t width, int32_t height, uint16_t bits) {
  // The size word counts the missing signature too: a block of 68 bytes stores 70. Bytes 4 to 7
  // and 32 to 51 are not written here, so callers pass a zeroed block.
  PutU32(block + 0, size + 2);
  PutU32(block + 8, kBitmapHeaderSize + 2);
  PutU32(block + 12, 40);
  PutU32(block + 16, static_cast<uint32_t>(width));
  PutU32(block + 20, static_cast<uint32_t>(height));
  PutU16(block + 24, 1);
  PutU16(block + 26, bits);
  PutU32(block + 28, 0);
}

TBitmap* TBitmap_Create() { return new TBitmap(); }

TBitmap::~TBitmap() { MemoryManager::Free(m_pImage); }

void TBitmap::UpdateRowSize() { m_RowSize = RowSizeOf(m_PixelFormat, m_Width); }

// Changes the description only: a block already made keeps its length and header, and GetScanLine
// gives a null address for rows that no longer fit in it.
void TBitmap::SetWidth(int32_t width) {
  m_Width = width;
  UpdateRowSize();
  ++m_ChangeCount;
}

void TBitmap::SetHeight(int32_t height) {
  m_Height = height;
  UpdateRowSize();
  ++m_ChangeCount;
}

void TBitmap::SetPixelFormat(int32_t format) {
  m_PixelFormat = format;
  UpdateRowSize();
  ++m_ChangeCount;
}

// Makes the block on first use, zeroed, so size and format should be set before. The requested row
// comes back through address; the return value is the start of the pixels, whatever the row.
uint8_t* TBitmap::GetScanLine(int32_t row, uint8_t** address, int32_t* rowSize) {
  if (m_pImage == nullptr && m_Width >= 0 && m_Height >= 0 && m_RowSize >= 0) {
    const uint64_t bytes = static_cast<uint64_t>(m_Height) * static_cast<uint64_t>(m_RowSize) + kBitmapHeaderSize;
    // A picture too large for this limit gets no block, and the row address comes back null.
    if (bytes <= 0x7FFFFFFF) {
      m_ImageSize = static_cast<uint32_t>(bytes);
      m_pImage = static_cast<uint8_t*>(MemoryManager::Alloc(m_ImageSize, kTBitmapTag, __LINE__, MemoryFill::Zero));
      TBitmap_WriteHeader(m_pImage, m_ImageSize, m_Width, m_Height, BitsOf(m_PixelFormat));
      m_pPixels = m_pImage + kBitmapHeaderSize;
    }
  }
  if (address != nullptr) {
    // The size may have changed since the block was made: only rows inside
    // the block are handed out.
    const uint64_t end = static_cast<uint64_t>(row + 1) * static_cast<uint64_t>(m_RowSize);
    // The row's end must lie within the bytes after the header: at 40 bytes per row, row 1 needs
    // 80 of them.
    const bool inside = m_pImage != nullptr && row >= 0 && row < m_Height && m_RowSize >= 0 &&
                        end <= m_ImageSize - static_cast<uint64_t>(m_pPixels - m_pImage);
    *address = inside ? m_pPixels + static_cast<size_t>(row) * m_RowSize : nullptr;
  }
  if (rowSize != nullptr) *rowSize = m_RowSize;
  return m_pPixels;
}

void TBitmap::FreeImage() {
  MemoryManager::Free(m_pImage);
  m_pImage = nullptr;
  m_pPixels = nullptr;
  m_ImageSize = 0;
  ++m_ChangeCount;
}

// The bitmap keeps ownership: the pointer is good only until the image is freed or replaced.
const uint8_t* TBitmap::GetImage(uint32_t* size) const {
  if (size != nullptr) *size = m_pImage != nullptr ? m_ImageSize : 0;
  return m_pImage;
}

// Accepts the block only if the whole picture its header describes lies inside it. On failure the
// block is freed and the bitmap becomes 0 x 0, so callers must not use the block after a false
// result.
bool TBitmap::ParseHeader() {
  bool ok = m_pImage != nullptr && m_ImageSize >= kBitmapHeaderSize;
  uint32_t offset = 0;
  if (ok) {
    offset = GetU32(m_pImage + 8);
    m_Width = static_cast<int32_t>(GetU32(m_pImage + 16));
    m_Height = static_cast<int32_t>(GetU32(m_pImage + 20));
    m_PixelFormat = FormatOf(GetU16(m_pImage + 26));
    // The offset counts the signature, so 54 means position 52 in the block. Testing for at least
    // 2 first keeps the unsigned subtraction from wrapping. Sides are read as signed, so a
    // negative height is refused.
    ok = offset >= 2 && offset - 2 <= m_ImageSize && m_Width >= 1 && m_Height >= 1 && m_Width <= kBitmapMaxSide &&
         m_Height <= kBitmapMaxSide;
    if (ok) {
      UpdateRowSize();
      ok = static_cast<uint64_t>(m_Height) * static_cast<uint64_t>(m_RowSize) <= m_ImageSize - (offset - 2);
    }
  }
  if (!ok) {
    MemoryManager::Free(m_pImage);
    m_pImage = nullptr;
    m_pPixels = nullptr;
    m_ImageSize = 0;
    m_Width = m_Height = 0;
    UpdateRowSize();
    return false;
  }
  m_pPixels = m_pImage + offset - 2;
  return true;
}

// Takes over block, which must come from the memory manager and differ from the one held now,
// since that is freed first. A block whose header is refused is freed as well.
void TBitmap::SetImage(uint8_t* block, uint32_t size) {
  MemoryManager::Free(m_pImage);
  m_pImage = block;
  m_ImageSize = block != nullptr ? size : 0;
  if (ParseHeader()) {
    m_PixelFormat = BITMAP_FORMAT_32;
    UpdateRowSize();
    // Fit is tested again because the row size may have grown: ten pixels at 8 bits take 10 bytes
    // in ParseHeader's test but 40 as 32-bit pixels.
    if (static_cast<uint64_t>(m_Height) * static_cast<uint64_t>(m_RowSize) > m_ImageSize - static_cast<uint64_t>(m_pPixels - m_pImage)) {
      FreeImage();
      m_Width = m_Height = 0;
      UpdateRowSize();
    }
  }
  ++m_ChangeCount;
}

// The bitmap's own image is freed before the source is read, so other must be a different bitmap.
void TBitmap::Assign(IBitmap* other) {
  FreeImage();
  if (other == nullptr) return;
  m_Width = other->GetWidth();
  m_Height = other->GetHeight();
  UpdateRowSize();
  // Only a TBitmap source hands over its block; from another kind of bitmap just the width and
  // height are taken.
  const TBitmap* source = dynamic_cast<TBitmap*>(other);
  uint32_t size = 0;
  const uint8_t* image = source != nullptr ? source->GetImage(&size) : nullptr;
  if (image != nullptr && size != 0) {
    m_pImage = static_cast<uint8_t*>(MemoryManager::Alloc(size, kTBitmapTag, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(m_pImage, image, size);
    m_ImageSize = size;
    // Sets the pixel pointer inside the copy, and the format, which was not taken from the source
    // directly.
    ParseHeader();
  }
  ++m_ChangeCount;
}

void TBitmap::LoadFromStream(MemoryStream* stream) {
  FreeImage();
  if (stream == nullptr || stream->GetPosition() >= stream->GetSize()) return;
  uint8_t signature[2] = {0, 0};
  stream->Read(signature, 2);
  // These two bytes are the letters BM that open a BMP file; other data leaves the bitmap without
  // an image. ReadBMP rewinds to position 0, so the picture has to begin the stream.
  if (signature[0] == 0x42 && signature[1] == 0x4D) ReadBMP(stream);
}

void TBitmap::ReadBMP(MemoryStream* stream) {
  const int64_t streamSize = stream->GetSize();
  if (streamSize < 2 + static_cast<int64_t>(kBitmapHeaderSize) || streamSize > 0x7FFFFFFF) return;
  m_pImage = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(streamSize), kTBitmapTag, __LINE__, MemoryFill::Zero));
  m_ImageSize = static_cast<uint32_t>(streamSize - 2);
  stream->SetPosition(0);
  uint8_t signature[2];
  stream->Read(signature, 2);
  stream->Read(m_pImage, streamSize - 2);
  // ParseHeader has already freed the block here, so there is nothing to clean up.
  if (!ParseHeader()) return;

  // The file's rows run bottom to top.
  for (int32_t k = 0, j = m_Height - 1; k < j; ++k, --j) {
    // Outer rows trade places until the indices meet: of three rows, 0 and 2 swap and the middle
    // one stays.
    uint8_t* a = m_pPixels + static_cast<size_t>(k) * m_RowSize;
    std::swap_ranges(a, a + m_RowSize, m_pPixels + static_cast<size_t>(j) * m_RowSize);
  }

  if (m_PixelFormat == BITMAP_FORMAT_24 || m_PixelFormat == BITMAP_FORMAT_32) {
    // The file holds blue, green, red: turned round to the runner's order.
    const int step = m_PixelFormat == BITMAP_FORMAT_24 ? 3 : 4;
    // Only the first and third byte trade places; at 32 bits the fourth stays as the file gave it.
    uint8_t* p = m_pPixels;
    for (int64_t i = 0; i < static_cast<int64_t>(m_Width) * m_Height; ++i, p += step) {
      const uint8_t t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
  } else if (m_PixelFormat == BITMAP_FORMAT_8) {
    // Palette entries (blue, green, red, reserved) between the information
    // header and the pixels; indices past the palette read as black.
    const uint32_t paletteStart = 12 + GetU32(m_pImage + 12);
    const uint32_t pixelStart = static_cast<uint32_t>(m_pPixels - m_pImage);
    // With a 40-byte information header the palette starts at 52; pixels starting at 1076 give
    // (1076 - 52) / 4 = 256 entries. The comparison keeps the subtraction from wrapping when there
    // is no gap.
    const uint32_t paletteCount = paletteStart < pixelStart ? (pixelStart - paletteStart) / 4 : 0;
    const uint32_t pixelCount = static_cast<uint32_t>(m_Width) * static_cast<uint32_t>(m_Height);
    const uint32_t size = (pixelCount + 13) * 4;
    uint8_t* block = static_cast<uint8_t*>(MemoryManager::Alloc(size, kTBitmapTag, __LINE__, MemoryFill::Zero));
    std::memcpy(block, m_pImage, kBitmapHeaderSize);
    // Width and height stay as copied; size, offset and depth are rewritten because the new block
    // has no palette and four bytes per pixel.
    PutU32(block + 0, size + 2);
    PutU32(block + 8, kBitmapHeaderSize + 2);
    PutU16(block + 26, 32);
    uint8_t* out = block + kBitmapHeaderSize;
    for (uint32_t i = 0; i < pixelCount; ++i, out += 4) {
      const uint32_t index = m_pPixels[i];
      if (index < paletteCount) {
        const uint8_t* entry = m_pImage + paletteStart + index * 4;
        out[0] = entry[2];
        out[1] = entry[1];
        out[2] = entry[0];
      }
      // The palette's fourth byte is not used as alpha: each pixel becomes opaque, including those
      // whose index has no entry.
      out[3] = 255;
    }
    // Freed only now, as the loop read both the indices and the palette from the old block.
    MemoryManager::Free(m_pImage);
    m_pImage = block;
    m_pPixels = block + kBitmapHeaderSize;
    m_ImageSize = size;
    m_PixelFormat = BITMAP_FORMAT_32;
    UpdateRowSize();
  }
}
