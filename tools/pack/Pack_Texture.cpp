// Texture pages: layout, page images and the TPAG and TXTR chunks.
#include "Pack_Texture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Files/Graphics/Graphics_Image.h"
#include "Pack_Game.h"

namespace {

// Doubles p until it reaches v, so 300 gives 512, 64 stays 64 and 0 gives 1. v must not exceed
// 2^31, the highest power a uint32_t holds; Layout passes page extents, which stay within
// kMaxSide.
uint32_t PowerOfTwoAtLeast(uint32_t v) {
  uint32_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// v & (v - 1) clears the lowest set bit, which leaves 0 only when there was a single one: 64 & 63
// is 0, 96 & 95 is 64. Zero would pass that test too, so it is ruled out first.
bool IsPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

std::vector<uint8_t> Pack_EncodePNG(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  // The encoder gets a bare pointer and cannot check the length itself, so a buffer that disagrees
  // with the dimensions must stop here.
  if (rgba.size() != static_cast<size_t>(width) * height * 4) throw PackError("internal: page pixels of the wrong size");
  std::string message;
  std::vector<uint8_t> png = Image_EncodePNG(width, height, rgba.data(), &message);
  if (png.empty()) throw PackError("cannot write a texture page: " + message);
  return png;
}

uint32_t PackTextures::AddPNGFile(const std::string& path, bool trim) {
  return AddPNG(Pack_ReadFile(path), path, trim);
}

// Decoded as the runner decodes images added at run time, so a picture has the
// same pixels packed into the game file as loaded by sprite_add.
uint32_t PackTextures::AddPNG(const std::vector<uint8_t>& png, const std::string& name, bool trim) {
  int32_t width = -1, height = -1;
  // Data too long for the decoder's 32-bit length takes the same path as data it cannot decode: a
  // null pointer and one error.
  const uint8_t* pixels =
      png.size() <= UINT32_MAX ? JPEG_Main_Decode_PNG(png.data(), static_cast<uint32_t>(png.size()), &width, &height)
                               : nullptr;
  if (pixels == nullptr) throw PackError(name + ": not a readable PNG");
  if (width > static_cast<int32_t>(kMaxSide) || height > static_cast<int32_t>(kMaxSide)) {
    // The decoder owns the pixels, so they are released before the throw as well as on the normal
    // path.
    JPEG_Main_Free_PNG();
    throw PackError(name + ": a picture may be at most 4096 pixels on a side");
  }
  // The copy must be made before JPEG_Main_Free_PNG, since pixels is not ours to keep.
  std::vector<uint8_t> rgba(pixels, pixels + static_cast<size_t>(width) * height * 4);
  JPEG_Main_Free_PNG();
  return AddPixels(static_cast<uint32_t>(width), static_cast<uint32_t>(height), std::move(rgba), name, trim);
}

uint32_t PackTextures::AddPixels(uint32_t width, uint32_t height, std::vector<uint8_t> rgba, const std::string& name,
                                 bool trim) {
  // The limit also keeps every coordinate and size within the 16-bit fields that WriteTPAG writes.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw PackError(name + ": a picture must be 1 to 4096 pixels on a side");
  if (rgba.size() != static_cast<size_t>(width) * height * 4) throw PackError(name + ": pixel data of the wrong size");
  PackTexturePicture picture{name, width, height, std::move(rgba), 0, 0, width, height};
  if (trim) {
    // The box starts inside out, so the first visible pixel sets all four sides. With exclusive
    // ends, visible columns 3 to 5 give left 3, right 6 and a width of 3.
    uint32_t left = width, top = height, right = 0, bottom = 0;  // right and bottom exclusive
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        if (picture.rgba[(static_cast<size_t>(y) * width + x) * 4 + 3] == 0) continue;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
    // right is at least 1 once a visible pixel is seen, so 0 means the picture is wholly clear. It
    // keeps a 1 x 1 crop, as a crop without area would have nothing to place.
    if (right == 0) {
      picture.cropWidth = picture.cropHeight = 1;
    } else {
      picture.cropX = left;
      picture.cropY = top;
      picture.cropWidth = right - left;
      picture.cropHeight = bottom - top;
    }
  }
  m_Pictures.push_back(std::move(picture));
  return static_cast<uint32_t>(m_Pictures.size() - 1);
}

void PackTextures::ItemRef(PackImage& image, uint32_t item) const {
  if (item >= m_Pictures.size()) throw PackError("internal: no texture item " + std::to_string(item));
  // The position is taken before the placeholder is written, so it names the placeholder's own
  // first byte.
  m_Fixups.emplace_back(image.Pos(), item);
  image.U32(0);
}

PackTextureLayout PackTextures::Layout() const {
  if (!IsPowerOfTwo(pageSize) || pageSize < 64 || pageSize > kMaxSide)
    throw PackError("texture_page_size must be a power of two from 64 to 4096");
  PackTextureLayout layout;
  layout.placements.resize(m_Pictures.size());
  std::vector<uint32_t> order(m_Pictures.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // The sort is stable, so pictures of equal size keep the order they were added. Layout thus
  // gives the same result for the same pictures, which WriteTPAG and WriteTXTR rely on as each
  // calls it anew; add no picture between the two.
  std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
    if (m_Pictures[a].cropHeight != m_Pictures[b].cropHeight) return m_Pictures[a].cropHeight > m_Pictures[b].cropHeight;
    return m_Pictures[a].cropWidth > m_Pictures[b].cropWidth;
  });

  struct Shelf {
    // x is the next free column, spacing included; height is set by the shelf's first picture and
    // never grows.
    uint32_t y, height, x;
  };
  struct Page {
    std::vector<Shelf> shelves;
    uint32_t nextY = 0;
    uint32_t right = 0, bottom = 0;
    bool full = false;  // holds one picture larger than a page
  };
  std::vector<Page> pages;
  // Records the position and widens the used extent, without the spacing, so a trailing gap cannot
  // push a page up to the next power of two.
  auto place = [&](uint32_t item, uint32_t page, uint32_t x, uint32_t y) {
    layout.placements[item] = {page, x, y};
    Page& p = pages[page];
    p.right = std::max(p.right, x + m_Pictures[item].cropWidth);
    p.bottom = std::max(p.bottom, y + m_Pictures[item].cropHeight);
  };
  for (const uint32_t item : order) {
    const uint32_t w = m_Pictures[item].cropWidth, h = m_Pictures[item].cropHeight;
    // Such a picture gets a page of its own that may exceed pageSize: 3000 pixels wide with
    // pageSize 2048 gives a page 4096 wide.
    if (w > pageSize || h > pageSize) {
      pages.emplace_back();
      pages.back().full = true;
      place(item, static_cast<uint32_t>(pages.size() - 1), 0, 0);
      continue;
    }
    bool placed = false;
    for (uint32_t p = 0; p < pages.size() && !placed; ++p) {
      Page& page = pages[p];
      if (page.full) continue;
      // First fit, with pageSize 64 as an example: 40 x 30 opens a shelf at y 0 and leaves x at
      // 42; 20 x 30 ends at 62 and fits there; 10 x 10 no longer fits beside them and opens a
      // shelf at y 32. Spacing is not part of the test, so a picture may touch the page edge.
      for (Shelf& shelf : page.shelves) {
        if (shelf.x + w <= pageSize && h <= shelf.height) {
          place(item, p, shelf.x, shelf.y);
          shelf.x += w + kSpacing;
          placed = true;
          break;
        }
      }
      if (!placed && page.nextY + h <= pageSize) {
        page.shelves.push_back(Shelf{page.nextY, h, w + kSpacing});
        place(item, p, 0, page.nextY);
        page.nextY += h + kSpacing;
        placed = true;
      }
    }
    if (!placed) {
      pages.emplace_back();
      pages.back().shelves.push_back(Shelf{0, h, w + kSpacing});
      pages.back().nextY = h + kSpacing;
      place(item, static_cast<uint32_t>(pages.size() - 1), 0, 0);
    }
  }
  for (const Page& page : pages) layout.pageSizes.emplace_back(PowerOfTwoAtLeast(page.right), PowerOfTwoAtLeast(page.bottom));
  return layout;
}

void PackTextures::WriteTPAG(PackImage& image) const {
  if (m_Pictures.empty()) {
    if (!m_Fixups.empty()) throw PackError("internal: a texture item was referenced with no pictures");
    return;
  }
  const PackTextureLayout layout = Layout();
  const uint32_t start = image.BeginChunk("TPAG");
  const uint32_t table = image.OffsetTable(m_Pictures.size());
  std::vector<uint32_t> offsets(m_Pictures.size());
  for (uint32_t i = 0; i < m_Pictures.size(); ++i) {
    // A record is eleven 16-bit fields, 22 bytes, so the next one would otherwise start off a
    // 4-byte boundary.
    image.Align(4);
    offsets[i] = image.Pos();
    image.PatchOffset(table, i);
    const PackTexturePicture& p = m_Pictures[i];
    const PackTexturePlacement& at = layout.placements[i];
    // Page rectangle, target offset and size in the untrimmed picture, the
    // untrimmed size, the page.
    const uint32_t fields[11] = {at.x,         at.y,         p.cropWidth, p.cropHeight, p.cropX, p.cropY,
                                 p.cropWidth, p.cropHeight, p.width,     p.height,     at.page};
    for (const uint32_t f : fields) image.U16(static_cast<uint16_t>(f));
  }
  image.EndChunk(start);
  // Runs once every record has its offset. Emptying the list afterwards lets WriteTXTR recognise a
  // reference made too late, or a TPAG that was never written.
  for (const auto& [position, item] : m_Fixups) image.PatchU32(position, offsets[item]);
  m_Fixups.clear();
}

void PackTextures::WriteTXTR(PackImage& image) const {
  if (!m_Fixups.empty()) throw PackError("internal: a texture item was referenced after TPAG");
  if (m_Pictures.empty()) return;
  const PackTextureLayout layout = Layout();
  const uint32_t pageCount = static_cast<uint32_t>(layout.pageSizes.size());
  std::vector<std::vector<uint8_t>> pages(pageCount);
  // Zero bytes make the spacing and unused areas fully transparent.
  for (uint32_t p = 0; p < pageCount; ++p) pages[p].assign(static_cast<size_t>(layout.pageSizes[p].first) * layout.pageSizes[p].second * 4, 0);
  for (uint32_t i = 0; i < m_Pictures.size(); ++i) {
    const PackTexturePicture& picture = m_Pictures[i];
    const PackTexturePlacement& at = layout.placements[i];
    const uint32_t pageWidth = layout.pageSizes[at.page].first;
    // Rows are copied one at a time because page and picture differ in stride. On a page 64 wide,
    // row 1 of a picture at (42, 0) starts at pixel 106, byte 424.
    for (uint32_t y = 0; y < picture.cropHeight; ++y)
      std::memcpy(pages[at.page].data() + (static_cast<size_t>(at.y + y) * pageWidth + at.x) * 4,
                  picture.rgba.data() + (static_cast<size_t>(picture.cropY + y) * picture.width + picture.cropX) * 4,
                  static_cast<size_t>(picture.cropWidth) * 4);
  }
  const uint32_t start = image.BeginChunk("TXTR");
  const uint32_t table = image.OffsetTable(pageCount);
  std::vector<uint32_t> dataFields(pageCount);
  for (uint32_t p = 0; p < pageCount; ++p) {
    image.PatchOffset(table, p);
    image.U32(0);  // flags
    // The image's offset is unknown until all page entries are written, so the field's position is
    // kept and patched in the next loop.
    dataFields[p] = image.Pos();
    image.U32(0);
  }
  for (uint32_t p = 0; p < pageCount; ++p) {
    image.Align(16);
    image.PatchU32(dataFields[p], image.Pos());
    const std::vector<uint8_t> png = Pack_EncodePNG(layout.pageSizes[p].first, layout.pageSizes[p].second, pages[p]);
    image.Raw(png.data(), png.size());
  }
  image.EndChunk(start);
}
