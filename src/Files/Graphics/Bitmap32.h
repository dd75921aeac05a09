// CBitmap32: the pixels behind sprite frames and backgrounds held in memory
// rather than on a texture page (images loaded from files or addresses,
// grabbed from surfaces, duplicated from pages, or generated), with the pixel
// operations those resources need and the conversion to and from IBitmap.
//
// Pixels are 32-bit, 4 bytes each in the order red, green, blue, alpha, so a
// game colour 0xBBGGRR is the pixel 0xFF000000 | colour. Rows run top first.
// An invalid bitmap (size 0 x 0, no pixels) ignores every operation.
#pragma once

#include <cstdint>

class IBitmap;
class TBitmap;

struct Bitmap32Rect {
  int32_t left, top, right, bottom;
};

class CBitmap32 {
 public:
  CBitmap32() = default;
  virtual ~CBitmap32();
  CBitmap32(const CBitmap32&) = delete;
  CBitmap32& operator=(const CBitmap32&) = delete;

  // Construction; each first drops what the bitmap held.
  void InitFilled(int32_t width, int32_t height, uint32_t colour);
  void InitCopy(const CBitmap32& other);
  void InitCrop(const CBitmap32& other, int32_t x, int32_t y, int32_t width, int32_t height);
  void InitFromBitmapKeepAlpha(IBitmap* image, bool removeBackground, bool smooth);
  void InitFromBitmapOpaque(IBitmap* image, bool removeBackground, bool smooth);
  void InitFromBitmap(IBitmap* image, bool removeBackground, bool smooth);
  void InitFromBitmapFlags(IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha);
  // Kinds: 0 horizontal, 1 vertical, 2 rectangle, 3 ellipse, 4 double
  // horizontal, 5 double vertical; any other kind leaves the image black.
  void InitGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind);

  void Assign(const CBitmap32& other);
  // The byte size and the pixel block (borrowed).
  uint32_t* GetData(int32_t* byteSize) const;
  void Resize(int32_t newWidth, int32_t newHeight);
  // A new memory-manager rectangle of the pixels whose alpha is not 0 (the
  // caller frees it); left > right for a wholly transparent bitmap.
  Bitmap32Rect* GetAlphaBounds() const;
  void RemoveBackground();
  void BleedColours();
  void SmoothEdges();
  void AlphaFromBitmap(const CBitmap32& other);
  // A new 32-bit bitmap holding the pixels (the caller deletes it); null for
  // an invalid bitmap.
  TBitmap* ToTBitmap() const;

  bool IsValid() const { return m_Valid != 0; }
  int32_t GetWidth() const { return m_Width; }
  int32_t GetHeight() const { return m_Height; }
  uint32_t GetPixel(int32_t x, int32_t y) const { return m_pPixels[static_cast<int64_t>(y) * m_Width + x]; }

 private:
  void Clear();
  // Allocates width x height pixels (not cleared); false leaves the bitmap
  // invalid.
  bool Allocate(int32_t width, int32_t height);
  // The rows of a 24- or 32-bit image, their alpha kept or made opaque, then
  // the background steps; a missing row leaves the bitmap invalid.
  void InitFromRows(IBitmap* image, bool keepAlpha, bool removeBackground, bool smooth);
  void FinishRead(bool removeBackground, bool smooth);

  uint8_t m_Valid = 0;
  int32_t m_Width = 0;
  int32_t m_Height = 0;
  int32_t m_ByteSize = 0;
  uint32_t* m_pPixels = nullptr;  // owned memory-manager block
};

// Per channel (red, green, blue) colour2 x t + colour1 x (1 - t) in double
// precision, rounded to the nearest integer, halves to even. A game colour.
uint32_t Colour_Lerp(uint32_t colour1, uint32_t colour2, double t);
