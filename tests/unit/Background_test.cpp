// Backgrounds: the packer's BGND chunk loaded by the game-file loader, damaged
// records refused, the table's run-time operations, images made in memory or
// decoded from files, and the draw forms on the headless device.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "Files/Background/Background_Class.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Code/Code_RValue.h"
#include "Files/IO/HTTP_Request.h"
#include "Files/Base/LoadSave.h"
#include "Files/Support/DS/DS_Map.h"
#include "ResourceLoad_fixture.h"
#include "port/os/OS.h"

using namespace draw_fixture;

namespace {

PackBackground Background(PackTextures& textures, const std::string& name, int w, int h,
                          const std::vector<uint32_t>& pixels, bool transparent = false) {
  PackBackground b;
  b.name = name;
  b.transparent = transparent;
  b.smooth = transparent;
  b.preload = !transparent;
  b.hasImage = true;
  b.item = textures.AddPixels(w, h, Bytes(pixels), name);
  return b;
}

class BackgroundTest : public ResourceLoadTest<BackgroundTable> {
 protected:
  int Load(const std::vector<PackBackground>& backgrounds, PackTextures& textures, uint32_t* body = nullptr) {
    return LoadChunk([&](PackImage& image) { PackChunk_BGNDBackgrounds(image, backgrounds, textures); }, textures, body);
  }
};

}  // namespace

TEST_F(BackgroundTest, PackedBackgroundsLoadAndTheTableKeepsItsIndices) {
  PackTextures textures;
  std::vector<PackBackground> list;
  list.push_back(Background(textures, "bg_sky", 8, 4, std::vector<uint32_t>(32, kBlue), true));
  list.emplace_back();
  list.back().present = false;
  PackBackground none;
  none.name = "bg_none";
  list.push_back(none);
  list.push_back(Background(textures, "bg_sky", 2, 2, std::vector<uint32_t>(4, kRed)));
  ASSERT_EQ(Load(list, textures), 1) << g_console;

  ASSERT_EQ(g_Backgrounds.count, 4);
  const CBackground* sky = Background_Data(0);
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(sky->GetWidth(), 8);
  EXPECT_EQ(sky->GetHeight(), 4);
  EXPECT_TRUE(sky->GetTransparent());
  EXPECT_TRUE(sky->GetSmooth());
  EXPECT_FALSE(sky->GetPreload());
  EXPECT_GE(sky->GetTexture(), kTPageHandleBase) << "a page entry's handle";
  const CBackground* empty = Background_Data(2);
  EXPECT_EQ(empty->GetWidth(), 0);
  EXPECT_EQ(empty->GetTexture(), -1);
  int32_t w = -1, h = -1;
  EXPECT_EQ(Background_GetSize(0, &w, &h), 1);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(Background_GetSize(1, &w, &h), 0);

  // Names: the lower index wins; empty and out-of-range slots are undefined.
  EXPECT_EQ(Background_Find("bg_sky"), 0);
  EXPECT_STREQ(Background_GetName(1), "<undefined>");
  EXPECT_STREQ(Background_GetName(-5), "<undefined>");
  EXPECT_FALSE(Background_Exists(1));
  EXPECT_EQ(Background_Delete(0), 1);
  EXPECT_EQ(Background_Find("bg_sky"), 3);
  EXPECT_EQ(Background_Delete(3), 1);
  EXPECT_EQ(Background_Find("bg_sky"), -1);
  EXPECT_EQ(Background_Delete(3), 0);

  // Assign into an empty slot inside the table creates it; beyond, nothing.
  EXPECT_EQ(Background_Assign(1, 2), 1);
  EXPECT_TRUE(Background_Exists(1));
  EXPECT_EQ(Background_Assign(4, 2), 0);
  EXPECT_EQ(Background_Assign(2, 0), 0) << "the source was deleted";
  EXPECT_EQ(g_Backgrounds.count, 4);

  // Appended backgrounds are named by their index.
  EXPECT_EQ(Background_Create(), 4);
  EXPECT_STREQ(Background_GetName(4), "__newbackground4");
  EXPECT_EQ(Background_Add("no_such_file.png", false, false, true), -1);
  EXPECT_EQ(g_Backgrounds.count, 5);
  EXPECT_EQ(Background_Replace(9, "x.png", false, false, true), 0);
}

TEST_F(BackgroundTest, DamagedRecordsAreRefused) {
  PackTextures textures;
  uint32_t body = 0;
  ASSERT_EQ(Load({Background(textures, "bg", 2, 2, std::vector<uint32_t>(4, kRed))}, textures, &body), 1);
  const std::vector<uint8_t> good = m_Image;
  const uint32_t record = ReadU32(body + 4);
  const uint32_t length = ReadU32(body - 4);
  Background_Free();
  GameFile_Free();
  const Damage cases[] = {
      {"count past the chunk", body, 3},
      {"record running past the chunk", body + 4, body + length - 8},
      {"record before the chunk", body + 4, 8},
      {"image outside the file", record + 16, 0xFFFFFF00},
      {"name outside the file", record, 0xFFFFFFF0},
  };
  ExpectEachDamageRefused(good, cases);
}

TEST_F(BackgroundTest, ImagesMadeInMemoryAndDecoded) {
  const int32_t a = Background_Create();
  CBackground* b = Background_Data(a);
  b->CreateColour(0, 3, 0x00FF00, true);
  EXPECT_EQ(b->GetWidth(), 0) << "the size asked for is kept";
  ASSERT_NE(b->m_pBitmap, nullptr);
  EXPECT_EQ(b->m_pBitmap->GetWidth(), 1) << "the bitmap is at least 1 x 1";
  EXPECT_EQ(b->m_pBitmap->GetPixel(0, 2), kGreen);
  EXPECT_TRUE(GR_Texture_Exists(b->m_textureId));
  EXPECT_EQ(b->GetTexture(), b->m_textureId);

  // Too large: the largest texture size, opaque red, and the message.
  std::vector<uint32_t> wide(5000 * 100, kGreen);
  const std::vector<uint8_t> png = Pack_EncodePNG(5000, 100, Bytes(wide));
  EXPECT_EQ(b->DecodeImage("wide.png", png.data(), static_cast<uint32_t>(png.size()), false, false, true, false), 1);
  EXPECT_EQ(b->GetWidth(), 4096);
  EXPECT_EQ(b->GetHeight(), 100);
  EXPECT_EQ(b->m_pBitmap->GetPixel(4095, 99), kRed);
  EXPECT_NE(g_console.find("Error creating background: image width or height exceeds maximum texture size of 4096\n"),
            std::string::npos);

  // A PNG keeping its alpha, or made opaque with the bottom-left colour keyed out.
  std::vector<uint32_t> pixels = {RGBA(1, 2, 3, 40), kRed, kBlue, kGreen};
  const std::vector<uint8_t> small = Pack_EncodePNG(2, 2, Bytes(pixels));
  ASSERT_EQ(b->LoadPNG(small.data(), static_cast<uint32_t>(small.size()), false, false, true, true), 1);
  EXPECT_EQ(b->m_pBitmap->GetPixel(0, 0), RGBA(1, 2, 3, 40));
  ASSERT_EQ(b->LoadPNG(small.data(), static_cast<uint32_t>(small.size()), true, false, true, false), 1);
  EXPECT_TRUE(b->GetTransparent());
  EXPECT_EQ(b->m_pBitmap->GetPixel(0, 1) >> 24, 0u) << "the bottom-left colour is keyed out";
  EXPECT_EQ(b->m_pBitmap->GetPixel(1, 1), kGreen);

  // Undecodable data: the texture goes, the rest stays, and the message.
  const uint8_t junk[] = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  g_console.clear();
  const int32_t id = b->m_textureId;
  EXPECT_EQ(b->DecodeImage("junk.png", junk, sizeof junk, false, false, true, false), 0);
  EXPECT_NE(g_console.find("Failed to decode background data in junk.png\n"), std::string::npos) << g_console;
  EXPECT_EQ(b->m_textureId, id);

  // Alpha from another background needs two bitmaps.
  const int32_t c = Background_Create();
  g_console.clear();
  b->SetAlphaFromBackground(*Background_Data(c));
  EXPECT_EQ(g_console, "Both bitmaps need to be duplicated first\n");
  Background_Data(c)->CreateGradient(2, 2, 0xFFFFFF, 0, 0, true);
  b->SetAlphaFromBackground(*Background_Data(c));
  EXPECT_NE(b->m_pBitmap->GetPixel(0, 0) >> 24, b->m_pBitmap->GetPixel(1, 0) >> 24) << "white to black, left to right";
}

TEST_F(BackgroundTest, FilesAreFoundInTheSaveAreaThenTheBundle) {
  char pattern[] = "/tmp/tess_bg_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string temp = pattern;
  std::filesystem::create_directories(temp + "/inst");
  std::filesystem::create_directories(temp + "/local");
  OS_SetInstalledFolder((temp + "/inst").c_str());
  OS_SetLocalFolder((temp + "/local/").c_str());
  const std::vector<uint8_t> blue = Pack_EncodePNG(3, 2, Bytes(std::vector<uint32_t>(6, kBlue)));
  const std::vector<uint8_t> red = Pack_EncodePNG(5, 1, Bytes(std::vector<uint32_t>(5, kRed)));
  std::ofstream(temp + "/inst/pic.png", std::ios::binary).write(reinterpret_cast<const char*>(blue.data()), blue.size());
  std::ofstream(temp + "/inst/other.png", std::ios::binary).write(reinterpret_cast<const char*>(blue.data()), blue.size());
  std::ofstream(temp + "/local/other.png", std::ios::binary).write(reinterpret_cast<const char*>(red.data()), red.size());

  const int32_t a = Background_Add("pic.png", false, false, true);
  ASSERT_EQ(a, 0);
  EXPECT_EQ(Background_Data(a)->GetWidth(), 3);
  EXPECT_EQ(Background_Data(a)->m_pBitmap->GetPixel(2, 1), kBlue);
  // The save area's copy comes first.
  EXPECT_EQ(Background_Replace(a, "other.png", false, false, true), 1);
  EXPECT_EQ(Background_Data(a)->GetWidth(), 5);
  const int32_t alpha = Background_AddAlpha("other.png", true);
  EXPECT_EQ(alpha, 1);
  EXPECT_TRUE(Background_Data(alpha)->GetTransparent());
  EXPECT_EQ(Background_ReplaceAlpha(alpha, "missing.png", true), 0);
  EXPECT_EQ(Background_AddAlpha("missing.png", true), -1);
  EXPECT_EQ(g_Backgrounds.count, 2);

  OS_SetInstalledFolder(nullptr);
  OS_SetLocalFolder(nullptr);
  std::filesystem::remove_all(temp);
}

// --- Drawing ------------------------------------------------------------------------------------

using BackgroundDrawTest = DrawDeviceTest;

TEST_F(BackgroundDrawTest, DrawFormsAndDuplicatesOfPageBackgrounds) {
  const std::vector<uint32_t> picture = Picture4x3();
  PackTextures textures;
  ASSERT_EQ(PackAndLoad({}, {Background(textures, "bg_pic", 4, 3, picture)}, textures), 1) << g_console;
  CBackground* b = Background_Data(0);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->m_pEntry, nullptr);

  EXPECT_EQ(b->Draw(10, 20), 1);
  std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(Region(screen, 10, 20, 4, 3), picture);

  // Stretched to 8 x 6; a width of 0 draws nothing.
  Clear();
  EXPECT_EQ(b->DrawStretched(0xFFFFFF, 30, 30, 8, 6, 1), 1);
  EXPECT_EQ(b->DrawStretched(0xFFFFFF, 60, 60, 0, 6, 1), 0);
  screen = Screen();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(screen[(30 + y) * kSize + 30 + x], picture[(y / 2) * 4 + x / 2]);
  EXPECT_EQ(screen[60 * kSize + 60], kBlack);

  // A part, and turned a quarter about the top-left corner.
  Clear();
  EXPECT_EQ(b->DrawPart(0xFFFFFF, 1, 1, 2, 2, 50, 50, 1, 1, 1), 1);
  EXPECT_EQ(b->DrawExt(0xFFFFFF, 80, 80, 1, 1, 90, 1), 1);
  screen = Screen();
  EXPECT_EQ(Region(screen, 50, 50, 2, 2), (std::vector<uint32_t>{picture[5], picture[6], picture[9], picture[10]}));
  for (int u = 0; u < 4; ++u) EXPECT_EQ(screen[(79 - u) * kSize + 80], picture[u]) << u;

  // The duplicate reads its page back into a bitmap with a texture of its
  // own; the source keeps its entry.
  const int32_t copy = Background_Duplicate(0);
  ASSERT_EQ(copy, 1);
  CBackground* d = Background_Data(copy);
  EXPECT_EQ(d->m_pEntry, nullptr);
  ASSERT_NE(d->m_pBitmap, nullptr);
  EXPECT_TRUE(GR_Texture_Exists(d->m_textureId));
  EXPECT_NE(b->m_pEntry, nullptr);
  EXPECT_EQ(d->GetWidth(), 4);
  EXPECT_EQ(d->m_pBitmap->GetPixel(3, 2), picture[11]);
  EXPECT_EQ(Background_Duplicate(7), -1);
  Clear();
  EXPECT_EQ(d->Draw(5, 5), 1);
  EXPECT_EQ(Region(Screen(), 5, 5, 4, 3), picture);

  // Tiled across from x = 10: copies every 4 pixels over the whole view.
  Clear();
  EXPECT_EQ(b->DrawTiled(true, false, 0xFFFFFF, 10, 90, 1, 1, 1), 1);
  screen = Screen();
  EXPECT_EQ(screen[90 * kSize + 2], picture[0]);
  EXPECT_EQ(screen[90 * kSize + 98], picture[0]);
  EXPECT_EQ(screen[89 * kSize + 50], kBlack);
}

namespace {

// What the asynchronous stage hands to game code for a finished download.
struct Delivered {
  int32_t kind = -1;
  double id = -99, httpStatus = -99, status = -99;
  std::string filename;
} g_Delivered;

double MapReal(CDS_Map* map, const char* key) {
  RValue k{};
  RValue_SetString(&k, key);
  const DS_MapEntry* e = map->Find(&k);
  RValue_Free(&k);
  return e != nullptr ? e->value.val : -12345;
}

void Dispatch(int32_t kind, int32_t asyncLoad) {
  g_Delivered.kind = kind;
  CDS_Map* map = DS_Map_Get(asyncLoad);
  if (map == nullptr) return;
  g_Delivered.id = MapReal(map, "id");
  g_Delivered.httpStatus = MapReal(map, "http_status");
  g_Delivered.status = MapReal(map, "status");
  RValue k{};
  RValue_SetString(&k, "filename");
  const DS_MapEntry* e = map->Find(&k);
  RValue_Free(&k);
  if (e != nullptr && RValue_Kind(&e->value) == VALUE_STRING) g_Delivered.filename = e->value.pString;
}

// A finished download of data with the status, as the host completes it.
void Complete(const char* url, int32_t index, int32_t status, const std::vector<uint8_t>& data) {
  auto* info = static_cast<BackgroundRequestData*>(MemoryManager::Alloc(sizeof(BackgroundRequestData), __FILE__, __LINE__, MemoryFill::Zero));
  info->index = index;
  info->flags = 4;
  info->fillSerial = Background_Exists(index) ? Background_Data(index)->m_fillSerial : 0;
  auto* r = new HTTP_REQ_CONTEXT(url, 0, Background_HttpLoadCallback, Background_FreeRequestData, info, kHTTPComplete);
  r->m_Status = status;
  if (!data.empty()) {
    r->m_pData = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(data.size()), __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(r->m_pData, data.data(), data.size());
    r->m_DataSize = static_cast<int32_t>(data.size());
  }
  g_Delivered = Delivered{};
  HTTP_ServiceRequests(Dispatch);
}

}  // namespace

TEST_F(BackgroundTest, DownloadsCompleteIntoTheirSlot) {
  // The map pool lives for the run once made.
  DS_Map_Destroy(DS_Map_CreateFromPairs(0));
  m_Blocks = MemoryManager::BlocksInUse();
  const int32_t index = Background_Create();
  const std::vector<uint8_t> png = Pack_EncodePNG(2, 1, Bytes({kGreen, kRed}));
  Complete("http://127.0.0.1/pic.png", index, 200, png);
  EXPECT_EQ(g_Delivered.kind, 60);
  EXPECT_EQ(g_Delivered.id, index);
  EXPECT_EQ(g_Delivered.httpStatus, 200);
  EXPECT_EQ(g_Delivered.status, 0);
  EXPECT_EQ(g_Delivered.filename, "http://127.0.0.1/pic.png");
  ASSERT_NE(Background_Data(index)->m_pBitmap, nullptr);
  EXPECT_EQ(Background_Data(index)->GetWidth(), 2);

  // No data: status -1 and the slot untouched; junk: the message.
  const int32_t other = Background_Create();
  Complete("http://127.0.0.1/none", other, 404, {});
  EXPECT_EQ(g_Delivered.status, -1);
  EXPECT_EQ(g_Delivered.httpStatus, 404);
  EXPECT_EQ(Background_Data(other)->m_pBitmap, nullptr);
  g_console.clear();
  Complete("https://127.0.0.1/junk", other, 200, {1, 2, 3});
  EXPECT_NE(g_console.find("Failed to decode data in Sprite_Add https://127.0.0.1/junk\n"), std::string::npos) << g_console;
  // A slot deleted while its download ran takes nothing.
  Background_Delete(index);
  Complete("http://127.0.0.1/pic.png", index, 200, png);
  EXPECT_EQ(g_Delivered.kind, 60);
  EXPECT_FALSE(Background_Exists(index));
}
