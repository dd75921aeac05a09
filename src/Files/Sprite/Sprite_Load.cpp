// Sprites made and changed while the game runs: images from files and
// downloads cut into frames, frames appended from bitmaps, copies, merges and
// alpha taken from another sprite. Every result holds bitmap frames of its
// own, with a texture and a local page entry each.
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Base/LoadSave.h"
#include "Files/Bitmap/BitmapLoader.h"
#include "Files/Bitmap/TBitmap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Sprite_Vector.h"
#include "Memory/MemoryManager.h"

namespace {

// Chooses the decoder in LoadDecoded and also how the decoded pixels are released afterwards.
enum SpriteDecoder { kDecodeGIF, kDecodeJPEG, kDecodePNG };

// 1 when the name ends in ".json", whatever the case.
bool IsSkeletonName(const char* name) {
  const size_t n = std::strlen(name);
  // Shorter names have no room for the ending, and the pointer below would start before the
  // string.
  if (n < 5) return false;
  const char* tail = name + n - 5;
  static const char kExt[] = ".json";
  for (int i = 0; i < 5; ++i) {
    char c = tail[i];
    // Folds only A to Z, so the result does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExt[i]) return false;
  }
  return true;
}

// A copy of a bitmap frame at the size asked for (nearest neighbour).
CBitmap32* ResizedCopy(const CBitmap32& frame, int32_t width, int32_t height) {
  // The source frame is left as it is, and the caller owns the copy.
  CBitmap32* copy = new CBitmap32();
  copy->InitCopy(frame);
  copy->Resize(width, height);
  return copy;
}

}  // namespace

// Derives textures, page entries, box and masks from the present bitmaps. Call it after changing
// the bitmaps, their count or the frame size, and only once the transparency, precision, origin
// and box mode are set, because the box and masks are worked out from them.
void CSprite::RebuildFromBitmaps() {
  InitTexture();
  InitLocalTPE();
  ComputeBoundingBox();
  CreateMask();
}

// Returns 1 once a skeleton or an image has loaded, otherwise 0. The unnamed flag is ignored.
int CSprite::LoadFromFile(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth, bool,
                          int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  if (name == nullptr) return 0;
  // A .json file that fails to load as a skeleton is not given up here; it goes on to the image
  // decoders like any other file.
  if (IsSkeletonName(name) && Sprite_LoadSkeletonFile(this, name)) return 1;
  int size = 0;
  // A file in the save area wins over one of the same name in the bundle, which is read only when
  // the first gives no data.
  uint8_t* data = LoadSave_SaveFileExists(name) ? LoadSave_SaveLoadFile(name, &size) : nullptr;
  if (data == nullptr) data = LoadSave_BundleLoadFile(name, &size);
  if (data == nullptr) return 0;
  // A size that is not positive becomes 0, which LoadDecoded refuses, instead of wrapping to a
  // huge unsigned count.
  const uint32_t bytes = size > 0 ? static_cast<uint32_t>(size) : 0;
  int loaded = 0;
  if (Image_BeginsAsJPEG(data, bytes))
    loaded = LoadJPEG(data, bytes, frames, precise, removeBackground, smooth, xOrigin, yOrigin, keepAlpha);
  if (!loaded && Image_BeginsAsGIF(data, bytes))
    loaded = LoadGIF(data, bytes, frames, precise, removeBackground, smooth, xOrigin, yOrigin, keepAlpha);
  // PNG is tried last whatever the leading bytes, so a PNG under another
  // extension still loads.
  if (!loaded) loaded = LoadPNG(data, bytes, frames, precise, removeBackground, smooth, xOrigin, yOrigin, keepAlpha);
  MemoryManager::Free(data);
  return loaded;
}

// This loader and the JPEG and PNG ones below differ only in the decoder they name; LoadDecoded
// does the work for all three.
int CSprite::LoadGIF(const uint8_t* data, uint32_t size, int32_t frames, bool precise, bool removeBackground,
                     bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  return LoadDecoded(kDecodeGIF, data, size, frames, precise, removeBackground, smooth, xOrigin, yOrigin, keepAlpha);
}

int CSprite::LoadJPEG(const uint8_t* data, uint32_t size, int32_t frames, bool precise, bool removeBackground,
                      bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  return LoadDecoded(kDecodeJPEG, data, size, frames, precise, removeBackground, smooth, xOrigin, yOrigin, keepAlpha);
}

int CSprite::LoadPNG(const uint8_t* data, uint32_t size, int32_t frames, bool precise, bool removeBackground,
                     bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  return LoadDecoded(kDecodePNG, data, size, frames, precise, removeBackground, smooth, xOrigin, yOrigin, keepAlpha);
}

// Takes data already in memory, which stays the caller's. Stricter than LoadFromFile: PNG too is
// tried only when the leading bytes match, so unrecognised data returns 0 without reaching a
// decoder.
int CSprite::DecodeData(const uint8_t* data, uint32_t size, int32_t frames, bool precise, bool removeBackground,
                        bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  if (Image_BeginsAsJPEG(data, size) &&
      LoadJPEG(data, size, frames, precise, removeBackground, smooth, xOrigin, yOrigin, keepAlpha))
    return 1;
  if (Image_BeginsAsGIF(data, size) &&
      LoadGIF(data, size, frames, precise, removeBackground, smooth, xOrigin, yOrigin, keepAlpha))
    return 1;
  return Image_BeginsAsPNG(data, size) &&
         LoadPNG(data, size, frames, precise, removeBackground, smooth, xOrigin, yOrigin, keepAlpha);
}

// Decodes first and touches the sprite only afterwards, so data that cannot be decoded returns 0
// and leaves the old frames in place.
int CSprite::LoadDecoded(int decoder, const uint8_t* data, uint32_t size, int32_t frames, bool precise,
                         bool removeBackground, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  if (data == nullptr || size == 0) return 0;
  int32_t w = 0, h = 0;
  uint8_t* pixels = nullptr;
  switch (decoder) {
    case kDecodeGIF: pixels = JPEG_Main_Decode_GIF(data, size, &w, &h); break;
    case kDecodeJPEG: pixels = JPEG_Main_Decode_JPEG(data, size, &w, &h); break;
    default: pixels = JPEG_Main_Decode_PNG(data, size, &w, &h); break;
  }
  if (pixels == nullptr) {
    // The PNG decoder has its own release call, which is made after a failed decode as well.
    if (decoder == kDecodePNG) JPEG_Main_Free_PNG();
    return 0;
  }
  BitmapLoader* loader = BitmapLoader_CreateFromPixels(pixels, w, h);
  // A nonzero status means the loader supplies the frames itself, one bitmap for each; otherwise
  // the picture is one strip, cut into the number of frames asked for.
  if (loader != nullptr && loader->GetStatus() != 0)
    LoadFrames(loader, removeBackground, smooth);
  else
    LoadStrip(loader, removeBackground, smooth, frames, keepAlpha);
  delete loader;
  // These follow the load because both loaders call Clear first, and precede RebuildFromBitmaps
  // because it reads them. Box mode 0 lets the box follow the visible pixels.
  m_preload = 1;
  m_bboxMode = 0;
  m_precise = precise;
  m_xOrigin = xOrigin;
  m_yOrigin = yOrigin;
  RebuildFromBitmaps();
  // The pixels are released only after the loader made from them is gone, and by the route that
  // matches their decoder.
  if (decoder == kDecodePNG)
    JPEG_Main_Free_PNG();
  else
    MemoryManager::Free(pixels);
  return 1;
}

// Cuts one image into equal frames side by side. Without an image the sprite is left cleared, with
// only the two flags set.
void CSprite::LoadStrip(IBitmapLoader* loader, bool removeBackground, bool smooth, int32_t frames, bool keepAlpha) {
  IBitmap* image = loader != nullptr ? loader->CreateBitmap(0) : nullptr;
  Clear();
  m_transparent = removeBackground;
  m_smooth = smooth;
  if (image == nullptr) {
    DebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    return;
  }
  // Zero or a negative count means one frame, which also keeps the division below away from zero.
  const int32_t n = frames < 1 ? 1 : frames;
  // With alpha kept the image's own alpha stands and the background is left
  // alone; otherwise it is made opaque and the background keyed out.
  CBitmap32 whole;
  whole.InitFromBitmapFlags(image, keepAlpha ? false : removeBackground, keepAlpha ? false : smooth, keepAlpha);
  delete image;
  // The division drops the remainder: a strip 100 wide cut into 3 gives frames 33 wide, and the
  // last column belongs to none of them.
  const int32_t width = whole.GetWidth() / n, height = whole.GetHeight();
  MemoryManager::ResizeArray(&m_ppBitmaps, 0, n, __FILE__, __LINE__);
  for (int32_t i = 0; i < n; ++i) {
    m_ppBitmaps[i] = new CBitmap32();
    m_ppBitmaps[i]->InitCrop(whole, i * width, 0, width, height);
  }
  m_bitmapCount = n;
  m_numFrames = n;
  m_width = width;
  m_height = height;
}

// Takes neither a frame count nor keepAlpha: the loader decides how many frames there are. With
// none the sprite stays cleared.
void CSprite::LoadFrames(IBitmapLoader* loader, bool removeBackground, bool smooth) {
  Clear();
  m_transparent = removeBackground;
  m_smooth = smooth;
  const int32_t n = loader != nullptr ? loader->GetFrameCount() : 0;
  if (n < 1) return;
  MemoryManager::ResizeArray(&m_ppBitmaps, 0, n, __FILE__, __LINE__);
  for (int32_t i = 0; i < n; ++i) {
    IBitmap* image = loader->CreateBitmap(i);
    m_ppBitmaps[i] = new CBitmap32();
    m_ppBitmaps[i]->InitFromBitmap(image, removeBackground, smooth);
    delete image;
  }
  m_bitmapCount = n;
  m_numFrames = n;
  // The first frame sets the sprite's size. Later frames are not resized here, and BuildFrameMask
  // allows for smaller ones.
  m_width = m_ppBitmaps[0]->GetWidth();
  m_height = m_ppBitmaps[0]->GetHeight();
}

// Turns a sprite on the game file's texture pages into one with bitmaps, textures and entries of
// its own. Returns 1 at once if nothing is borrowed, and 0 with the entries still in place if the
// pixels cannot be read back.
int CSprite::OwnTexturePageFrames() {
  if (!HasBorrowedEntries()) return 1;
  // Must come before the entries are let go, since they are what leads to the pixels on the pages.
  if (!MakeBitmapsFromTexturePages()) return 0;
  // The reference array is the sprite's own; the entries stay the game file's.
  MemoryManager::Free(m_ppEntries);
  m_ppEntries = nullptr;
  InitTexture();
  InitLocalTPE();
  return 1;
}

// Appends one frame. The image is only read and stays the caller's to delete.
int CSprite::AddFromBitmap(IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha) {
  if (image == nullptr || m_kind != kSpriteKindBitmap) return 0;
  // Earlier frames still on texture pages have no pixels here: they are read
  // back first, so every frame keeps its picture.
  if (!OwnTexturePageFrames()) return 0;
  // The first frame decides the size and later ones are scaled to it: a 64 by 64 image added to a
  // 32 by 32 sprite becomes 32 by 32.
  if (m_numFrames == 0) {
    m_width = image->GetWidth();
    m_height = image->GetHeight();
  }
  CBitmap32* frame = new CBitmap32();
  if (keepAlpha)
    frame->InitFromBitmapKeepAlpha(image, removeBackground, smooth);
  else
    frame->InitFromBitmap(image, removeBackground, smooth);
  frame->Resize(m_width, m_height);
  const int32_t count = m_bitmapCount;
  MemoryManager::ResizeArray(&m_ppBitmaps, count, count + 1, __FILE__, __LINE__);
  m_ppBitmaps[count] = frame;
  m_bitmapCount = count + 1;
  // The frame count follows the bitmaps, so the two agree before the rebuild walks them.
  m_numFrames = m_bitmapCount;
  RebuildFromBitmaps();
  return 1;
}

void CSprite::Assign(const CSprite& other) {
  // Assigning to itself must stop here, since Clear would destroy the source before it is read. A
  // source that is not a bitmap sprite leaves this one unchanged.
  if (&other == this || other.m_kind != kSpriteKindBitmap) return;
  Clear();
  m_width = other.m_width;
  m_height = other.m_height;
  // The box is copied, not recomputed: it may have been set by hand, and borrowed frames have no
  // pixels to measure.
  m_bboxLeft = other.m_bboxLeft;
  m_bboxTop = other.m_bboxTop;
  m_bboxRight = other.m_bboxRight;
  m_bboxBottom = other.m_bboxBottom;
  m_transparent = other.m_transparent;
  m_smooth = other.m_smooth;
  m_preload = other.m_preload;
  m_bboxMode = other.m_bboxMode;
  m_precise = other.m_precise;
  m_xOrigin = other.m_xOrigin;
  m_yOrigin = other.m_yOrigin;
  m_numFrames = other.m_numFrames;
  m_radius = other.m_radius;
  if (other.HasBorrowedEntries() && other.m_numFrames > 0) {
    // Shared, not owned: the game file's entries.
    MemoryManager::ResizeArray(&m_ppEntries, 0, other.m_numFrames, __FILE__, __LINE__);
    for (int32_t i = 0; i < other.m_numFrames; ++i) m_ppEntries[i] = other.m_ppEntries[i];
  }
  if (other.m_bitmapCount > 0) {
    MemoryManager::ResizeArray(&m_ppBitmaps, 0, other.m_bitmapCount, __FILE__, __LINE__);
    for (int32_t i = 0; i < other.m_bitmapCount; ++i) {
      m_ppBitmaps[i] = new CBitmap32();
      // A missing source frame becomes an empty bitmap, which keeps the later frames at their own
      // index.
      if (other.m_ppBitmaps[i] != nullptr) m_ppBitmaps[i]->InitCopy(*other.m_ppBitmaps[i]);
    }
    m_bitmapCount = other.m_bitmapCount;
  }
  InitTexture();
  // Borrowed entries were already taken over above. Otherwise the sprite needs entries of its own,
  // because the source's local ones belong to the source.
  if (other.m_ppEntries == nullptr || other.m_localEntries) InitLocalTPE();
  // Masks are not copied but built again from the copied bitmaps, which is why the size,
  // transparency and precision had to be set before.
  CreateMask();
}

void CSprite::Merge(const CSprite& other) {
  if (m_numFrames == 0) {
    m_width = other.m_width;
    m_height = other.m_height;
  }
  if (m_bitmapCount == 0) {
    Code_RuntimeError("sprite_merge() requires the destination sprite to have been duplicated", false);
    return;
  }
  if (other.m_bitmapCount == 0) {
    Code_RuntimeError("sprite_merge() requires the source sprite to have been duplicated", false);
    return;
  }
  // The count is taken first: a sprite merged with itself appends its own
  // frames once.
  const int32_t count = other.m_bitmapCount, start = m_bitmapCount;
  // Merging 2 frames into 3 gives start 3: the new frames take slots 3 and 4 and the count becomes
  // 5.
  MemoryManager::ResizeArray(&m_ppBitmaps, start, start + count, __FILE__, __LINE__);
  for (int32_t i = 0; i < count; ++i) {
    // The array is looked up again on each pass. In a merge of a sprite with itself the resize
    // above may have moved it, and i stays below the old count, so only original frames are read.
    const CBitmap32* frame = other.m_ppBitmaps[i];
    m_ppBitmaps[start + i] = frame != nullptr ? ResizedCopy(*frame, m_width, m_height) : new CBitmap32();
  }
  m_bitmapCount = start + count;
  m_numFrames = m_bitmapCount;
  RebuildFromBitmaps();
}

// Both sprites need bitmaps of their own, so borrowed entries on either side end in a runtime
// error before any pixel changes.
void CSprite::SetAlphaFromSprite(const CSprite& other) {
  if (other.m_numFrames < 1) return;
  if (HasBorrowedEntries()) {
    Code_RuntimeError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated", false);
    return;
  }
  if (other.HasBorrowedEntries() || other.m_bitmapCount < 1) {
    Code_RuntimeError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated", false);
    return;
  }
  for (int32_t i = 0; i < m_bitmapCount; ++i) {
    // The source frames repeat when there are fewer of them: 5 frames fed from 2 use 0, 1, 0, 1,
    // 0.
    const CBitmap32* source = other.m_ppBitmaps[i % other.m_bitmapCount];
    if (m_ppBitmaps[i] != nullptr && source != nullptr) m_ppBitmaps[i]->AlphaFromBitmap(*source);
  }
  // The bitmaps changed, so the textures and local entries are made again. The box and the masks
  // are not recomputed here.
  InitTexture();
  InitLocalTPE();
}
