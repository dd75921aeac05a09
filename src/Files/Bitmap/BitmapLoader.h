// BitmapLoader: holds a decoded picture (32-bit R, G, B, A pixels in the
// TBitmap block layout) and hands out TBitmap copies of it. Sprite and
// background loading put decoded PNG, JPEG and GIF pixels into one and take a
// bitmap from it.
#pragma once

#include <cstdint>

class IBitmap;

class IBitmapLoader {
 public:
  virtual ~IBitmapLoader() = default;
  virtual int32_t GetStatus() = 0;
  virtual int32_t GetFrameCount() = 0;
  // A new bitmap (the caller deletes it) of frame n, or null.
  virtual IBitmap* CreateBitmap(int32_t n) = 0;
};

class BitmapLoader : public IBitmapLoader {
 public:
  ~BitmapLoader() override;
  int32_t GetStatus() override { return 0; }
  int32_t GetFrameCount() override { return m_FrameCount; }
  IBitmap* CreateBitmap(int32_t n) override;

 private:
  friend BitmapLoader* BitmapLoader_CreateFromPixels(const uint8_t* pixels, int32_t width, int32_t height);
  uint8_t* m_pImage = nullptr;  // owned memory-manager block
  uint32_t m_ImageSize = 0;
  int32_t m_FrameCount = 0;
};

// A loader of one frame holding a copy of width x height 32-bit pixels; null
// for a size of no pixels.
BitmapLoader* BitmapLoader_CreateFromPixels(const uint8_t* pixels, int32_t width, int32_t height);
