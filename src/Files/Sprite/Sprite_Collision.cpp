// Bounding boxes, collision masks and the pixel tests. A mask holds one byte
// per frame pixel (1 solid). The tests scan the integer room pixels of the
// overlap of the instance's room box with the other shape's box, x in the
// outer loop, and map each into frame pixels; a sprite without masks answers
// every test against a shape with a hit (its box alone decides), and no test
// reports a hit outside the frame of a sprite that has masks. Against another
// sprite, one without masks is solid over its frame, so that the answer does
// not depend on which of the two asks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/Matrix.h"
#include "Files/Base/RealToInt.h"
#include "Files/Profiler/Profiler.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector/Vector_Data.h"
#include "Memory/MemoryManager.h"

namespace {

// A room pixel mapped into frame coordinates (before rounding).
struct FrameMapping {
  // Sine and cosine are worked out once per test, so the pixel loops pay only for multiplications
  // and divisions.
  float sine, cosine;

  // With rotate false the angle is ignored and the mapping only scales and offsets. CollidePoint
  // passes false for angles too small to matter.
  explicit FrameMapping(float angle, bool rotate = true) {
    const float a = angle * kDegToRad;
    sine = rotate ? std::sin(a) : 0.0f;
    cosine = rotate ? std::cos(a) : 1.0f;
  }
  // Undoes the pose in reverse: takes off the position, turns back, divides by the scale, then
  // adds the origin. At 90 degrees and scale 1, dx 0 and dy -1 give u one past the x origin and v
  // at the y origin. A zero scale yields an infinity or NaN, which FloorToInt turns into -1, so
  // the pixel misses.
  void Map(const CSprite& s, const SpritePose& p, float px, float py, float* u, float* v) const {
    const float dx = px - p.x, dy = py - p.y;
    *u = (dx * cosine - dy * sine) / p.xScale + static_cast<float>(s.m_xOrigin);
    *v = (dx * sine + dy * cosine) / p.yScale + static_cast<float>(s.m_yOrigin);
  }
  // A whole room pixel; a plain pose offsets it by the position alone.
  void MapPixel(const CSprite& s, const SpritePose& p, bool plain, int32_t x, int32_t y, float* u, float* v) const {
    // Needs no sine, cosine or division. With p.x 10.5, an x origin of 4 and room pixel 11, u is
    // floor(0.5) + 4 = 4. The caller works out plain once, before its loops.
    if (plain) {
      *u = std::floor(static_cast<float>(x) - p.x) + static_cast<float>(s.m_xOrigin);
      *v = std::floor(static_cast<float>(y) - p.y) + static_cast<float>(s.m_yOrigin);
    } else {
      Map(s, p, static_cast<float>(x), static_cast<float>(y), u, v);
    }
  }
};

// Unscaled and unturned: whole pixels offset by the position.
bool PlainPose(const SpritePose& p) { return p.xScale == 1.0f && p.yScale == 1.0f && std::fabs(p.angle) < 0.0001f; }

// Float to int for frame coordinates: values beyond the int range are
// outside any frame.
int32_t FloorToInt(float value) {
  // The test is written as a negated range so that NaN, which fails both comparisons, also ends at
  // -1. MaskPixel rejects -1 as outside the frame. As a float, 2147483647 rounds up to 2147483648,
  // and the strict comparison keeps that value out of the conversion.
  const float f = std::floor(value);
  if (!(f > -2147483648.0f && f < 2147483647.0f)) return -1;
  return Real_QuantityToInt32(f);
}
// Same range guard as FloorToInt, but the fraction is left to the conversion instead of being
// floored first. CollideSprite uses this form, while the tests against shapes floor.
int32_t TruncToInt(float value) {
  if (!(value > -2147483648.0f && value < 2147483647.0f)) return -1;
  return Real_QuantityToInt32(value);
}

// Zeroed, so a mask that is never filled has no solid pixel. A count of zero gives null, which is
// why the readers and writers of pBytes check for null or for a byteCount of 0.
uint8_t* NewMaskBytes(int32_t count) {
  return count > 0 ? static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint32_t>(count), __FILE__, __LINE__, MemoryFill::Zero))
                   : nullptr;
}

// Multiplied in 64 bits because 65536 by 65536 would wrap to 0 in 32. A product beyond the int
// range gives 0 bytes: such a sprite gets masks without storage, and MaskPixel answers 0 for them.
int32_t MaskBytes(const CSprite& s) {
  const int64_t n = static_cast<int64_t>(std::max(s.m_width, 0)) * std::max(s.m_height, 0);
  return n > 0x7FFFFFFF ? 0 : static_cast<int32_t>(n);
}

// count (> 0) clear masks of the sprite's frame size.
SpriteMask* NewMasks(const CSprite& s, int32_t count) {
  // All masks of a sprite have the same size, so it is computed once. The caller owns the array
  // and the bytes of its masks; it must store both the pointer and the count and then set
  // m_hasMasks, because FreeMasks does nothing while that flag is 0.
  const int32_t bytes = MaskBytes(s);
  auto* const masks = static_cast<SpriteMask*>(
      MemoryManager::Alloc(static_cast<uint32_t>(sizeof(SpriteMask)) * static_cast<uint32_t>(count), __FILE__, __LINE__, MemoryFill::Zero));
  for (int32_t i = 0; i < count; ++i) {
    masks[i].byteCount = bytes;
    masks[i].pBytes = NewMaskBytes(bytes);
  }
  return masks;
}

}  // namespace

// --- Bounding box ------------------------------------------------------------------------------

void CSprite::ComputeBoundingBox() {
  // The radius depends on size and origin alone, so it is refreshed before any early return, even
  // when the box itself is left as it is.
  m_radius = Sprite_ComputeRadius(m_width, m_height, m_xOrigin, m_yOrigin);
  // Mode 2 is the box given by hand through SetBoundingBox; recomputing would overwrite it.
  if (m_bboxMode == 2 || m_kind == kSpriteKindSkeleton) return;
  // Mode 1 asks for the whole frame, and a sprite that is not transparent fills its frame anyway.
  // Right and bottom are inclusive: a 32 by 32 sprite gets 0 to 31 on both axes.
  if (m_bboxMode == 1 || !m_transparent) {
    m_bboxLeft = m_bboxTop = 0;
    m_bboxRight = m_width - 1;
    m_bboxBottom = m_height - 1;
    return;
  }
  if (m_numFrames < 1) {
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    return;
  }
  // A vector sprite's box is its data's bounds (pixels, truncated).
  if (m_kind == kSpriteKindVector) {
    if (m_pVector == nullptr) return;
    // The bounds are stored as left, right, top, bottom, not in the order of the box fields.
    const float* b = m_pVector->bounds;
    m_bboxLeft = Vector_Truncate(b[0]);
    m_bboxRight = Vector_Truncate(b[1]);
    m_bboxTop = Vector_Truncate(b[2]);
    m_bboxBottom = Vector_Truncate(b[3]);
    return;
  }
  // Frames on texture pages have no pixels here and keep the box they were
  // loaded with.
  if (m_kind != kSpriteKindBitmap || HasBorrowedEntries()) return;
  // Starts inside out, left at the far edge and right at 0, so that the first frame with valid
  // bounds pulls the sides to its own. The result is the union over the frames: bounds 4 to 10 and
  // 2 to 8 give 2 to 10.
  m_bboxLeft = m_width - 1;
  m_bboxTop = m_height - 1;
  m_bboxRight = 0;
  m_bboxBottom = 0;
  for (int32_t i = 0; i < m_bitmapCount; ++i) {
    if (m_ppBitmaps[i] == nullptr) continue;
    // The rectangle is handed over to this loop and freed at the end of the same pass. Null or
    // inverted bounds add nothing to the union.
    Bitmap32Rect* r = m_ppBitmaps[i]->GetAlphaBounds();
    if (r != nullptr && r->left <= r->right && r->top <= r->bottom) {
      m_bboxLeft = std::min(m_bboxLeft, r->left);
      m_bboxTop = std::min(m_bboxTop, r->top);
      m_bboxRight = std::max(m_bboxRight, r->right);
      m_bboxBottom = std::max(m_bboxBottom, r->bottom);
    }
    MemoryManager::Free(r);
  }
}

// Heard only in mode 2, so SetBoundingBoxMode(2) has to come first. In the other modes the box is
// derived and the call changes nothing.
void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (m_bboxMode != 2) return;
  m_bboxLeft = left;
  m_bboxTop = top;
  m_bboxRight = right;
  m_bboxBottom = bottom;
}

// Switching to mode 2 keeps the present box as the starting point, since ComputeBoundingBox then
// updates only the radius. An unknown or unchanged mode is ignored.
void CSprite::SetBoundingBoxMode(int32_t mode) {
  if (mode < 0 || mode > 2 || mode == m_bboxMode) return;
  m_bboxMode = mode;
  ComputeBoundingBox();
}

void CSprite::SetPrecise(bool precise) {
  if (static_cast<uint8_t>(precise) == m_precise) return;
  m_precise = precise;
  // Turning precision off also goes through CreateMask, which frees the old masks and then builds
  // none. Other kinds are left out because CreateMask would drop their masks without making new
  // ones.
  if (m_kind == kSpriteKindBitmap) CreateMask();
}

// --- Masks -----------------------------------------------------------------------------------

void CSprite::FreeMasks() {
  // m_hasMasks decides ownership: while it is 0 the array is not touched, which makes a second
  // call harmless. The bytes are freed first because their pointers live in the array.
  if (m_hasMasks == 0) return;
  for (int32_t i = 0; i < m_maskCount; ++i) MemoryManager::Free(m_pMasks[i].pBytes);
  MemoryManager::Free(m_pMasks);
  m_pMasks = nullptr;
  m_maskCount = 0;
  m_hasMasks = 0;
}

// Frees before it tests anything, so a sprite that no longer qualifies ends without masks and its
// box alone decides. A frame without a bitmap gets a clear mask; in the others a pixel is solid
// when its alpha is above 0.
void CSprite::CreateMask() {
  FreeMasks();
  if (!m_precise || !m_transparent || m_numFrames < 1 || m_kind != kSpriteKindBitmap || HasBorrowedEntries()) return;
  m_pMasks = NewMasks(*this, m_numFrames);
  m_maskCount = m_numFrames;
  m_maskPerFrame = 1;
  for (int32_t i = 0; i < m_numFrames; ++i)
    BuildFrameMask(nullptr, &m_pMasks[i], i < m_bitmapCount ? m_ppBitmaps[i] : nullptr, 0, 0);
  m_hasMasks = 1;
}

// Missing lists return before FreeMasks and leave the present masks alone, whereas a count of 0 or
// a sprite that is not precise loses them. The count may differ from the number of frames;
// WrapMask then folds the frame number into the masks there are.
void CSprite::CreateMaskFromRuns(const uint8_t* const* runLists, const int32_t* runLengths, int32_t count) {
  if (runLists == nullptr || runLengths == nullptr) return;
  FreeMasks();
  if (!m_precise || count <= 0) return;
  m_pMasks = NewMasks(*this, count);
  m_maskCount = count;
  m_maskPerFrame = count == m_numFrames;
  for (int32_t i = 0; i < count; ++i) {
    SpriteMask& mask = m_pMasks[i];
    const int32_t bytes = mask.byteCount;
    const uint8_t* runs = runLists[i];
    // The mask stays clear, so this frame is never hit.
    if (runs == nullptr) continue;
    // Each run byte writes (byte & 0x7F) + 1 bytes of its top bit; a run that
    // would pass the end of the mask is cut there.
    int32_t at = 0;
    for (int32_t r = 0; r < runLengths[i] && at < bytes; ++r) {
      const int32_t n = std::min((runs[r] & 0x7F) + 1, bytes - at);
      // A run byte of 0x83 writes four bytes of 1, and 0x05 writes six bytes of 0. Pixels the runs
      // do not reach stay 0 from the allocation.
      std::memset(mask.pBytes + at, runs[r] >> 7, static_cast<size_t>(n));
      at += n;
    }
  }
  m_hasMasks = 1;
}

// Fills target with one of four shapes, then adds the solid pixels of other if given. Kind 0 takes
// the frame's alpha, 1 the bounding box, 2 an ellipse and 3 a diamond within that box; another
// kind leaves only what other supplies. Rows are m_width bytes apart, so the mask must have been
// made for the present frame size.
void CSprite::BuildFrameMask(const SpriteMask* other, SpriteMask* target, const CBitmap32* frame, int32_t kind,
                             int32_t tolerance) const {
  if (target == nullptr || target->pBytes == nullptr) return;
  uint8_t* out = target->pBytes;
  std::memset(out, 0, static_cast<size_t>(target->byteCount));
  const int32_t w = m_width, h = m_height;
  // Writes below index up to w * h, so a mask smaller than the frame stays clear instead of being
  // overrun.
  if (static_cast<int64_t>(w) * h > target->byteCount) return;
  // The box cut to the image: pixels outside it are never written.
  const int32_t left = std::max(m_bboxLeft, 0), top = std::max(m_bboxTop, 0);
  const int32_t right = std::min(m_bboxRight, w - 1), bottom = std::min(m_bboxBottom, h - 1);
  switch (kind) {
    case 0: {
      if (frame == nullptr || !frame->IsValid()) break;
      // A bitmap smaller than the sprite fills only its own part, and the rest stays clear. The
      // row step is still the sprite's width, not the bitmap's.
      const int32_t fw = std::min(w, frame->GetWidth()), fh = std::min(h, frame->GetHeight());
      for (int32_t y = 0; y < fh; ++y)
        for (int32_t x = 0; x < fw; ++x) out[static_cast<int64_t>(y) * w + x] = static_cast<int32_t>(frame->GetPixel(x, y) >> 24) > tolerance;
      break;
    }
    case 1:
      for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) out[static_cast<int64_t>(y) * w + x] = 1;
      break;
    case 2:
    case 3: {
      // The centre comes from the uncut box, so a box reaching past the image keeps its shape and
      // is merely clipped. The extra half pixel keeps the edge pixels inside: a box from 0 to 8
      // has centre 4 and radius 4.5, and column 0 on the centre row gives 4 / 4.5, about 0.89,
      // which is below 1.
      const int32_t cx = (m_bboxLeft + m_bboxRight) / 2, cy = (m_bboxTop + m_bboxBottom) / 2;
      const float rx = static_cast<float>(cx - m_bboxLeft) + 0.5f, ry = static_cast<float>(cy - m_bboxTop) + 0.5f;
      // An inside-out box gives a radius that is not positive; stopping here also keeps the
      // divisions below away from zero.
      if (!(rx > 0.0f) || !(ry > 0.0f)) break;
      for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
          const float dx = static_cast<float>(x - cx) / rx, dy = static_cast<float>(y - cy) / ry;
          const bool inside = kind == 2 ? dx * dx + dy * dy < 1.0f : std::fabs(dx) + std::fabs(dy) < 1.0f;
          out[static_cast<int64_t>(y) * w + x] = inside;
        }
      }
      break;
    }
    default:
      break;
  }
  // Pixels are only added, never cleared, and the shorter of the two masks sets the limit.
  if (other != nullptr && other->pBytes != nullptr) {
    const int32_t n = std::min(other->byteCount, target->byteCount);
    for (int32_t i = 0; i < n; ++i)
      if (other->pBytes[i] == 1) out[i] = 1;
  }
}

// Replaces masks and box in one step, whatever m_precise says. Old masks go before the check for
// borrowed entries, so a sprite still on texture pages ends without masks and with its box
// unchanged.
void CSprite::SetCollisionMask(bool separateMasks, int32_t boxMode, int32_t left, int32_t top, int32_t right,
                               int32_t bottom, int32_t kind, int32_t tolerance) {
  if (m_kind != kSpriteKindBitmap) return;
  FreeMasks();
  if (HasBorrowedEntries() || m_numFrames < 1) return;
  m_pMasks = NewMasks(*this, m_numFrames);
  m_maskCount = m_numFrames;
  m_maskPerFrame = 1;
  // The box must be settled before the loop below, because BuildFrameMask reads it for kinds 1 to
  // 3. A boxMode outside 0 to 2 keeps the present box.
  if (boxMode == 0 || boxMode == 1) {
    m_bboxLeft = m_bboxTop = 0;
    m_bboxRight = m_width - 1;
    m_bboxBottom = m_height - 1;
  } else if (boxMode == 2) {
    m_bboxLeft = left;
    m_bboxTop = top;
    m_bboxRight = right;
    m_bboxBottom = bottom;
  }
  for (int32_t i = 0; i < m_numFrames; ++i) {
    const CBitmap32* frame = i < m_bitmapCount ? m_ppBitmaps[i] : nullptr;
    const SpriteMask* shared = (!separateMasks && i > 0) ? &m_pMasks[0] : nullptr;
    BuildFrameMask(shared, &m_pMasks[i], frame, kind, tolerance);
  }
  m_hasMasks = 1;
}

// --- Pixel tests --------------------------------------------------------------------------------

int32_t CSprite::WrapMask(int32_t frame) const {
  // Needs m_maskCount above 0, which the callers check first. The remainder takes the sign of the
  // frame, so with 4 masks frame -1 gives -1 and is raised to 3, while frame 5 gives 1.
  int32_t m = frame % m_maskCount;
  if (m < 0) m += m_maskCount;
  return m;
}

int CSprite::MaskPixel(int32_t maskIndex, int32_t u, int32_t v) const {
  // Outside the frame nothing is solid. The tests rely on this when they pass coordinates
  // unchecked, including the -1 that stands for values out of range.
  if (u < 0 || v < 0 || u >= m_width || v >= m_height) return 0;
  const SpriteMask& mask = m_pMasks[maskIndex];
  const int64_t at = static_cast<int64_t>(v) * m_width + u;
  return (mask.pBytes != nullptr && at < mask.byteCount && mask.pBytes[at] == 1) ? 1 : 0;
}

int CSprite::CollidePoint(int32_t frame, const SpritePose& pose, float px, float py) const {
  if (!m_hasMasks || m_maskCount < 1) return 1;
  if (m_numFrames < 1) return 0;
  const FrameMapping map(pose.angle, std::fabs(pose.angle) >= 0.0001f);
  float u, v;
  // The point is mapped with its fraction and floored only in frame coordinates. At scale 4 a
  // frame pixel covers four room pixels, so rounding is left to the end.
  map.Map(*this, pose, px, py, &u, &v);
  return MaskPixel(WrapMask(frame), FloorToInt(u), FloorToInt(v));
}

int CSprite::CollideRectangle(int32_t frame, const SpritePose& pose, int32_t left, int32_t top, int32_t right,
                              int32_t bottom) const {
  if (!m_hasMasks || m_maskCount < 1) return 1;
  if (m_numFrames < 1) return 0;
  const int32_t mask = WrapMask(frame);
  // Both boxes are inclusive, so 10 to 20 and 20 to 30 share column 20. Without an overlap l
  // exceeds r or t exceeds b, the loops do not run and the answer is 0.
  const int32_t l = std::max(pose.left, left), r = std::min(pose.right, right);
  const int32_t t = std::max(pose.top, top), b = std::min(pose.bottom, bottom);
  const bool plain = PlainPose(pose);
  const FrameMapping map(pose.angle);
  for (int32_t x = l; x <= r; ++x) {
    for (int32_t y = t; y <= b; ++y) {
      float u, v;
      map.MapPixel(*this, pose, plain, x, y, &u, &v);
      if (MaskPixel(mask, FloorToInt(u), FloorToInt(v))) return 1;
    }
  }
  return 0;
}

int CSprite::CollideEllipse(int32_t frame, const SpritePose& pose, int32_t x1, int32_t y1, int32_t x2,
                            int32_t y2) const {
  if (!m_hasMasks || m_maskCount < 1) return 1;
  if (m_numFrames < 1) return 0;
  const int32_t mask = WrapMask(frame);
  // Summed and subtracted in 64 bits, as two large coordinates could overflow an int. Corners may
  // come in any order: a negative half axis disappears in the squares, and the scan range sorts
  // them itself.
  const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(x1) + x2) / 2), cy = static_cast<int32_t>((static_cast<int64_t>(y1) + y2) / 2);
  const float ax = static_cast<float>((static_cast<int64_t>(x2) - x1) / 2), ay = static_cast<float>((static_cast<int64_t>(y2) - y1) / 2);
  const int32_t l = std::max(pose.left, std::min(x1, x2)), r = std::min(pose.right, std::max(x1, x2));
  const int32_t t = std::max(pose.top, std::min(y1, y2)), b = std::min(pose.bottom, std::max(y1, y2));
  const bool plain = PlainPose(pose);
  const FrameMapping map(pose.angle);
  for (int32_t x = l; x <= r; ++x) {
    for (int32_t y = t; y <= b; ++y) {
      // On an ellipse with a zero half axis, the centre line divides 0 by 0. The resulting NaN is
      // not above 1, so that line is still tested, while other columns or rows give infinity and
      // are skipped.
      const float ex = static_cast<float>(x - cx) / ax, ey = static_cast<float>(y - cy) / ay;
      if (ex * ex + ey * ey > 1.0f) continue;
      float u, v;
      map.MapPixel(*this, pose, plain, x, y, &u, &v);
      if (MaskPixel(mask, FloorToInt(u), FloorToInt(v))) return 1;
    }
  }
  return 0;
}

int CSprite::CollideLine(int32_t frame, const SpritePose& pose, float x1, float y1, float x2, float y2) const {
  if (!m_hasMasks || m_maskCount < 1) return 1;
  if (m_numFrames < 1) return 0;
  // A line along an axis, or a single point, is a rectangle one pixel thick. Taking it out here
  // also ensures that neither slope below divides by zero.
  if (x1 == x2 || y1 == y2) {
    return CollideRectangle(frame, pose, FloorToInt(std::min(x1, x2)), FloorToInt(std::min(y1, y2)),
                            FloorToInt(std::max(x1, x2)), FloorToInt(std::max(y1, y2)));
  }
  const int32_t mask = WrapMask(frame);
  const FrameMapping map(pose.angle);
  // Steps along the longer axis, so neighbouring samples lie at most one pixel apart on the other
  // and the line has no gaps.
  if (std::fabs(x2 - x1) < std::fabs(y2 - y1)) {
    // Steep: one room row at a time from the upper end down.
    if (y1 > y2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // Only whole rows within both the line and the sprite's box are visited; x needs no clipping
    // because MaskPixel rejects what falls outside the frame. From (0, 0) to (2, 10), row 5
    // samples x = 5 * 2 / 10 = 1.
    const float first = std::max(std::ceil(y1), static_cast<float>(pose.top));
    const float last = std::min(std::floor(y2), static_cast<float>(pose.bottom));
    for (float y = first; y <= last; y += 1.0f) {
      const float x = x1 + (y - y1) * (x2 - x1) / (y2 - y1);
      float u, v;
      map.Map(*this, pose, x, y, &u, &v);
      if (MaskPixel(mask, FloorToInt(u), FloorToInt(v))) return 1;
    }
  } else {
    if (x1 > x2) {
      std::swap(x1, x2);
      std::swap(y1, y2);
    }
    // The same walk by columns: a line from x 2.3 to 6.8 samples columns 3 to 6, cut to the
    // sprite's box.
    const float first = std::max(std::ceil(x1), static_cast<float>(pose.left));
    const float last = std::min(std::floor(x2), static_cast<float>(pose.right));
    for (float x = first; x <= last; x += 1.0f) {
      const float y = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
      float u, v;
      map.Map(*this, pose, x, y, &u, &v);
      if (MaskPixel(mask, FloorToInt(u), FloorToInt(v))) return 1;
    }
  }
  return 0;
}

int CSprite::CollideSprite(int32_t frame1, const SpritePose& pose1, const CSprite* sprite2, int32_t frame2,
                           const SpritePose& pose2) const {
  const ProfiledSection section(6, 3);
  // The pair answers the same whichever sprite asks: a sprite without masks
  // is solid over its whole frame, the other's mask still decides. Only when
  // neither has masks do the boxes alone decide.
  if (sprite2 == nullptr) return 0;
  const bool masks1 = m_hasMasks && m_maskCount > 0;
  const bool masks2 = sprite2->m_hasMasks && sprite2->m_maskCount > 0;
  if (!masks1 && !masks2) return 1;
  if (m_numFrames < 1 || sprite2->m_numFrames < 1) return 0;
  const int32_t mask1 = masks1 ? WrapMask(frame1) : 0;
  const int32_t mask2 = masks2 ? sprite2->WrapMask(frame2) : 0;
  const int32_t l = std::max(pose1.left, pose2.left), r = std::min(pose1.right, pose2.right);
  const int32_t t = std::max(pose1.top, pose2.top), b = std::min(pose1.bottom, pose2.bottom);
  // A zero scale makes these infinite; the mapped values are then infinite or NaN, TruncToInt
  // gives -1 and the pixel is skipped.
  const float rx1 = 1.0f / pose1.xScale, ry1 = 1.0f / pose1.yScale;
  const float rx2 = 1.0f / pose2.xScale, ry2 = 1.0f / pose2.yScale;
  // Unturned poses map by the reciprocal scales alone (the unscaled case is
  // the same sum with factors of 1).
  const bool unturned = pose1.angle == 0.0f && pose2.angle == 0.0f;
  const FrameMapping map1(pose1.angle), map2(pose2.angle);
  const float xo1 = static_cast<float>(m_xOrigin), yo1 = static_cast<float>(m_yOrigin);
  const float xo2 = static_cast<float>(sprite2->m_xOrigin), yo2 = static_cast<float>(sprite2->m_yOrigin);
  for (int32_t x = l; x <= r; ++x) {
    for (int32_t y = t; y <= b; ++y) {
      const float px = static_cast<float>(x), py = static_cast<float>(y);
      float u1, v1, u2, v2;
      // With scale 2, position 100 and origin 8, room pixel 106 maps to 8 + 6 * 0.5 = 11. If
      // either sprite is turned, both go through Map.
      if (unturned) {
        u1 = xo1 + (px - pose1.x) * rx1;
        v1 = yo1 + (py - pose1.y) * ry1;
        u2 = xo2 + (px - pose2.x) * rx2;
        v2 = yo2 + (py - pose2.y) * ry2;
      } else {
        map1.Map(*this, pose1, px, py, &u1, &v1);
        map2.Map(*sprite2, pose2, px, py, &u2, &v2);
      }
      const int32_t iu1 = TruncToInt(u1), iv1 = TruncToInt(v1), iu2 = TruncToInt(u2), iv2 = TruncToInt(v2);
      // The frame limits are checked for both sprites before any mask is read. For a sprite
      // without masks this is its whole test, which is what makes it solid over its frame.
      if (iu1 < 0 || iv1 < 0 || iu1 >= m_width || iv1 >= m_height) continue;
      if (iu2 < 0 || iv2 < 0 || iu2 >= sprite2->m_width || iv2 >= sprite2->m_height) continue;
      if (masks1 && !MaskPixel(mask1, iu1, iv1)) continue;
      if (masks2 && !sprite2->MaskPixel(mask2, iu2, iv2)) continue;
      return 1;
    }
  }
  return 0;
}
