// TBitmap: the engine's in-memory bitmap behind IBitmap. Its image block is a
// BMP file image without the two signature bytes: the file header's size,
// reserved and pixel-offset words (the offset counted from the signature),
// the 40-byte information header, for 8-bit images the palette, then the
// pixel rows. In memory the rows lie top row first and are exactly width x
// bytes per pixel long (not aligned).
//
// Pixel bytes follow the runner's order: 32-bit rows hold R, G, B, A and
// 24-bit rows R, G, B. BMP files (B, G, R order) are turned round when read.
#pragma once

#include <cstdint>

class MemoryStream;

// Pixel formats.
enum : int32_t {
  BITMAP_FORMAT_1 = 1,
  BITMAP_FORMAT_4 = 2,
  BITMAP_FORMAT_8 = 3,
  BITMAP_FORMAT_15 = 4,
  BITMAP_FORMAT_16 = 5,
  BITMAP_FORMAT_24 = 6,
  BITMAP_FORMAT_32 = 7,
};

// The block's header: pixel data start at byte 52 of a block made here (the
// offset word then holds 54).
constexpr uint32_t kBitmapHeaderSize = 52;

class IBitmap {
 public:
  virtual ~IBitmap() = default;
  virtual void LoadFromStream(MemoryStream* stream) = 0;
  virtual void SetWidth(int32_t width) = 0;
  virtual int32_t GetWidth() = 0;
  virtual void SetHeight(int32_t height) = 0;
  virtual int32_t GetHeight() = 0;
  virtual void SetPixelFormat(int32_t format) = 0;
  virtual int32_t GetPixelFormat() = 0;
  // The pixel pointer; the row's address and size when asked. A row outside
  // the image (or outside the block) gives a null address.
  virtual uint8_t* GetScanLine(int32_t row, uint8_t** address, int32_t* rowSize) = 0;
  virtual void ReleaseScanLine() = 0;
  virtual void Assign(IBitmap* other) = 0;
  virtual void FreeImage() = 0;
  virtual int32_t GetChangeCount() = 0;
  // Takes ownership of a memory-manager block of the layout above.
  virtual void SetImage(uint8_t* block, uint32_t size) = 0;
};

class TBitmap : public IBitmap {
 public:
  ~TBitmap() override;
  void LoadFromStream(MemoryStream* stream) override;
  void SetWidth(int32_t width) override;
  int32_t GetWidth() override { return m_Width; }
  void SetHeight(int32_t height) override;
  int32_t GetHeight() override { return m_Height; }
  void SetPixelFormat(int32_t format) override;
  int32_t GetPixelFormat() override { return m_PixelFormat; }
  uint8_t* GetScanLine(int32_t row, uint8_t** address, int32_t* rowSize) override;
  void ReleaseScanLine() override {}
  void Assign(IBitmap* other) override;
  void FreeImage() override;
  int32_t GetChangeCount() override { return m_ChangeCount; }
  void SetImage(uint8_t* block, uint32_t size) override;

  // The block and its size (null and 0 when there is none).
  const uint8_t* GetImage(uint32_t* size) const;
  int32_t GetRowSize() const { return m_RowSize; }

 private:
  void ReadBMP(MemoryStream* stream);
  // Reads size and format from the block's header; false (and no block) when
  // the header does not describe rows that lie inside the block.
  bool ParseHeader();
  void UpdateRowSize();

  uint8_t* m_pImage = nullptr;  // owned memory-manager block
  int32_t m_ChangeCount = 0;
  uint8_t* m_pPixels = nullptr;  // row 0 inside the block
  uint32_t m_ImageSize = 0;
  int32_t m_PixelFormat = BITMAP_FORMAT_32;
  int32_t m_Width = 0;
  int32_t m_Height = 0;
  int32_t m_RowSize = 0;
};

// A new bitmap: no block, 32-bit, 0 x 0.
TBitmap* TBitmap_Create();

// Fills in the header of a zero-filled block of size bytes made here: pixels
// at byte 52, no palette.
void TBitmap_WriteHeader(uint8_t* block, uint32_t size, int32_t width, int32_t height, uint16_t bits);
