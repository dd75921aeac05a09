// Texture pages of the packer: pictures (from PNG files or pixels) are laid
// out on pages, each page is written into TXTR as PNG data, and each picture
// becomes a TPAG item (its rectangle on the page, untrimmed, and the page's
// index). Chunks that name a picture (sprites, backgrounds, fonts) write the
// file offset of its item with PackTextures::ItemRef; TPAG fills those in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PackImage;

struct PackTexturePicture {
  std::string name;          // for messages: the file it came from
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgba; // width x height pixels, bytes R, G, B, A
  // The part laid on a page: the whole picture, or for a trimmed picture the
  // smallest rectangle holding every pixel whose alpha is not 0 (one clear
  // pixel at 0, 0 when none is). Its item records where the part goes in the
  // untrimmed picture.
  uint32_t cropX = 0;
  uint32_t cropY = 0;
  uint32_t cropWidth = 0;
  uint32_t cropHeight = 0;
};

// Where a picture lies: page index and its top-left corner on the page.
struct PackTexturePlacement {
  uint32_t page = 0;
  uint32_t x = 0;
  uint32_t y = 0;
};

struct PackTextureLayout {
  std::vector<PackTexturePlacement> placements;             // one per picture
  std::vector<std::pair<uint32_t, uint32_t>> pageSizes;     // width, height of each page
};

class PackTextures {
 public:
  // Pages are at most this wide and high (a power of two, 64 to 4096);
  // project.json "texture_page_size".
  uint32_t pageSize = 2048;
  // Pixels left clear between pictures on a page.
  static constexpr uint32_t kSpacing = 2;
  static constexpr uint32_t kMaxSide = 4096;

  // Each returns the picture's item index. Errors throw PackError. With trim
  // (sprite frames) only the drawn part of the picture goes on a page.
  uint32_t AddPNGFile(const std::string& path, bool trim = false);
  uint32_t AddPNG(const std::vector<uint8_t>& png, const std::string& name, bool trim = false);
  uint32_t AddPixels(uint32_t width, uint32_t height, std::vector<uint8_t> rgba, const std::string& name,
                     bool trim = false);

  size_t Count() const { return m_Pictures.size(); }
  const PackTexturePicture& Picture(uint32_t item) const { return m_Pictures.at(item); }

  // Writes a u32 that the TPAG writer replaces by the file offset of the
  // item. Must come before TPAG in the file.
  void ItemRef(PackImage& image, uint32_t item) const;

  // Places every picture: tallest first, in rows across each page; a page
  // shrinks to the powers of two that hold what lies on it.
  PackTextureLayout Layout() const;

  // Chunk writers (TPAG before TXTR); both write nothing without pictures.
  void WriteTPAG(PackImage& image) const;
  void WriteTXTR(PackImage& image) const;

 private:
  std::vector<PackTexturePicture> m_Pictures;
  // Placeholders waiting for item offsets: (position in the image, item).
  mutable std::vector<std::pair<uint32_t, uint32_t>> m_Fixups;
};

// PNG bytes of width x height R, G, B, A pixels. Throws PackError.
std::vector<uint8_t> Pack_EncodePNG(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
