/*
 * Keeps one picture as a complete bitmap block, header and pixels, and clones it on request.
 * BitmapLoader_CreateFromPixels builds the block, and CreateBitmap hands a copy of it to a
 * TBitmap, which then owns that copy. The loader can therefore be deleted while its bitmaps live
 * on.
 */
#include "Files/Bitmap/BitmapLoader.h"

#include <cstring>

#include "Files/Bitmap/TBitmap.h"
#include "Memory/MemoryManager.h"

BitmapLoader::~BitmapLoader() { MemoryManager::Free(m_pImage); }

IBitmap* BitmapLoader::CreateBitmap(int32_t n) {
  if (n < 0 || n >= m_FrameCount || m_pImage == nullptr) return nullptr;
  uint8_t* copy = static_cast<uint8_t*>(MemoryManager::Alloc(m_ImageSize, __FILE__, __LINE__, MemoryFill::Uninitialised));
  std::memcpy(copy, m_pImage, m_ImageSize);
  TBitmap* bitmap = TBitmap_Create();
  bitmap->SetImage(copy, m_ImageSize);
  return bitmap;
}

BitmapLoader* BitmapLoader_CreateFromPixels(const uint8_t* pixels, int32_t width, int32_t height) {
  // The limit keeps the byte size below within 0x7FFFFFFF; the product is taken in 64 bits so that
  // it cannot wrap before the test.
  if (pixels == nullptr || width < 1 || height < 1 || static_cast<uint64_t>(width) * height > (0x7FFFFFFFu / 4) - 13)
    return nullptr;
  const uint32_t count = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  // The 13 extra words are the 52 header bytes: 2 x 2 pixels take (4 + 13) * 4 = 68 bytes.
  const uint32_t size = (count + 13) * 4;
  BitmapLoader* loader = new BitmapLoader();
  loader->m_pImage = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, MemoryFill::Zero));
  loader->m_ImageSize = size;
  uint8_t* block = loader->m_pImage;
  TBitmap_WriteHeader(block, size, width, height, 32);
  std::memcpy(block + kBitmapHeaderSize, pixels, static_cast<size_t>(count) * 4);
  loader->m_FrameCount = 1;
  return loader;
}
