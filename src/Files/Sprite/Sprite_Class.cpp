// The sprite resource: clearing, the SPRT record, textures and local page
// entries of bitmap frames, and reading frames back from texture pages.
#include "Files/Sprite/Sprite_Class.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RealToInt.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Bitmap/TBitmap.h"
#include "Files/Base/GameFile.h"
#include "Files/Sprite/Vector/Skeleton_Class.h"
#include "Files/Sprite/Vector/Vector_Data.h"
#include "Memory/MemoryManager.h"

namespace {

// Fifteen 32-bit words make 60 bytes, the least a record must hold before any field is read. The
// last, word 14 at byte 56, is the frame count.
constexpr uint32_t kRecordWords = 15;  // name to frame count
constexpr uint32_t kSkeletonDataWord = 23;  // a skeleton sprite's data block

// The block is zero-filled and no constructors run, so pointer arrays start out all null. A load
// that stops halfway can then be cleaned up without touching entries that were never set.
template <typename T>
T* AllocArray(int32_t count) {
  return static_cast<T*>(MemoryManager::Alloc(static_cast<uint32_t>(sizeof(T)) * static_cast<uint32_t>(count), __FILE__,
                                              __LINE__, MemoryFill::Zero));
}

}  // namespace

// An origin outside the frame works too, since only squared distances count. A 32 x 32 frame with
// origin (16, 16) gives sqrt(512) = 22.6, so 23; with origin (0, 0) the far corner gives 45.3, so
// 46.
int32_t Sprite_ComputeRadius(int32_t width, int32_t height, int32_t xOrigin, int32_t yOrigin) {
  const float x = static_cast<float>(xOrigin), y = static_cast<float>(yOrigin);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float d[4] = {std::sqrt(x * x + y * y), std::sqrt((w - x) * (w - x) + y * y),
                      std::sqrt(x * x + (h - y) * (h - y)), std::sqrt((w - x) * (w - x) + (h - y) * (h - y))};
  int32_t radius = 0;
  for (float v : d) {
    const float r = std::ceil(v);
    // The float literal rounds to 2^31, so a distance at or beyond that is held at INT32_MAX and
    // never reaches the conversion.
    const int32_t ri = r < 2147483647.0f ? Real_QuantityToInt32(r) : INT32_MAX;
    if (ri > radius) radius = ri;
  }
  return radius;
}

// Clear can run on a new object because the field initialisers have already set the pointers to
// null and the counts to zero. Clear does not assign m_maskPerFrame itself, so it is set here.
CSprite::CSprite() {
  Clear();
  m_maskPerFrame = 1;
}

CSprite::~CSprite() { Clear(); }

// Borrowed entries leave at the first test and are never freed here. Each local entry is passed to
// GR_TPageEntry_Forget while its memory is still valid, then freed. The array pointer becomes
// null, so Clear's own free of it does not get a block already released.
void CSprite::FreeLocalEntries() {
  if (m_localEntries == 0) return;
  for (int32_t i = 0; i < m_localEntryCount; ++i) {
    if (m_ppEntries[i] == nullptr) continue;
    GR_TPageEntry_Forget(m_ppEntries[i]);
    MemoryManager::Free(m_ppEntries[i]);
  }
  MemoryManager::Free(m_ppEntries);
  m_ppEntries = nullptr;
  m_localEntries = 0;
  m_localEntryCount = 0;
}

// Missing frames are null, which delete accepts. Textures and local entries made from these
// bitmaps are left alone; the caller deals with them.
void CSprite::FreeBitmaps() {
  for (int32_t i = 0; i < m_bitmapCount; ++i) delete m_ppBitmaps[i];
  MemoryManager::Free(m_ppBitmaps);
  m_ppBitmaps = nullptr;
  m_bitmapCount = 0;
}

// Local entries must go before the reference array, which is the only way to reach them.
// FreeTexture must run while the id array and its count still stand.
void CSprite::Clear() {
  FreeVector();
  FreeSkeleton();
  FreeLocalEntries();
  FreeBitmaps();
  FreeTexture();
  MemoryManager::Free(m_pTextureIDs);
  m_pTextureIDs = nullptr;
  m_textureCount = 0;
  // The reference array is the sprite's own even when the entries are the
  // game file's.
  MemoryManager::Free(m_ppEntries);
  m_ppEntries = nullptr;
  m_numFrames = 0;
  m_width = m_height = 1;
  m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
  m_xOrigin = m_yOrigin = 0;
  m_radius = 0;
  m_bboxMode = 0;
  m_transparent = 1;
  m_preload = 1;
  m_precise = 1;
  m_smooth = 0;
  m_kind = kSpriteKindBitmap;
  // The name and index belong to the sprite's slot and stay.
  FreeMasks();
}

// The old contents are gone even when the record is refused. Every size is compared with
// `available` before the data behind it is read, and a failure after fields were filled clears the
// sprite again.
int CSprite::LoadFromChunk(const uint8_t* record, uint32_t available) {
  Clear();
  if (available < 4 * kRecordWords) return 0;
  m_width = GameFile_I32(record + 4);
  m_height = GameFile_I32(record + 8);
  // The record stores the box as left, right, bottom, top, which is not the order of the members.
  m_bboxLeft = GameFile_I32(record + 12);
  m_bboxRight = GameFile_I32(record + 16);
  m_bboxBottom = GameFile_I32(record + 20);
  m_bboxTop = GameFile_I32(record + 24);
  m_transparent = GameFile_U32(record + 28) != 0;
  m_smooth = GameFile_U32(record + 32) != 0;
  m_preload = GameFile_U32(record + 36) != 0;
  m_bboxMode = GameFile_I32(record + 40);
  m_precise = GameFile_U32(record + 44) != 0;
  m_xOrigin = GameFile_I32(record + 48);
  m_yOrigin = GameFile_I32(record + 52);
  const int32_t frames = GameFile_I32(record + 56);
  // This counts words, not bytes. With three frames it moves from 15 to 18, which puts the mask
  // count at byte 72.
  uint32_t at = kRecordWords;  // the word after the frame count
  // A count of -1 marks a record that names its kind in word 16 (byte 64), so 17 words must be
  // present.
  if (frames == -1) {
    if (available < 4 * 17) {
      Clear();
      return 0;
    }
    const int32_t kind = GameFile_I32(record + 64);
    if (kind < kSpriteKindBitmap || kind > kSpriteKindSkeleton) {
      Clear();
      return 0;
    }
    m_kind = kind;
    if (kind == kSpriteKindVector) {
      // The vector data follows from word 18.
      if (available < 4 * 18 || !LoadVector(record + 4 * 18, available - 4 * 18, m_xOrigin, m_yOrigin, true)) {
        Clear();
        return 0;
      }
      return 1;
    }
    if (kind == kSpriteKindSkeleton) {
      // Words 18 to 22: the lengths of the JSON text, the atlas text and the
      // page image, and the page's size; the three follow from word 23.
      if (available < 4 * kSkeletonDataWord) {
        Clear();
        return 0;
      }
      const uint32_t jsonLength = GameFile_U32(record + 72), atlasLength = GameFile_U32(record + 76),
                     imageLength = GameFile_U32(record + 80);
      // The sum is taken in 64 bits so that three large lengths cannot wrap round and pass. The
      // subtraction cannot go below zero because the block's start was checked just before.
      if (uint64_t(jsonLength) + atlasLength + imageLength > available - 4 * kSkeletonDataWord) {
        Clear();
        return 0;
      }
      // With this count WrapFrame returns any index from 0 to 2147483646 unchanged, so the
      // skeleton code sees the frame number as it was given.
      m_numFrames = kSpriteSkeletonFrames;
      // Data the skeleton reader refuses leaves the sprite without skeleton
      // data: it draws nothing.
      auto* skeleton = new CSkeletonAnimation();
      // A nonzero result means success, and the sprite then owns the object. The record counts as
      // loaded either way.
      if (skeleton->LoadFromMemory(record + 4 * kSkeletonDataWord, jsonLength, atlasLength, imageLength,
                                   GameFile_I32(record + 84), GameFile_I32(record + 88)) != 0) {
        m_pSkeleton = skeleton;
      } else {
        delete skeleton;
      }
      return 1;
    }
  } else if (frames < 0 || static_cast<uint64_t>(frames) > (available - 4 * at) / 4) {
    Clear();
    return 0;
  } else {
    if (frames > 0) {
      m_ppEntries = AllocArray<TPageEntry*>(frames);
      for (int32_t i = 0; i < frames; ++i) {
        const uint32_t offset = GameFile_U32(record + 4 * (at + static_cast<uint32_t>(i)));
        // A zero offset means a frame without an entry. Its slot stays null, and GetTexture
        // answers -1 for it.
        if (offset == 0) continue;
        // The entry stays the game file's. m_localEntries is still 0 after Clear, so freeing the
        // sprite releases the array but not what it points to.
        m_ppEntries[i] = TPageEntry_FromOffset(offset);
        if (m_ppEntries[i] == nullptr) {
          Clear();
          return 0;
        }
      }
    }
    m_numFrames = frames;
    at += static_cast<uint32_t>(frames);
  }

  // The masks: height rows of ceil(width / 8) bytes each, leftmost pixel in
  // bit 7.
  if (4 * static_cast<uint64_t>(at) + 4 > available) {
    Clear();
    return 0;
  }
  const int32_t masks = GameFile_I32(record + 4 * at);
  const uint64_t maskStart = 4 * static_cast<uint64_t>(at) + 4;
  if (masks < 0) {
    Clear();
    return 0;
  }
  if (masks > 0) {
    // Negative sizes must be refused before the casts below, which would turn them into huge
    // unsigned values.
    if (m_width < 0 || m_height < 0) {
      Clear();
      return 0;
    }
    // Rows are padded to whole bytes: a mask 10 wide and 4 high takes 2 bytes a row and 8 in the
    // record, but 40 bytes once unpacked to one byte per pixel.
    const uint64_t rowBytes = (static_cast<uint64_t>(m_width) + 7) / 8;
    const uint64_t maskBytes = rowBytes * static_cast<uint64_t>(m_height);
    const uint64_t pixels = static_cast<uint64_t>(m_width) * static_cast<uint64_t>(m_height);
    // The pixel limit keeps byteCount within int32_t. It also covers the product on the left: a
    // mask has no more packed bytes than pixels, so any size that could overflow 64 bits fails the
    // second test.
    if (maskBytes * static_cast<uint64_t>(masks) > available - maskStart || pixels > 0x7FFFFFFFu) {
      Clear();
      return 0;
    }
    // Masks of a sprite with no pixels take no bytes, so the chunk does not
    // bound their count: one a frame (or one for all) is the most there are.
    if (maskBytes == 0 && masks > (m_numFrames > 1 ? m_numFrames : 1)) {
      Clear();
      return 0;
    }
    // One mask shared by eight frames gives 0; eight masks, or one mask for a single frame, give
    // 1.
    m_maskPerFrame = masks == m_numFrames;
    m_pMasks = AllocArray<SpriteMask>(masks);
    m_maskCount = masks;
    const uint8_t* bits = record + maskStart;
    for (int32_t m = 0; m < masks; ++m, bits += maskBytes) {
      SpriteMask& mask = m_pMasks[m];
      mask.byteCount = static_cast<int32_t>(pixels);
      mask.pBytes = pixels != 0 ? static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(pixels), __FILE__,
                                                                             __LINE__, MemoryFill::Zero))
                                : nullptr;
      for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* row = bits + rowBytes * static_cast<uint64_t>(y);
        uint8_t* out = mask.pBytes + static_cast<int64_t>(y) * m_width;
        // Pixel 10 of a row is in byte 1 (10 >> 3) and is shifted down by 5 (7 - 2), leaving 0 or
        // 1.
        for (int32_t x = 0; x < m_width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      }
    }
    m_hasMasks = 1;
  }
  m_radius = Sprite_ComputeRadius(m_width, m_height, m_xOrigin, m_yOrigin);
  return 1;
}

// --- Textures and local entries ---------------------------------------------------------------

void CSprite::FreeTexture() {
  for (int32_t i = 0; i < m_textureCount; ++i) {
    if (m_pTextureIDs[i] == -1) continue;
    GR_Texture_Free(m_pTextureIDs[i]);
    m_pTextureIDs[i] = -1;
  }
}

// Must run before InitLocalTPE, which copies the ids into the page entries. A sprite with borrowed
// entries still loses textures of its own here, but gets no new ones.
void CSprite::InitTexture() {
  FreeTexture();
  if (HasBorrowedEntries()) return;
  // The array only grows. With fewer bitmaps than before, the spare slots stay at -1 from
  // FreeTexture.
  if (m_textureCount < m_bitmapCount) {
    MemoryManager::Free(m_pTextureIDs);
    m_pTextureIDs = AllocArray<int32_t>(m_bitmapCount);
    m_textureCount = m_bitmapCount;
    // The zero fill will not do here: 0 would be taken for a texture id and freed later.
    for (int32_t i = 0; i < m_textureCount; ++i) m_pTextureIDs[i] = -1;
  }
  for (int32_t i = 0; i < m_bitmapCount; ++i) {
    const CBitmap32* bitmap = m_ppBitmaps[i];
    if (bitmap == nullptr || !bitmap->IsValid()) continue;
    int32_t bytes = 0;
    const uint32_t* pixels = bitmap->GetData(&bytes);
    const int id = GR_Texture_Create_From_Buffer(bitmap->GetWidth(), bitmap->GetHeight(),
                                                 reinterpret_cast<const uint8_t*>(pixels), static_cast<uint32_t>(bytes));
    m_pTextureIDs[i] = GR_Texture_Exists(id) ? id : -1;
    // An id that was handed out but does not exist as a texture is given back, and the frame is
    // left at -1.
    if (m_pTextureIDs[i] == -1 && id >= 0) GR_Texture_Free(id);
    if (m_preload && m_pTextureIDs[i] != -1) GR_Texture_Preload(m_pTextureIDs[i]);
  }
}

// Local entries hold a copy of the texture id, so they must be rebuilt after each InitTexture.
void CSprite::InitLocalTPE() {
  if (HasBorrowedEntries()) return;
  FreeLocalEntries();
  const int32_t count = m_bitmapCount;
  if (count <= 0) return;
  m_ppEntries = AllocArray<TPageEntry*>(count);
  for (int32_t i = 0; i < count; ++i) {
    const CBitmap32* bitmap = m_ppBitmaps[i];
    // A missing bitmap still gets an entry, of size 0 x 0, so no slot in a local array is null.
    const int16_t w = static_cast<int16_t>(bitmap != nullptr ? bitmap->GetWidth() : 0);
    const int16_t h = static_cast<int16_t>(bitmap != nullptr ? bitmap->GetHeight() : 0);
    // Source, target and untrimmed size all describe the full bitmap: a 64 x 32 frame has offsets
    // of 0 and 64 x 32 throughout.
    TPageEntry* e = static_cast<TPageEntry*>(MemoryManager::Alloc(sizeof(TPageEntry), __FILE__, __LINE__, MemoryFill::Zero));
    *e = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(FrameTextureID(i))};
    m_ppEntries[i] = e;
  }
  // From here HasBorrowedEntries is false and FreeLocalEntries will release these entries.
  m_localEntries = 1;
  m_localEntryCount = count;
}

int32_t CSprite::FrameTextureID(int32_t frame) const {
  return (m_pTextureIDs != nullptr && frame >= 0 && frame < m_textureCount) ? m_pTextureIDs[frame] : -1;
}

// The frame count is tested before WrapFrame, which divides by it. With four frames, index -1
// gives frame 3.
int64_t CSprite::GetTexture(int32_t frame) const {
  if (m_kind == kSpriteKindVector || m_numFrames < 1) return -1;
  const int32_t f = WrapFrame(frame);
  if (m_ppEntries == nullptr || m_localEntries) return FrameTextureID(f);
  return m_ppEntries[f] != nullptr ? GR_TPageEntry_Handle(m_ppEntries[f]) : -1;
}

// A sprite still on texture pages has no bitmaps, so it gives null until
// MakeBitmapsFromTexturePages has run.
TBitmap* CSprite::FrameToBitmap(int32_t frame) const {
  if (m_kind != kSpriteKindBitmap || frame < 0 || frame >= m_numFrames || frame >= m_bitmapCount) return nullptr;
  return m_ppBitmaps[frame] != nullptr ? m_ppBitmaps[frame]->ToTBitmap() : nullptr;
}

// Borrowed entries are tried first, then the sprite's own bitmaps, then vector data. For a page
// frame the right and bottom lie one past the last pixel: offset 4 and width 10 give 14.
Bitmap32Rect* CSprite::GetFrameBounds(int32_t frame) const {
  if (frame >= 0 && frame < m_numFrames) {
    if (HasBorrowedEntries() && m_ppEntries[frame] != nullptr) {
      const TPageEntry* e = m_ppEntries[frame];
      Bitmap32Rect* r = static_cast<Bitmap32Rect*>(MemoryManager::Alloc(sizeof(Bitmap32Rect), __FILE__, __LINE__, MemoryFill::Zero));
      *r = {e->targetX, e->targetY, e->targetX + e->sourceWidth, e->targetY + e->sourceHeight};
      return r;
    }
    if (frame < m_bitmapCount && m_ppBitmaps[frame] != nullptr) return m_ppBitmaps[frame]->GetAlphaBounds();
    if (m_pVector != nullptr && frame < m_pVector->frameCount) {
      // A vector frame's bounds, kept in pixels by the loader.
      const float* b = m_pVector->pFrames[frame].bounds;
        // The loader keeps left, right, top, bottom, while the rectangle wants left, top, right,
        // bottom, so the middle two change places.
        Bitmap32Rect* r = static_cast<Bitmap32Rect*>(MemoryManager::Alloc(sizeof(Bitmap32Rect), __FILE__, __LINE__, MemoryFill::Zero));
      *r = {Vector_Truncate(b[0]), Vector_Truncate(b[2]), Vector_Truncate(b[1]), Vector_Truncate(b[3])};
      return r;
    }
  }
  return static_cast<Bitmap32Rect*>(MemoryManager::Alloc(sizeof(Bitmap32Rect), __FILE__, __LINE__, MemoryFill::Zero));
}

// Only fills the bitmap array. The page entries stay in place and no textures are made, so the
// caller must do the switch to owned frames.
int CSprite::MakeBitmapsFromTexturePages() {
  if (m_kind != kSpriteKindBitmap || m_ppEntries == nullptr) return 0;
  FreeBitmaps();
  m_ppBitmaps = AllocArray<CBitmap32*>(m_numFrames);
  for (int32_t i = 0; i < m_numFrames; ++i) {
    const TPageEntry* e = m_ppEntries[i];
    CTexture* page = e != nullptr ? GR_Texture_Get(e->texture) : nullptr;
    uint8_t* rect = page != nullptr ? GR_D3D_Read_Texture_Rect(page, e->sourceX, e->sourceY, e->sourceWidth, e->sourceHeight)
                                    : nullptr;
    // The slots from this frame on are still null, and m_bitmapCount covers just the finished
    // ones.
    if (rect == nullptr) return 0;
    // The untrimmed frame, transparent black where the page holds nothing.
    CBitmap32* bitmap = new CBitmap32();
    bitmap->InitFilled(e->untrimmedWidth, e->untrimmedHeight, 0);
    int32_t bytes = 0;
    uint32_t* out = bitmap->GetData(&bytes);
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    if (out != nullptr) {
      std::memset(out, 0, static_cast<size_t>(bytes));
      const uint32_t* in = reinterpret_cast<const uint32_t*>(rect);
      for (int32_t y = 0; y < e->sourceHeight; ++y) {
        // Puts the trimmed pixels back at their offset. With target (4, 3) in a frame 32 wide, the
        // first source pixel lands at 3 * 32 + 4 = 100. Rows and columns outside the frame are
        // dropped.
        const int32_t ty = e->targetY + y;
        if (ty < 0 || ty >= h) continue;
        for (int32_t x = 0; x < e->sourceWidth; ++x) {
          const int32_t tx = e->targetX + x;
          if (tx >= 0 && tx < w) out[static_cast<int64_t>(ty) * w + tx] = in[static_cast<int64_t>(y) * e->sourceWidth + x];
        }
      }
    }
    MemoryManager::Free(rect);
    m_ppBitmaps[i] = bitmap;
    // Raised frame by frame so that FreeBitmaps deletes exactly what was made if a later frame
    // fails.
    m_bitmapCount = i + 1;
  }
  return 1;
}

// The image is read after Clear, so it must not depend on anything this sprite owns.
void CSprite::CreateFromBitmap(IBitmap* image, bool precise, bool removeBackground, bool smooth, bool preload,
                               int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  Clear();
  CBitmap32* bitmap = new CBitmap32();
  if (keepAlpha)
    bitmap->InitFromBitmapKeepAlpha(image, removeBackground, smooth);
  else
    bitmap->InitFromBitmap(image, removeBackground, smooth);
  m_numFrames = 1;
  // The size comes from the converted bitmap, not from the source image.
  m_width = bitmap->GetWidth();
  m_height = bitmap->GetHeight();
  m_transparent = removeBackground;
  m_smooth = smooth;
  m_preload = preload;
  m_xOrigin = xOrigin;
  m_yOrigin = yOrigin;
  m_precise = precise;
  m_bboxMode = 0;
  m_ppBitmaps = AllocArray<CBitmap32*>(1);
  m_ppBitmaps[0] = bitmap;
  m_bitmapCount = 1;
  DebugConsole->Output("Init Texture\n");
  // The bitmap and its count must be in place first, because InitTexture and InitLocalTPE both
  // loop over them.
  InitTexture();
  DebugConsole->Output("Init local TPE\n");
  InitLocalTPE();
  DebugConsole->Output("Compute Bounding Box\n");
  ComputeBoundingBox();
  DebugConsole->Output("Create Mask\n");
  CreateMask();
}
