// A game file of one resource chunk (sprites or backgrounds) loaded by the
// game-file loader without a device: textures live on the CPU side until
// drawn. Every test leaves the memory manager's blocks as it found them.
#pragma once

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "DrawDevice_fixture.h"

namespace draw_fixture {

// Table: Free() frees the table.
template <typename Table>
class ResourceLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_capture::CaptureConsole();
    // The loader's first pass sets up tables of other areas that live for
    // the run; one pass over an empty file comes before the count.
    static bool warmed = false;
    if (!warmed) {
      warmed = true;
      LoadBytes({'F', 'O', 'R', 'M', 0, 0, 0, 0});
      GameFile_Free();
    }
    m_Blocks = MemoryManager::BlocksInUse();
  }
  void TearDown() override {
    Table::Free();
    GR_Texture_Free_All();
    while (CTexture_First() != nullptr) CTexture_Free(CTexture_First());
    GameFile_Free();
    EXPECT_EQ(MemoryManager::BlocksInUse(), m_Blocks);
    console_capture::ReleaseConsole();
  }

  // Writes FORM { chunk, TPAG, TXTR, STRG }, write(image) writing the chunk,
  // and loads it; the loader's result. body: where the chunk's body starts.
  template <typename Write>
  int LoadChunk(Write write, PackTextures& textures, uint32_t* body) {
    PackImage image;
    image.Raw("FORM", 4);
    image.U32(0);
    if (body != nullptr) *body = image.Pos() + 8;
    write(image);
    textures.WriteTPAG(image);
    textures.WriteTXTR(image);
    PackChunk_STRG(image, PackGame{});
    image.PatchU32(4, image.Pos() - 8);
    m_Image = image.bytes;
    return LoadBytes(m_Image);
  }
  int LoadBytes(const std::vector<uint8_t>& bytes) {
    auto* file = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(bytes.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(file, bytes.data(), bytes.size());
    GameFile_SetImage(file, static_cast<uint32_t>(bytes.size()));
    return Chunk_Dispatch(g_GameFile.pImage, g_GameFile.imageSize);
  }
  void PatchU32(uint32_t at, uint32_t value) { std::memcpy(m_Image.data() + at, &value, 4); }
  uint32_t ReadU32(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, m_Image.data() + at, 4);
    return v;
  }

  // One word of a game file that loads, overwritten to damage it.
  struct Damage {
    const char* what;
    uint32_t at;
    uint32_t value;
  };
  // Each damage alone, written into good: the loader refuses the file and
  // reports it damaged; the table and the file are freed after each.
  void ExpectEachDamageRefused(const std::vector<uint8_t>& good, std::span<const Damage> cases) {
    for (const Damage& c : cases) {
      m_Image = good;
      PatchU32(c.at, c.value);
      g_console.clear();
      EXPECT_EQ(LoadBytes(m_Image), 0) << c.what;
      EXPECT_NE(g_console.find("Bad game file"), std::string::npos) << c.what << ": " << g_console;
      Table::Free();
      GameFile_Free();
    }
  }

  uint32_t m_Blocks = 0;
  std::vector<uint8_t> m_Image;
};

struct SpriteTable {
  static void Free() { Sprite_Free(); }
};

struct BackgroundTable {
  static void Free() { Background_Free(); }
};

}  // namespace draw_fixture
