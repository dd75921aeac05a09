// CSprite: one sprite resource, a sequence of equally sized frames with an
// origin, a bounding box, optional collision masks and the flags of the
// authoring tool.
//
// A bitmap sprite (kind 0) holds its frames either as texture-page entries
// borrowed from the game file (every sprite of the SPRT chunk), or as CBitmap32
// frames of its own, each with a texture and a local page entry covering the
// whole texture (sprites made or changed at run time). Vector sprites (kind 1)
// and skeleton sprites (kind 2) keep their kind; their frame data belongs to
// the vector and skeleton areas.
//
// Drawing (Sprite_Draw.cpp) culls against the view with the sprite's radius
// and hands one quad to the textured-quad forms. The masks and pixel tests
// (Sprite_Collision.cpp) answer the instance collision code once the room
// boxes of two candidates overlap.
#pragma once

#include <cstdint>

#include "Files/Base/RealToInt.h"
#include "Files/Base/Serial.h"
#include "Files/Graphics/Bitmap32.h"
#include "Files/Sprite/Sprite_Main.h"  // the table, for users of the class

struct TPageEntry;
struct VectorData;
struct VectorGradient;
struct VectorItem;
struct VectorObject;
class CSkeletonAnimation;
class IBitmap;
class IBitmapLoader;
class TBitmap;

// An instance as the pixel tests see it: position, scales, angle in degrees
// (counter-clockwise on screen) and its room-space bounding box (inclusive).
struct SpritePose {
  float x, y;
  float xScale, yScale;
  float angle;
  int32_t left, top, right, bottom;
};

// One collision mask: byteCount bytes (width x height), row-major, 1 solid.
struct SpriteMask {
  int32_t byteCount;
  uint8_t* pBytes;  // memory-manager block owned by the sprite
};

constexpr int32_t kSpriteKindBitmap = 0;
constexpr int32_t kSpriteKindVector = 1;
constexpr int32_t kSpriteKindSkeleton = 2;
constexpr int32_t kSpriteSkeletonFrames = 2147483647;

class CSprite {
 public:
  CSprite();
  virtual ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // --- Resource (Sprite_Class.cpp) ---------------------------------------------------------
  // Frees everything the sprite holds and restores the defaults; the name
  // and index of its slot stay.
  void Clear();
  // Fills the sprite from a SPRT record of `available` bytes. The caller has
  // checked that the record's name is a text of the file. 1 on success, 0
  // when a count, size or offset of the record does not fit the data (the
  // sprite is then left cleared).
  int LoadFromChunk(const uint8_t* record, uint32_t available);
  // One texture per bitmap frame (none for texture-page frames).
  void InitTexture();
  // One local page entry per bitmap frame (none for texture-page frames).
  void InitLocalTPE();
  void FreeTexture();
  // The texture value of a frame (wrapped): the texture id for a sprite
  // without entries or with local ones, else the page entry's handle; -1 for
  // a vector sprite or one without frames.
  int64_t GetTexture(int32_t frame) const;
  // A new 32-bit bitmap of a bitmap frame (index not wrapped), or null.
  TBitmap* FrameToBitmap(int32_t frame) const;
  // A new memory-manager rectangle the caller frees: a page frame's target
  // offset to offset plus source size, a bitmap frame's non-transparent
  // pixels; all zero for an index outside the frames.
  Bitmap32Rect* GetFrameBounds(int32_t frame) const;
  // Reads every page frame back into a bitmap frame at the untrimmed size.
  // 1 when every frame was converted; 0 at the first frame that cannot be
  // read (the frames before it stay converted).
  int MakeBitmapsFromTexturePages();
  // A one-frame sprite of the image, with texture, local entry, box and mask.
  void CreateFromBitmap(IBitmap* image, bool precise, bool removeBackground, bool smooth, bool preload, int32_t xOrigin,
                        int32_t yOrigin, bool keepAlpha);

  // --- Run-time loading and editing (Sprite_Load.cpp) -----------------------------------------
  // A skeleton file (".json", with its ".atlas"), else an image read from the
  // local folder, then the installed folder: JPEG or GIF by their leading
  // bytes, PNG last whatever they are. 1 on success; 0 when the file is in
  // neither place or no decoder gives pixels (the sprite is then unchanged).
  int LoadFromFile(const char* name, int32_t frames, bool precise, bool removeBackground, bool smooth, bool preload,
                   int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // Decodes the data and cuts the image into frames side by side; 0 when the
  // decoder gives no pixels (nothing changes).
  int LoadGIF(const uint8_t* data, uint32_t size, int32_t frames, bool precise, bool removeBackground, bool smooth,
              int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  int LoadJPEG(const uint8_t* data, uint32_t size, int32_t frames, bool precise, bool removeBackground, bool smooth,
               int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  int LoadPNG(const uint8_t* data, uint32_t size, int32_t frames, bool precise, bool removeBackground, bool smooth,
              int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // Downloaded data: JPEG, GIF or PNG, each tried only when the data begins
  // as one; 0 when none gives pixels (nothing changes).
  int DecodeData(const uint8_t* data, uint32_t size, int32_t frames, bool precise, bool removeBackground, bool smooth,
                 int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // Image 0 of the loader cut into frames (at least 1) of width / frames.
  void LoadStrip(IBitmapLoader* loader, bool removeBackground, bool smooth, int32_t frames, bool keepAlpha);
  // One frame per image of the loader.
  void LoadFrames(IBitmapLoader* loader, bool removeBackground, bool smooth);
  // Appends the image as a frame, resized to the sprite's size. Frames still
  // on texture pages are read back first; 0 when they cannot be.
  int AddFromBitmap(IBitmap* image, bool removeBackground, bool smooth, bool keepAlpha);
  // A copy of a bitmap sprite (others are ignored); page entries are shared.
  void Assign(const CSprite& other);
  // Appends the other's frames, resized to this sprite's size; both must hold
  // bitmap frames (else a run-time error, nothing changes).
  void Merge(const CSprite& other);
  // Every frame takes its alpha from the other's frame of the same index
  // (wrapped); both must hold bitmap frames.
  void SetAlphaFromSprite(const CSprite& other);
  // Turns page frames into bitmap frames of its own: reads them back, drops
  // the borrowed entries, makes textures and local entries. 1 on success.
  int OwnTexturePageFrames();

  // The frame index wrapped into 0 .. frame count - 1 (frame count > 0).
  // Inline: an index already in range (the usual case) skips the division.
  int32_t WrapFrame(int32_t frame) const {
    if (static_cast<uint32_t>(frame) < static_cast<uint32_t>(m_numFrames)) return frame;
    int32_t f = frame % m_numFrames;
    if (f < 0) f += m_numFrames;
    return f;
  }
  // True when the frames are page entries of the game file.
  bool HasBorrowedEntries() const { return m_ppEntries != nullptr && m_localEntries == 0; }

  // --- Drawing (Sprite_Draw.cpp) -----------------------------------------------------------
  void Draw(int32_t frame, float x, float y);
  void DrawExt(int32_t frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
  void DrawPos(int32_t frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
               float y4, float alpha);
  void DrawPart(int32_t frame, uint32_t colour, float left, float top, float width, float height, float x, float y,
                float xScale, float yScale, float alpha);
  void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y, float xScale,
                   float yScale, float angle, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4,
                   float alpha);
  void DrawStretched(int32_t frame, uint32_t colour, float x, float y, float width, float height, float alpha);
  void DrawTiled(int32_t frame, bool tileAcross, bool tileDown, float x, float y, float xScale, float yScale,
                 uint32_t colour, float alpha, float areaLeft, float areaTop, float areaRight, float areaBottom);

  // --- Bounding box and masks (Sprite_Collision.cpp) -----------------------------------------
  void ComputeBoundingBox();
  void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void SetBoundingBoxMode(int32_t mode);
  void SetPrecise(bool precise);
  void CreateMask();
  // runLists[i] holds runLengths[i] run bytes for mask i.
  void CreateMaskFromRuns(const uint8_t* const* runLists, const int32_t* runLengths, int32_t count);
  // kind: 0 precise (alpha above tolerance), 1 rectangle, 2 ellipse, 3 diamond.
  void SetCollisionMask(bool separateMasks, int32_t boxMode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t kind, int32_t tolerance);
  void BuildFrameMask(const SpriteMask* other, SpriteMask* target, const CBitmap32* frame, int32_t kind,
                      int32_t tolerance) const;
  void FreeMasks();

  int CollidePoint(int32_t frame, const SpritePose& pose, float px, float py) const;
  int CollideRectangle(int32_t frame, const SpritePose& pose, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) const;
  int CollideEllipse(int32_t frame, const SpritePose& pose, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  int CollideLine(int32_t frame, const SpritePose& pose, float x1, float y1, float x2, float y2) const;
  // Whether the two posed frames meet; the same answer with the sprites
  // swapped.
  int CollideSprite(int32_t frame1, const SpritePose& pose1, const CSprite* sprite2, int32_t frame2,
                    const SpritePose& pose2) const;
  // The mask byte of frame pixel (u, v): 1 when solid, 0 outside the frame.
  int MaskPixel(int32_t maskIndex, int32_t u, int32_t v) const;
  int32_t WrapMask(int32_t frame) const;

  // --- Vector and skeleton data (Vector/) ---------------------------------------------------
  // Reads vector data of `size` bytes (an SPRT record from word 18 when
  // fromGameFile, whose flags then stand; else a vector file): 1 on success,
  // 0 when there is no data or it does not fit (the sprite is unchanged).
  int LoadVector(const uint8_t* data, uint32_t size, int32_t xOrigin, int32_t yOrigin, bool fromGameFile);
  // A vector file from the local folder, else the installed folder; kind 1 on
  // success. 0 when the file is in neither place or is not valid.
  int LoadVectorFile(const char* name, int32_t xOrigin, int32_t yOrigin);
  void FreeVector();
  static void MakeGradientTexture(VectorGradient* gradient);
  static void MakeVectorBitmapTexture(VectorItem* item, int32_t format, int32_t width, int32_t height,
                                      const uint8_t* const blocks[3], const uint32_t lengths[3], const uint8_t* tables,
                                      uint32_t tablesLength);
  // Angles in degrees.
  void DrawVector(int32_t frame, uint32_t colour, float xOrigin, float yOrigin, float x, float y, float xScale,
                  float yScale, float angle, float alpha);
  void DrawVectorTiled(int32_t frame, float x, float y, float xScale, float yScale, float areaLeft, float areaTop,
                       float areaWidth, float areaHeight, uint32_t colour, float alpha);
  // Draws one placed object with the object transform and the gradient
  // texture-coordinate transform (4 x 4, row vectors); the triangles written.
  int32_t DrawVectorObject(const VectorObject& object, const float* transform, const float* gradientTransform,
                           uint32_t drawColour, uint32_t fringeColour, bool withFringes);
  void FreeSkeleton();

  // --- Fields --------------------------------------------------------------------------------
  int32_t m_bboxMode = 0;  // 0 automatic, 1 full image, 2 manual
  int32_t m_bboxLeft = 0;
  int32_t m_bboxTop = 0;
  int32_t m_bboxRight = 0;
  int32_t m_bboxBottom = 0;
  int32_t m_numFrames = 0;
  int32_t m_width = 1;
  int32_t m_height = 1;
  int32_t m_xOrigin = 0;
  int32_t m_yOrigin = 0;
  int32_t m_radius = 0;
  uint8_t m_precise = 1;
  uint8_t m_hasMasks = 0;
  uint8_t m_transparent = 1;
  uint8_t m_smooth = 0;
  uint8_t m_preload = 1;
  uint8_t m_maskPerFrame = 1;
  uint8_t m_localEntries = 0;  // the entries were built from bitmap frames and are owned
  int32_t m_localEntryCount = 0;
  int32_t m_maskCount = 0;
  SpriteMask* m_pMasks = nullptr;       // memory-manager block of m_maskCount masks
  int32_t m_bitmapCount = 0;
  CBitmap32** m_ppBitmaps = nullptr;    // memory-manager block; the bitmaps are owned
  int32_t m_textureCount = 0;
  int32_t* m_pTextureIDs = nullptr;     // memory-manager block; -1 where none
  // One reference per frame (memory-manager block owned by the sprite): page
  // entries of the game file (borrowed) or local ones (owned when
  // m_localEntries is set). Null without entries.
  TPageEntry** m_ppEntries = nullptr;
  const char* m_pName = nullptr;        // the sprite table's copy (borrowed)
  int32_t m_index = 0;
  int32_t m_kind = kSpriteKindBitmap;
  // Changes whenever the sprite table refills the slot's sprite, so that a
  // download started for it can tell it still has the same sprite (not
  // touched by Clear).
  int64_t m_fillSerial = Serial_Next();
  VectorData* m_pVector = nullptr;              // kind 1: owned
  CSkeletonAnimation* m_pSkeleton = nullptr;    // kind 2: owned; null when not valid

 private:
  void FreeLocalEntries();
  void FreeBitmaps();
  // Decoded pixels to frames; the tail shared by the three image loaders.
  int LoadDecoded(int decoder, const uint8_t* data, uint32_t size, int32_t frames, bool precise, bool removeBackground,
                  bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
  // Texture, local entries, box and mask after the frames changed.
  void RebuildFromBitmaps();
  // Frame i's texture id, -1 when none.
  int32_t FrameTextureID(int32_t frame) const;
  // Skips a frame drawn at (x, y) whose circle of radius r (xr wide, yr high)
  // lies wholly outside the visible room rectangle.
  static bool Culled(float x, float y, float xr, float yr);
  void ReportDrawError() const;
  // Draw beyond its common case: every kind of sprite and frame.
  void DrawAny(int32_t frame, float x, float y);
};

// The radius of a frame of size (w, h) with origin (x, y): the largest corner
// distance, each rounded up.
int32_t Sprite_ComputeRadius(int32_t width, int32_t height, int32_t xOrigin, int32_t yOrigin);
// Whether a surface is the render target (sprites are then not culled).
bool Sprite_SurfaceIsTarget();
// The frame number of an image index: rounded down and held in the int range
// (NaN is 0). Inline: every instance's default draw takes one; indices
// between -2^31 and 2^31 need no library call (the conversion truncates
// toward zero, which is the floor from 0 up; below 0, one less below a
// fraction gives it).
int32_t Sprite_FloorFrameFar(float imageIndex);
inline int32_t Sprite_FloorFrame(float imageIndex) {
  if (imageIndex >= 0.0f && imageIndex < 2147483648.0f) return Real_QuantityToInt32(imageIndex);
  if (imageIndex > -2147483648.0f && imageIndex < 0.0f) {
    const int32_t f = Real_QuantityToInt32(imageIndex);
    return static_cast<float>(f) > imageIndex ? f - 1 : f;
  }
  return Sprite_FloorFrameFar(imageIndex);
}
