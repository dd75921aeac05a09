// The background resource: its BGND record, images made in memory or decoded
// from files, and the draw forms.
#include "Files/Background/Background_Class.h"

#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/Matrix.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics_API/D3DDevice.h"
#include "Files/Graphics_API/Textures.h"
#include "Files/Base/LoadSave.h"
#include "Files/Bitmap/BitmapLoader.h"
#include "Files/Bitmap/TBitmap.h"
#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

namespace {

// Selects the decode routine in Background_Decode, and with it how the decoded pixels are released
// afterwards.
enum class Decoder { GIF, JPEG, PNG };

// Decodes, makes the image of frame 0 through a bitmap loader and fills the
// background from it.
int Background_Decode(CBackground* b, Decoder decoder, const uint8_t* data, uint32_t size, bool removeBackground,
                      bool smooth, bool preload, bool keepAlpha) {
  // The decoders write the size through these pointers. Both start at 0 and are used only after
  // the pixel pointer has been found non-null.
  int32_t w = 0, h = 0;
  uint8_t* pixels = nullptr;
  switch (decoder) {
    case Decoder::GIF: pixels = JPEG_Main_Decode_GIF(data, size, &w, &h); break;
    case Decoder::JPEG: pixels = JPEG_Main_Decode_JPEG(data, size, &w, &h); break;
    case Decoder::PNG: pixels = JPEG_Main_Decode_PNG(data, size, &w, &h); break;
  }
  // Nothing has been allocated at this point and the background has not been touched, so a failed
  // decode leaves its old image in place.
  if (pixels == nullptr) return 0;
  BitmapLoader* loader = BitmapLoader_CreateFromPixels(pixels, w, h);
  // A missing loader gives a missing image instead of an early return, so the pixel buffer below
  // is still released on that path.
  IBitmap* image = loader != nullptr ? loader->CreateBitmap(0) : nullptr;
  // CreateFromBitmap empties the background before filling it, so this is the point at which the
  // old image is lost.
  if (image != nullptr) b->CreateFromBitmap(image, removeBackground, smooth, preload, keepAlpha);
  // Image, loader and pixels go in the reverse of the order in which they were made, so nothing is
  // released while an object built from it still exists.
  delete image;
  delete loader;
  // PNG pixels are given back through the decoder's own release call, while GIF and JPEG pixels
  // are memory-manager blocks. A new decoder needs its choice made here too.
  if (decoder == Decoder::PNG)
    JPEG_Main_Free_PNG();
  else
    MemoryManager::Free(pixels);
  // Reports that an image was made, not that a texture exists: an oversized image replaced by the
  // red fill, or a texture that could not be created, still gives 1.
  return image != nullptr ? 1 : 0;
}

}  // namespace

CBackground::~CBackground() { Refill(); }

// The common first step of the fill methods. It deletes the owned bitmap and texture but only
// forgets the page entry, which belongs to the game file. m_fillSerial is left alone, because the
// table code decides when a slot counts as refilled.
void CBackground::Refill() {
  delete m_pBitmap;
  m_pBitmap = nullptr;
  FreeTexture();
  m_pEntry = nullptr;
  m_width = m_height = 0;
  m_transparent = m_smooth = m_preload = 0;
}

// Reads words 1 to 4 of the record: three flags, stored as 0 or 1 whatever non-zero value they
// hold, and the page entry's offset. Word 0 is the name, which Background_Load handles.
int CBackground::LoadFromChunk(const uint8_t* record) {
  Refill();
  m_transparent = GameFile_U32(record + 4) != 0;
  m_smooth = GameFile_U32(record + 8) != 0;
  m_preload = GameFile_U32(record + 12) != 0;
  const uint32_t item = GameFile_U32(record + 16);
  // Offset 0 means no image. The size then stays at the 0 by 0 that Refill set.
  m_pEntry = item != 0 ? TPageEntry_FromOffset(item) : nullptr;
  if (m_pEntry != nullptr) {
    // The untrimmed size is the full image, which can be larger than the source rectangle that
    // MakeBitmapFromTexturePage reads from the page.
    m_width = m_pEntry->untrimmedWidth;
    m_height = m_pEntry->untrimmedHeight;
  }
  return 1;
}

// With neither an entry nor a texture the result is -1, the empty value of m_textureId.
int64_t CBackground::GetTexture() const {
  if (m_pEntry != nullptr) return GR_TPageEntry_Handle(m_pEntry);
  return m_textureId;
}

// Resetting the id to -1 makes a second call do nothing, so Refill, InitTexture and LoadFromFile
// can call it in any state.
void CBackground::FreeTexture() {
  if (m_textureId == -1) return;
  GR_Texture_Free(m_textureId);
  m_textureId = -1;
}

// Rebuilds the texture from the bitmap, and must run after any change to the pixels. The old
// texture goes first, so each early return leaves the id at -1. A background drawn from a page
// entry has no bitmap and stops at the check below.
void CBackground::InitTexture() {
  FreeTexture();
  if (m_pBitmap == nullptr || !m_pBitmap->IsValid()) return;
  int32_t bytes = 0;
  const uint32_t* pixels = m_pBitmap->GetData(&bytes);
  const int id = GR_Texture_Create_From_Buffer(m_pBitmap->GetWidth(), m_pBitmap->GetHeight(),
                                               reinterpret_cast<const uint8_t*>(pixels), static_cast<uint32_t>(bytes));
  // The id is stored only once the texture is known to exist. A non-negative id that fails the
  // check is given back here, since no field would remember it.
  if (!GR_Texture_Exists(id)) {
    if (id >= 0) GR_Texture_Free(id);
    return;
  }
  m_textureId = id;
  if (m_preload) GR_Texture_Preload(id);
}

// Refill comes first because it resets the fields set below, and InitTexture last because it reads
// both the bitmap and m_preload. The transparent and smooth flags stay 0.
void CBackground::CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload) {
  Refill();
  m_pBitmap = new CBitmap32();
  m_pBitmap->InitFilled(width, height, colour);
  m_width = width;
  m_height = height;
  m_preload = preload;
  InitTexture();
}

// Follows the same order as CreateColour. Both colours and the kind go to the bitmap unchanged, so
// the kind is not range-checked here.
void CBackground::CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                                 bool preload) {
  Refill();
  m_pBitmap = new CBitmap32();
  m_pBitmap->InitGradient(width, height, colour1, colour2, kind);
  m_width = width;
  m_height = height;
  m_preload = preload;
  InitTexture();
}

// Fills the background from an image the caller keeps and must delete. All fields are set before
// InitTexture, which needs the bitmap and the preload flag.
void CBackground::CreateFromBitmap(IBitmap* image, bool removeBackground, bool smooth, bool preload, bool keepAlpha) {
  Refill();
  m_transparent = removeBackground;
  m_smooth = smooth;
  m_preload = preload;
  m_width = image != nullptr ? image->GetWidth() : 0;
  m_height = image != nullptr ? image->GetHeight() : 0;
  m_pBitmap = new CBitmap32();
  const int32_t max = GR_D3D_Get_Max_Texture_Size();
  // One side over the limit is enough to replace the whole image with a plain fill. With a limit
  // of 4096, an image of 5000 by 300 becomes a fill of 4096 by 300, and the stored size follows
  // the fill.
  if (m_width > max || m_height > max) {
    DebugConsole->Output("Error creating background: image width or height exceeds maximum texture size of %d\n", max);
    if (m_width > max) m_width = max;
    if (m_height > max) m_height = max;
    m_pBitmap->InitFilled(m_width, m_height, 0x0000FF);  // opaque red
  } else if (keepAlpha) {
    m_pBitmap->InitFromBitmapKeepAlpha(image, removeBackground, smooth);
  } else {
    m_pBitmap->InitFromBitmapOpaque(image, removeBackground, smooth);
  }
  InitTexture();
}

int CBackground::LoadGIF(const uint8_t* data, uint32_t size, bool removeBackground, bool smooth, bool preload,
                         bool keepAlpha) {
  return Background_Decode(this, Decoder::GIF, data, size, removeBackground, smooth, preload, keepAlpha);
}
int CBackground::LoadJPEG(const uint8_t* data, uint32_t size, bool removeBackground, bool smooth, bool preload,
                          bool keepAlpha) {
  return Background_Decode(this, Decoder::JPEG, data, size, removeBackground, smooth, preload, keepAlpha);
}
int CBackground::LoadPNG(const uint8_t* data, uint32_t size, bool removeBackground, bool smooth, bool preload,
                         bool keepAlpha) {
  return Background_Decode(this, Decoder::PNG, data, size, removeBackground, smooth, preload, keepAlpha);
}

// Tries a decoder only when the leading bytes match its format, and moves on to the next test if
// that decoder fails. When the result is 0 the background still holds what it had before.
int CBackground::DecodeData(const uint8_t* data, uint32_t size, bool removeBackground, bool smooth, bool preload,
                            bool keepAlpha) {
  if (Image_BeginsAsJPEG(data, size) && LoadJPEG(data, size, removeBackground, smooth, preload, keepAlpha)) return 1;
  if (Image_BeginsAsGIF(data, size) && LoadGIF(data, size, removeBackground, smooth, preload, keepAlpha)) return 1;
  if (Image_BeginsAsPNG(data, size) && LoadPNG(data, size, removeBackground, smooth, preload, keepAlpha)) return 1;
  return 0;
}

int CBackground::DecodeImage(const char* name, const uint8_t* data, uint32_t size, bool removeBackground, bool smooth,
                             bool preload, bool keepAlpha) {
  if (DecodeData(data, size, removeBackground, smooth, preload, keepAlpha)) return 1;
  DebugConsole->Output("Failed to decode background data in %s\n", name != nullptr ? name : "");
  return 0;
}

// Looks in the save area first, so a saved file hides a bundled one of the same name. The result
// is 1 even when nothing was read or decoded, so callers that need to know about a missing file
// check for it beforehand.
int CBackground::LoadFromFile(const char* name, bool removeBackground, bool smooth, bool preload, bool keepAlpha) {
  int size = 0;
  uint8_t* data = LoadSave_SaveFileExists(name) ? LoadSave_SaveLoadFile(name, &size) : nullptr;
  if (data == nullptr) data = LoadSave_BundleLoadFile(name, &size);
  // The texture is dropped before decoding, whatever the outcome. After a failed decode the
  // bitmap, size and page entry are still there, but the texture id is -1.
  FreeTexture();
  if (data != nullptr) {
    // A negative size is passed on as 0, since the cast alone would turn -1 into 4294967295.
    DecodeImage(name, data, size > 0 ? static_cast<uint32_t>(size) : 0, removeBackground, smooth, preload, keepAlpha);
    MemoryManager::Free(data);
  }
  return 1;
}

// Copies the bitmap but shares the page entry, which neither side owns. The texture is made anew
// from the copied bitmap, so two backgrounds never hold the same texture id and free it twice.
void CBackground::Assign(const CBackground& other) {
  // Without this test Refill would delete the very bitmap that is about to be copied.
  if (&other == this) return;
  Refill();
  m_width = other.m_width;
  m_height = other.m_height;
  m_transparent = other.m_transparent;
  m_smooth = other.m_smooth;
  m_preload = other.m_preload;
  m_pEntry = other.m_pEntry;
  if (other.m_pBitmap != nullptr) {
    m_pBitmap = new CBitmap32();
    m_pBitmap->InitCopy(*other.m_pBitmap);
  }
  InitTexture();
}

// Works on pixels in memory only. A background still drawn from a page entry has no bitmap and
// gets the message; Background_Duplicate is the way to obtain one that has.
void CBackground::SetAlphaFromBackground(const CBackground& other) {
  if (m_pBitmap == nullptr || other.m_pBitmap == nullptr) {
    DebugConsole->Output("Both bitmaps need to be duplicated first\n");
    return;
  }
  m_pBitmap->AlphaFromBitmap(*other.m_pBitmap);
  // The existing texture was made from the pixels before the alpha change, so it has to be rebuilt
  // for the change to show.
  InitTexture();
}

// Turns a borrowed page entry into an owned bitmap. The failure returns come before any field is
// changed, so a background whose page cannot be read keeps drawing from its entry.
int CBackground::MakeBitmapFromTexturePage() {
  if (m_pBitmap != nullptr || m_pEntry == nullptr) return 0;
  const TPageEntry* e = m_pEntry;
  CTexture* page = GR_Texture_Get(e->texture);
  if (page == nullptr || e->sourceWidth <= 0 || e->sourceHeight <= 0) return 0;
  uint8_t* rect = GR_D3D_Read_Texture_Rect(page, e->sourceX, e->sourceY, e->sourceWidth, e->sourceHeight);
  if (rect == nullptr) return 0;
  CBitmap32* bitmap = new CBitmap32();
  // The fill gives the bitmap its size and storage; the copy below then overwrites the pixels.
  bitmap->InitFilled(e->sourceWidth, e->sourceHeight, 0);
  int32_t bytes = 0;
  uint32_t* out = bitmap->GetData(&bytes);
  // The length is the bitmap's own byte count, so the block read from the page must hold at least
  // that many bytes in the same pixel layout.
  if (out != nullptr) std::memcpy(out, rect, static_cast<size_t>(bytes));
  MemoryManager::Free(rect);
  m_pBitmap = bitmap;
  // The draw methods prefer the entry, so it must be cleared for the new texture to be used.
  m_pEntry = nullptr;
  InitTexture();
  return 1;
}

// --- Drawing ------------------------------------------------------------------------------------

int CBackground::Draw(float x, float y) const {
  return m_pEntry != nullptr ? GR_Texture_Draw_TPE(m_pEntry, x, y) : GR_Texture_Draw(m_textureId, x, y);
}

// The angle arrives in degrees and is passed on in radians, so 90 becomes about 1.5708. The two
// zeros are the origin, which puts the pivot at the top-left corner.
int CBackground::DrawExt(uint32_t colour, float x, float y, float xScale, float yScale, float angle, float alpha) const {
  const float a = angle * kDegToRad;
  return m_pEntry != nullptr ? GR_Texture_Draw_Ext_TPE(m_pEntry, 0, 0, x, y, xScale, yScale, a, colour, alpha)
                             : GR_Texture_Draw_Ext(m_textureId, 0, 0, x, y, xScale, yScale, a, colour, alpha);
}

int CBackground::DrawStretched(uint32_t colour, float x, float y, float width, float height, float alpha) const {
  // Written as a negated comparison so that a NaN width or height is refused too. The stored size
  // must be positive because it is the divisor below.
  if (!(width > 0.0f) || !(height > 0.0f) || m_width <= 0 || m_height <= 0) return 0;
  // Turns the wanted size into scales: a 320 wide background drawn 640 wide gets an x scale of 2.
  const float xs = width / static_cast<float>(m_width), ys = height / static_cast<float>(m_height);
  return m_pEntry != nullptr ? GR_Texture_Draw_Ext_TPE(m_pEntry, 0, 0, x, y, xs, ys, 0, colour, alpha)
                             : GR_Texture_Draw_Ext(m_textureId, 0, 0, x, y, xs, ys, 0, colour, alpha);
}

// The rectangle is given in image coordinates and is not clipped here. The 0 after the scales is
// the angle, as this form does not rotate.
int CBackground::DrawPart(uint32_t colour, float left, float top, float width, float height, float x, float y,
                          float xScale, float yScale, float alpha) const {
  return m_pEntry != nullptr
             ? GR_Texture_Draw_Part_TPE(m_pEntry, left, top, width, height, x, y, xScale, yScale, 0, colour, alpha)
             : GR_Texture_Draw_Part(m_textureId, left, top, width, height, x, y, xScale, yScale, 0, colour, alpha);
}

// Combines a part, scales, an angle in degrees and four separate colours, which are passed on in
// the order given.
int CBackground::DrawGeneral(uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, float left,
                             float top, float width, float height, float x, float y, float xScale, float yScale,
                             float angle, float alpha) const {
  const float a = angle * kDegToRad;
  return m_pEntry != nullptr ? GR_Texture_Draw_General_TPE(m_pEntry, left, top, width, height, x, y, xScale, yScale, a,
                                                           colour1, colour2, colour3, colour4, alpha)
                             : GR_Texture_Draw_General(m_textureId, left, top, width, height, x, y, xScale, yScale, a,
                                                       colour1, colour2, colour3, colour4, alpha);
}

int CBackground::DrawTiled(bool tileAcross, bool tileDown, uint32_t colour, float x, float y, float xScale,
                           float yScale, float alpha) const {
  if (m_pEntry != nullptr)
    return GR_Texture_Draw_Tiled_TPE(m_pEntry, tileAcross, tileDown, colour, 0, 0, x, y, xScale, yScale, alpha);
  // An image in memory tiles across the current view.
  const GR_IntRect& v = g_View.rect;
  // The area is passed as position and size, so a view from 100 to 740 gives a left of 100 and a
  // width of 640.
  return GR_Texture_Draw_Tiled(m_textureId, tileAcross, tileDown, colour, 0, 0, x, y, xScale, yScale,
                               static_cast<float>(v.left), static_cast<float>(v.top),
                               static_cast<float>(v.right - v.left), static_cast<float>(v.bottom - v.top), alpha);
}
