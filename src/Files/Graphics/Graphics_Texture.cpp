// Textures from images, the texture table, page items and the texture values
// of game code.
#include "Files/Graphics/Graphics_Texture.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

namespace {
// Passed with the line number to the memory manager as the place of an allocation, where other
// calls here pass __FILE__.
constexpr const char* kTexturesTag = "..\\..\\..\\Files\\Graphics_API\\WinMetro\\TexturesM.cpp";
constexpr const char* kTableTag = "..\\..\\..\\Files\\Graphics\\Graphics_Texture.cpp";

// The 16 bytes cover the four header fields, so CTexture_RAWHeader is not reached with a shorter
// block.
bool Image_IsRAW(const uint8_t* data, uint32_t size) { return data != nullptr && size >= 16 && std::memcmp(data, "RAW ", 4) == 0; }
bool Image_IsPNG(const uint8_t* data, uint32_t size) {
  static const uint8_t kSignature[4] = {0x89, 0x50, 0x4E, 0x47};
  return data != nullptr && size >= 4 && std::memcmp(data, kSignature, 4) == 0;
}

// Width - 1 goes into bits 0 to 12 and height - 1 into bits 13 to 25; the top six bits are kept.
// 1024 x 512 gives 0x3FF | 0x3FE000 = 0x3FE3FF. Each side must be 1 to 8192 to survive the masks.
void Texture_SetPackedSize(CTexture* t, uint32_t w, uint32_t h) {
  t->packedSize = (t->packedSize & 0xFC000000u) | ((w - 1) & 0x1FFFu) | (((h - 1) & 0x1FFFu) << 13);
}
}  // namespace

// --- Textures from images ------------------------------------------------------------------

CTexture* CTexture_CreateFromImage(const uint8_t* data, uint32_t size, ImageInfo* info, bool ownsData) {
  if (Image_IsRAW(data, size)) {
    uint32_t w, h;
    bool rgb565;
    if (!CTexture_RAWHeader(data, size, &w, &h, &rgb565)) {
      DebugConsole->Output("RAW image of %u x %u does not fit its %u bytes\n", w, h, size);
      return nullptr;
    }
    const int32_t format = rgb565 ? TEXTURE_FORMAT_RGB565 : TEXTURE_FORMAT_RGBA32;
    CTexture* t = CTexture_Create(static_cast<int>(w), static_cast<int>(h), 1, TEXTURE_FLAG_RENDER_TARGET, format);
    // The texture points at the caller's bytes and does not copy them, so borrowed data has to
    // outlive it.
    t->pSource = data;
    t->sourceSize = size;
    t->ownsSource = ownsData;
    if (info != nullptr) *info = ImageInfo{static_cast<int32_t>(w), static_cast<int32_t>(h), rgb565 ? 16 : 32, 0, format};
    return t;
  }
  if (Image_IsPNG(data, size)) {
    // The size is unknown before decoding, so the texture starts as 1 x 1. A failed decode still
    // returns this texture, not null, and it keeps the source together with its ownership.
    CTexture* t = CTexture_Create(1, 1, 1, TEXTURE_FLAG_RENDER_TARGET, TEXTURE_FORMAT_RGBA32);
    t->pSource = data;
    t->sourceSize = size;
    t->ownsSource = ownsData;
    CTexture_DecodePNG(t);
    if (info != nullptr) *info = ImageInfo{t->Width(), t->Height(), 32, 0, TEXTURE_FORMAT_RGBA32};
    return t;
  }
  // On a null result no texture took the data, so it stays the caller's to free even when ownsData
  // was set.
  return nullptr;
}

// The device layer makes a texture's objects from a "RAW " source or from its
// CPU copy; it does not decode PNG sources. So the decoded pixels are kept as
// the CPU copy here (cut to the largest texture size) and the PNG source is
// let go: the texture is then restored from the copy after a device loss.
int CTexture_DecodePNG(CTexture* t) {
  if (t == nullptr) return 0;
  int32_t w = -1, h = -1;
  const uint8_t* pixels = JPEG_Main_Decode_PNG(t->pSource, t->sourceSize, &w, &h);
  t->format = TEXTURE_FORMAT_RGBA32;
  if (pixels == nullptr) {
    JPEG_Main_Free_PNG();
    DebugConsole->Output("an error occured");
    Texture_SetPackedSize(t, 1, 1);
    return 0;
  }
  const int max = GR_D3D_Get_Max_Texture_Size();
  // A picture over the limit is cropped, not scaled: with a limit of 4096, one of 5000 x 300
  // becomes 4096 x 300 and loses its right 904 columns.
  const int tw = w < max ? w : max, th = h < max ? h : max;
  Texture_SetPackedSize(t, static_cast<uint32_t>(tw), static_cast<uint32_t>(th));
  uint32_t* copy;
  if (tw == w && th == h) {
    // The decoded block has the copy's layout and slack: it becomes the copy.
    copy = reinterpret_cast<uint32_t*>(JPEG_Main_Take_PNG_Pixels());
  } else {
    copy = static_cast<uint32_t*>(
        MemoryManager::Alloc((static_cast<uint32_t>(tw * th) + 4) * 4, kTexturesTag, __LINE__, MemoryFill::Uninitialised));
    // The rows differ in length, w pixels in the decoded block and tw in the copy, so they are
    // copied one at a time.
    for (int y = 0; y < th; ++y)
      std::memcpy(copy + static_cast<size_t>(y) * tw, pixels + static_cast<size_t>(y) * w * 4, static_cast<size_t>(tw) * 4);
  }
  // This has to follow the row copy, which still reads the decoder's block; in the uncropped case
  // the block has already been taken over.
  JPEG_Main_Free_PNG();
  MemoryManager::Free(t->pPixels);
  t->pPixels = copy;
  // A borrowed source is only forgotten, an owned one is freed. Clearing the pointer and the flag
  // below keeps it from being freed again with the texture.
  if (t->ownsSource) MemoryManager::Free(const_cast<uint8_t*>(t->pSource));
  t->pSource = nullptr;
  t->sourceSize = 0;
  t->ownsSource = false;
  // A device record made before this point would not match the new size and pixels.
  CTexture_ReleaseD3DRecord(t);
  return 1;
}

CTexture* CTexture_CreateFromPixels(const uint32_t* pixels, int width, int height, ImageInfo* info) {
  // Reports the allocated size, not the picture's: 100 x 60 pixels report 128 x 64, and the table
  // derives its scales from that.
  if (info != nullptr) *info = ImageInfo{CTexture_PowerOfTwo(width), CTexture_PowerOfTwo(height), 32, 0, TEXTURE_FORMAT_RGBA32};
  CTexture* t = CTexture_Create(width, height, 0, 0, TEXTURE_FORMAT_RGBA32);
  CTexture_Upload(t, width, height, pixels);
  return t;
}

// --- Texture pages -------------------------------------------------------------------------

TPageEntry* TPageEntry_FromOffset(uint32_t offset) {
  // The offset is compared with the image size before the subtraction, which is unsigned and would
  // wrap. In an image of 100 bytes the last accepted offset is 78, leaving exactly the 22 bytes of
  // an item.
  if (g_GameFile.pImage == nullptr || offset < 8 || offset > g_GameFile.imageSize || g_GameFile.imageSize - offset < sizeof(TPageEntry))
    return nullptr;
  return reinterpret_cast<TPageEntry*>(g_GameFile.pImage + offset);
}

// --- The texture table ---------------------------------------------------------------------

TextureTable g_TextureTable;

namespace {
// Freeing or resetting the table does not restart this count, so a hold from an earlier table does
// not match a new entry. The first serial is 1, as 0 marks an empty hold.
uint32_t s_TextureSerial = 0;
}  // namespace

// Gives the lowest unused slot, or appends one. The slot is not marked in use here: until the
// caller sets inUse, a second call would give the same id.
int GR_Texture_New_Slot() {
  for (int i = 0; i < g_TextureTable.count; ++i) {
    if (!g_TextureTable.ppEntries[i]->inUse) {
      *g_TextureTable.ppEntries[i] = TextureEntry{};
      g_TextureTable.ppEntries[i]->serial = ++s_TextureSerial;
      return i;
    }
  }
  // Only the array of pointers grows; the entries are separate blocks, so a TextureEntry pointer
  // held by a caller stays good.
  MemoryManager::Resize(&g_TextureTable.ppEntries, static_cast<uint32_t>(g_TextureTable.count + 1) * sizeof(TextureEntry*), kTableTag, __LINE__);
  g_TextureTable.ppEntries[g_TextureTable.count] =
      static_cast<TextureEntry*>(MemoryManager::Alloc(sizeof(TextureEntry), kTableTag, __LINE__, MemoryFill::Zero));
  g_TextureTable.ppEntries[g_TextureTable.count]->serial = ++s_TextureSerial;
  return g_TextureTable.count++;
}

TextureHold GR_Texture_Hold(int id) {
  const TextureEntry* const e = GR_Texture_Entry(id);
  return e != nullptr ? TextureHold{id, e->serial} : TextureHold{};
}

// If texture 5 had serial 9 and its slot was freed and reused with serial 10, the old hold finds
// an entry but the serials differ, so the result is null.
TextureEntry* GR_Texture_Held(const TextureHold& hold) {
  TextureEntry* const e = GR_Texture_Entry(hold.id);
  return e != nullptr && hold.serial != 0 && e->serial == hold.serial ? e : nullptr;
}

bool GR_Texture_Exists(int id) { return GR_Texture_Entry(id) != nullptr; }

CTexture* GR_Texture_Get(int id) {
  const TextureEntry* e = GR_Texture_Entry(id);
  return e != nullptr ? e->texture : nullptr;
}

namespace {
// The slot is claimed before its texture is made. If making it fails, the id still exists, with a
// null texture and scales of 1.
TextureEntry* Texture_NewEntry(int* id) {
  *id = GR_Texture_New_Slot();
  TextureEntry* e = g_TextureTable.ppEntries[*id];
  e->inUse = 1;
  e->uScale = e->vScale = 1.0f;
  return e;
}

void Texture_SetImage(TextureEntry* e, int width, int height, float scaleWidth, float scaleHeight) {
  e->imageWidth = static_cast<int16_t>(width);
  e->imageHeight = static_cast<int16_t>(height);
  e->uScale = scaleWidth > 0 ? 1.0f / scaleWidth : 1.0f;
  e->vScale = scaleHeight > 0 ? 1.0f / scaleHeight : 1.0f;
}
}  // namespace

int GR_Texture_Create_From_Data(const uint8_t* data, uint32_t size, int flags) {
  (void)flags;
  int id;
  TextureEntry* e = Texture_NewEntry(&id);
  ImageInfo info{};
  e->texture = CTexture_CreateFromImage(data, size, &info);
  if (e->texture != nullptr) Texture_SetImage(e, info.width, info.height, static_cast<float>(info.width), static_cast<float>(info.height));
  return id;
}

int GR_Texture_Create_From_Buffer(int width, int height, const uint8_t* data, uint32_t size) {
  int id;
  TextureEntry* e = Texture_NewEntry(&id);
  ImageInfo info{};
  // The product is taken in 64 bits, as 65536 x 65536 x 4 would wrap to 0 in 32. Only an exact
  // match counts as pixels: 64 x 64 needs 16384 bytes, and other sizes are tried as an image.
  if (width > 0 && height > 0 && static_cast<uint64_t>(width) * height * 4 == size) {
    e->texture = CTexture_CreateFromPixels(reinterpret_cast<const uint32_t*>(data), width, height, &info);
  } else if (data != nullptr && size != 0) {
    // The caller keeps its buffer: the texture holds its own copy.
    uint8_t* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(copy, data, size);
    e->texture = CTexture_CreateFromImage(copy, size, &info, true);
    if (e->texture == nullptr) MemoryManager::Free(copy);
  }
  // The picture size is the caller's, while the scales come from the size the creator reported.
  if (e->texture != nullptr) Texture_SetImage(e, width, height, static_cast<float>(info.width), static_cast<float>(info.height));
  return id;
}

// The table takes the texture over: GR_Texture_Free frees it with the id. The scales assume it is
// allocated at exactly width x height.
int GR_Texture_Add_CTexture(CTexture* texture, int width, int height) {
  int id;
  TextureEntry* e = Texture_NewEntry(&id);
  e->texture = texture;
  Texture_SetImage(e, width, height, static_cast<float>(width), static_cast<float>(height));
  return id;
}

int GR_Texture_Create_Blank(int width, int height, bool renderTarget) {
  int id;
  TextureEntry* e = Texture_NewEntry(&id);
  e->texture = CTexture_Create(width, height, 1, renderTarget ? static_cast<uint32_t>(TEXTURE_FLAG_RENDER_TARGET) : 0u, TEXTURE_FORMAT_RGBA32);
  e->imageWidth = static_cast<int16_t>(width);
  e->imageHeight = static_cast<int16_t>(height);
  // The scales use the texture's own size, which may differ from the one asked for; without a
  // usable one they stay 1.
  if (e->texture != nullptr && e->texture->packedSize != 0xFFFFFFFFu) {
    e->uScale = 1.0f / static_cast<float>(e->texture->Width());
    e->vScale = 1.0f / static_cast<float>(e->texture->Height());
  }
  return id;
}

int GR_Texture_Create_From_Alpha(int width, int height, const uint8_t* alphaMap) {
  if (width <= 0 || height <= 0 || alphaMap == nullptr) return -1;
  const uint32_t count = static_cast<uint32_t>(width) * static_cast<uint32_t>(height);
  uint32_t* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(count * 4, __FILE__, __LINE__, MemoryFill::Uninitialised));
  // White goes in the low three bytes and the map's byte in the top one: 0x80 becomes 0x80FFFFFF.
  for (uint32_t i = 0; i < count; ++i) pixels[i] = 0x00FFFFFFu | (static_cast<uint32_t>(alphaMap[i]) << 24);
  const int id = GR_Texture_Create_Blank(width, height, false);
  const int uploaded = CTexture_Upload(GR_Texture_Get(id), width, height, pixels);
  MemoryManager::Free(pixels);
  if (uploaded != 1) {
    // Frees the slot as well as the texture, so a failed upload leaves no id behind.
    GR_Texture_Free(id);
    return -1;
  }
  return id;
}

// The entry stays in the table for GR_Texture_New_Slot to reuse; the new serial given then makes
// old holds fail.
void GR_Texture_Free(int id) {
  TextureEntry* e = GR_Texture_Entry(id);
  if (e == nullptr) return;
  CTexture_Free(e->texture);
  e->texture = nullptr;
  e->inUse = 0;
}

namespace {
// Registered page entries: handle - kTPageHandleBase indexes the list; freed
// slots are reused.
std::vector<TPageEntry*> s_TPageHandles;
std::vector<uint32_t> s_FreeTPageHandles;
// The reverse of s_TPageHandles, from entry to index. Both must change together, or an entry could
// get two handles.
std::unordered_map<const TPageEntry*, uint32_t> s_TPageHandleOf;

void TPageHandles_Clear() {
  s_TPageHandles.clear();
  s_FreeTPageHandles.clear();
  s_TPageHandleOf.clear();
}

void Texture_FreeEntries() {
  for (int i = 0; i < g_TextureTable.count; ++i) MemoryManager::Free(g_TextureTable.ppEntries[i]);
  MemoryManager::Free(g_TextureTable.ppEntries);
  g_TextureTable = {};
}
}  // namespace

void GR_Texture_Free_All() {
  for (int i = 0; i < g_TextureTable.count; ++i) {
    // Textures go first, because the entries freed next hold the only pointers used here to reach
    // them.
    if (g_TextureTable.ppEntries[i]->inUse) CTexture_Free(g_TextureTable.ppEntries[i]->texture);
  }
  Texture_FreeEntries();
  TPageHandles_Clear();
}

// Unlike GR_Texture_Free_All, this leaves the page-entry handles registered.
void GR_Texture_Reset_Table() { Texture_FreeEntries(); }

void GR_Texture_Flush() { CTexture_ReleaseAllD3DObjects(); }

void GR_Texture_Flush_Batch() {
  // Pending quads still need their textures' device objects, so they are drawn before those are
  // released.
  GR_D3D_Flush_Batch();
  GR_Texture_Flush();
}

float GR_Texture_Get_Width(int id) {
  const TextureEntry* e = GR_Texture_Entry(id);
  // A picture 100 wide on a texture 128 wide gives 100 / 128 = 0.78125.
  return e != nullptr ? static_cast<float>(e->imageWidth) * e->uScale : 1.0f;
}

float GR_Texture_Get_Height(int id) {
  const TextureEntry* e = GR_Texture_Entry(id);
  return e != nullptr ? static_cast<float>(e->imageHeight) * e->vScale : 1.0f;
}

void GR_Texture_Preload(int) {}

// --- Texture values of game code --------------------------------------------------------------

int64_t GR_TPageEntry_Handle(TPageEntry* entry) {
  if (entry == nullptr) return -1;
  const auto found = s_TPageHandleOf.find(entry);
  // An entry already registered keeps its handle, so game code can compare handles for equality.
  if (found != s_TPageHandleOf.end()) return kTPageHandleBase + found->second;
  uint32_t index;
  if (!s_FreeTPageHandles.empty()) {
    index = s_FreeTPageHandles.back();
    s_FreeTPageHandles.pop_back();
    s_TPageHandles[index] = entry;
  } else {
    index = static_cast<uint32_t>(s_TPageHandles.size());
    s_TPageHandles.push_back(entry);
  }
  s_TPageHandleOf.emplace(entry, index);
  return kTPageHandleBase + index;
}

TPageEntry* GR_TPageEntry_FromHandle(int64_t handle) {
  if (handle < kTPageHandleBase || handle - kTPageHandleBase >= static_cast<int64_t>(s_TPageHandles.size())) return nullptr;
  return s_TPageHandles[static_cast<size_t>(handle - kTPageHandleBase)];
}

// Entries are known by address, so this must run before the memory is freed; otherwise a new entry
// at the same address would inherit the old handle. The index may later be given to another entry.
void GR_TPageEntry_Forget(const TPageEntry* entry) {
  const auto found = s_TPageHandleOf.find(entry);
  if (found == s_TPageHandleOf.end()) return;
  s_TPageHandles[found->second] = nullptr;
  s_FreeTPageHandles.push_back(found->second);
  s_TPageHandleOf.erase(found);
}

TextureValueKind GR_Texture_Classify(int64_t value, int32_t* id, TPageEntry** entry) {
  if (id != nullptr) *id = -1;
  if (entry != nullptr) *entry = nullptr;
  if (value == -1) return TEXVALUE_NONE;
  // The range is checked on the 64-bit value before the cast, which would otherwise turn
  // 0x100000005 into id 5.
  if (value >= 0 && value < g_TextureTable.count && GR_Texture_Exists(static_cast<int>(value))) {
    if (id != nullptr) *id = static_cast<int32_t>(value);
    return TEXVALUE_ID;
  }
  TPageEntry* e = GR_TPageEntry_FromHandle(value);
  if (e == nullptr) return TEXVALUE_UNKNOWN;
  // The page's id is passed on unchecked; GR_Texture_From_Value gives null if it is not in use.
  if (id != nullptr) *id = e->texture;
  if (entry != nullptr) *entry = e;
  return TEXVALUE_PAGE_ENTRY;
}

CTexture* GR_Texture_From_Value(int64_t value) {
  int32_t id = -1;
  const TextureValueKind kind = GR_Texture_Classify(value, &id, nullptr);
  return kind == TEXVALUE_ID || kind == TEXVALUE_PAGE_ENTRY ? GR_Texture_Get(id) : nullptr;
}
