// Reading a surface's pixels into a buffer.
#include <cstring>

#include "Files/Buffer/Buffer_Class.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Memory/MemoryManager.h"

void IBuffer::GetSurface(int32_t surface, int32_t, int32_t offset, int32_t rowGap) {
  if (GR_Surface_Exists(surface) == 0) return;
  const int32_t width = GR_Surface_Get_Width(surface), height = GR_Surface_Get_Height(surface);
  if (width < 1 || height < 1) return;
  // Every row, the first and the last included, lies inside the buffer.
  const int64_t rowBytes = int64_t(width) * 4;
  // The gap may be negative, so the step can be shorter than a row or even run backwards. Width 10
  // and gap 8 give 40 + 8 = 48.
  const int64_t stride = rowBytes + rowGap;
  const int64_t lastStart = int64_t(offset) + stride * (height - 1);
  // Row starts lie on a straight line, so checking the first and last row covers those between.
  // Offset 0, three rows of 40 and step 48 need 96 + 40 = 136 bytes.
  if (offset < 0 || int64_t(offset) + rowBytes * height > m_Size || lastStart < 0 || lastStart + rowBytes > m_Size) return;
  CTexture* const texture = GR_Texture_Get(GR_Surface_Get_Texture(surface));
  if (texture == nullptr) return;
  uint8_t* block = GR_D3D_Read_Texture_Pixels(texture, 0, 0, width, height);
  if (block == nullptr) return;
  for (int32_t r = 0; r < height; ++r) {
    // The pixel block has no gaps, so its rows are rowBytes apart while the buffer's are stride
    // apart.
    std::memcpy(m_pData + offset + stride * r, block + rowBytes * r, size_t(rowBytes));
  }
  RaiseUsed(lastStart + rowBytes);
  MemoryManager::Free(block);
}
