// CBackground: one image resource, held either as a texture-page entry of the
// game file (borrowed) or as a CBitmap32 in memory with a texture made from it.
// Drawing uses the entry when there is one, else the texture id; a
// background's origin is always its top-left corner and it is never culled.
#pragma once

#include <cstdint>

#include "Files/Base/Serial.h"

class CBitmap32;
class IBitmap;
struct TPageEntry;

class CBackground {
 public:
  CBackground() = default;
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  // Fills from a BGND record (five words, checked by the caller); 1.
  int LoadFromChunk(const uint8_t* record);
  // The page entry's handle when there is one, else the texture id.
  int64_t GetTexture() const;
  bool GetTransparent() const { return m_transparent != 0; }
  bool GetSmooth() const { return m_smooth != 0; }
  bool GetPreload() const { return m_preload != 0; }
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }

  void InitTexture();
  void FreeTexture();
  void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
  void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
  void CreateFromBitmap(IBitmap* image, bool removeBackground, bool smooth, bool preload, bool keepAlpha);
  // 1 when decoded, 0 when the data gives no pixels.
  int LoadGIF(const uint8_t* data, uint32_t size, bool removeBackground, bool smooth, bool preload, bool keepAlpha);
  int LoadJPEG(const uint8_t* data, uint32_t size, bool removeBackground, bool smooth, bool preload, bool keepAlpha);
  int LoadPNG(const uint8_t* data, uint32_t size, bool removeBackground, bool smooth, bool preload, bool keepAlpha);
  // JPEG, GIF, PNG by their leading bytes; 0 with a message naming `name` when
  // none decodes.
  int DecodeImage(const char* name, const uint8_t* data, uint32_t size, bool removeBackground, bool smooth,
                  bool preload, bool keepAlpha);
  // The same without the message.
  int DecodeData(const uint8_t* data, uint32_t size, bool removeBackground, bool smooth, bool preload, bool keepAlpha);
  // Reads the file from the save area, else the bundle, and decodes it; 1.
  int LoadFromFile(const char* name, bool removeBackground, bool smooth, bool preload, bool keepAlpha);
  void Assign(const CBackground& other);
  void SetAlphaFromBackground(const CBackground& other);
  // 1 when the page pixels became the bitmap; 0 when there was a bitmap
  // already or the pixels cannot be read.
  int MakeBitmapFromTexturePage();

  // Draw forms: 1 when drawn, 0 when the image's texture is not in use.
  int Draw(float x, float y) const;
  int DrawExt(uint32_t colour, float x, float y, float xScale, float yScale, float angle, float alpha) const;
  int DrawStretched(uint32_t colour, float x, float y, float width, float height, float alpha) const;
  int DrawPart(uint32_t colour, float left, float top, float width, float height, float x, float y, float xScale,
               float yScale, float alpha) const;
  int DrawGeneral(uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, float left, float top,
                  float width, float height, float x, float y, float xScale, float yScale, float angle,
                  float alpha) const;
  int DrawTiled(bool tileAcross, bool tileDown, uint32_t colour, float x, float y, float xScale, float yScale,
                float alpha) const;

  int32_t m_width = 0;
  int32_t m_height = 0;
  uint8_t m_transparent = 0;
  uint8_t m_smooth = 0;
  uint8_t m_preload = 0;
  int32_t m_textureId = -1;         // owned texture, -1 when none
  CBitmap32* m_pBitmap = nullptr;   // owned, or null
  TPageEntry* m_pEntry = nullptr;   // the game file's (borrowed), or null
  // Changes whenever the background table refills the slot's background, so
  // that a download started for it can tell it still has the same one.
  int64_t m_fillSerial = Serial_Next();

 private:
  // Frees bitmap and texture and returns to the state of a new background.
  void Refill();
};
