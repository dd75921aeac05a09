/*
 * Keeps a path as an array of editable points and derives from it a second array of computed
 * points with running distances. Edits change the first array and then call Recompute, which
 * rebuilds the second as straight segments or a subdivided curve and measures its length. Position
 * queries and drawing read only the computed array, so a change without Recompute leaves them on
 * the old shape. The helpers that skip Recompute, such as ShiftPoints, ResetPoints and SetPoints,
 * rely on their caller to finish with it. Both arrays are memory-manager blocks that may move when
 * they grow.
 */
#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/GameFile.h"
#include "Memory/MemoryManager.h"

// Drawing callbacks to be filled in from elsewhere; CPath::Draw does nothing until all three are
// set.
PathPrimitiveOps g_PathPrimitive = {nullptr, nullptr, nullptr};

namespace {

// A memory-manager block stays below 2 GiB, so neither array grows past this.
constexpr int64_t kMaxPoints = 0x7FFFFFFF / int64_t(sizeof(PathPoint));
constexpr int64_t kMaxComputed = 0x7FFFFFFF / int64_t(sizeof(PathComputedPoint));

PathPoint Average(const PathPoint& a, const PathPoint& b) {
  return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

// Left squared to save the root; callers compare it with 16 for a distance of 4.
float SquaredDistance(const PathPoint& a, const PathPoint& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

}  // namespace

void* CPath::operator new(std::size_t size) {
  return MemoryManager::Alloc(static_cast<uint32_t>(size), __FILE__, __LINE__, MemoryFill::Zero);
}

// Releases only the object's own block; the two arrays are released by Free.
void CPath::operator delete(void* p) { MemoryManager::Free(p); }

// --- Queries -------------------------------------------------------------------

void CPath::GetPosition(double t, float* x, float* y, float* speed) const {
  // These values are the answer for a path with no computed points.
  float rx = 0.0f, ry = 0.0f, rs = 100.0f;
  if (m_ComputedCount > 0) {
    const PathComputedPoint* const p = m_pComputed;
    // One point or zero length leaves nothing to interpolate, so the first point stands for every
    // t. Values of t outside 0 to 1 are held to the ends.
    if (m_ComputedCount == 1 || m_Length == 0.0f || t <= 0.0) {
      rx = p[0].x;
      ry = p[0].y;
      rs = p[0].speed;
    } else if (t >= 1.0) {
      const PathComputedPoint& last = p[m_ComputedCount - 1];
      rx = last.x;
      ry = last.y;
      rs = last.speed;
    } else {
      // Finds the segment by distance, so equal steps of t cover equal lengths. With distances 0,
      // 10 and 30, t = 0.5 gives d = 15, segment 1 and a fraction of 5 / 20 = 0.25. Stopping the
      // search at count - 2 keeps p[i + 1] inside the array.
      const double d = double(m_Length) * t;
      int32_t i = 0;
      while (i < m_ComputedCount - 2 && d >= double(p[i + 1].distance)) i++;
      rx = p[i].x;
      ry = p[i].y;
      rs = p[i].speed;
      // Equal distances (a repeated point) give the segment's first point,
      // never a division by zero.
      if (p[i + 1].distance != p[i].distance) {
        const double f = (d - p[i].distance) / (double(p[i + 1].distance) - p[i].distance);
        rx = float(p[i].x + (double(p[i + 1].x) - p[i].x) * f);
        ry = float(p[i].y + (double(p[i + 1].y) - p[i].y) * f);
        rs = float(p[i].speed + (double(p[i + 1].speed) - p[i].speed) * f);
      }
    }
  }
  // Each output is optional, which lets the single-value getters pass null for the rest.
  if (x != nullptr) *x = rx;
  if (y != nullptr) *y = ry;
  if (speed != nullptr) *speed = rs;
}

float CPath::GetX(double t) const {
  float x;
  GetPosition(t, &x, nullptr, nullptr);
  return x;
}

float CPath::GetY(double t) const {
  float y;
  GetPosition(t, nullptr, &y, nullptr);
  return y;
}

float CPath::GetSpeed(double t) const {
  float speed;
  GetPosition(t, nullptr, nullptr, &speed);
  return speed;
}

// Returns an editable point, not a computed one. The speed for a bad index is 1, unlike the 100
// that GetPosition gives for an empty path.
PathPoint CPath::GetPoint(int32_t index) const {
  if (index < 0 || index >= m_PointCount) return {0.0f, 0.0f, 1.0f};
  return m_pPoints[index];
}

void CPath::GetCentre(float* x, float* y) const {
  // The centre is that of the bounding box, not the mean: x values 0, 0 and 10 give 5. With no
  // points the opposite start values cancel out and the result is (0, 0).
  float minX = 1e8f, maxX = -1e8f, minY = 1e8f, maxY = -1e8f;
  for (int32_t i = 0; i < m_PointCount; i++) {
    minX = std::min(minX, m_pPoints[i].x);
    maxX = std::max(maxX, m_pPoints[i].x);
    minY = std::min(minY, m_pPoints[i].y);
    maxY = std::max(maxY, m_pPoints[i].y);
  }
  *x = (minX + maxX) / 2.0f;
  *y = (minY + maxY) / 2.0f;
}

void CPath::Draw(bool absolute, float x, float y) const {
  if (g_PathPrimitive.begin == nullptr || g_PathPrimitive.vertex == nullptr || g_PathPrimitive.end == nullptr) return;
  float x0, y0;
  GetPosition(0.0, &x0, &y0, nullptr);
  // Absolute adds (x, y) to the path's own coordinates; otherwise the path is moved so that it
  // starts at (x, y). A start of (10, 20) drawn at (100, 100) gives the offset (90, 80).
  const float ox = absolute ? x : x - x0;
  const float oy = absolute ? y : y - y0;
  // Rounded halves to even (the default rounding mode).
  const double segments = std::nearbyint(double(m_Length) / 4.0);
  // Written as a negation so that a NaN length is refused as well. A length of 10 gives 2.5,
  // rounded to 2 segments, and so three vertices at t = 0, 0.5 and 1.
  if (!(segments >= 1.0)) return;
  // The primitive keeps only its first vertices; the rest are never computed.
  const int64_t last = int64_t(std::min(segments, double(kPathMaxPrimitiveVertices - 1)));
  g_PathPrimitive.begin(3, -1);
  for (int64_t i = 0; i <= last; i++) {
    float px, py;
    // Divides by the full segment count even when the vertices are capped, so a very long path
    // keeps its spacing and is cut short instead of being drawn coarser.
    GetPosition(double(i) / segments, &px, &py, nullptr);
    g_PathPrimitive.vertex(px + ox, py + oy);
  }
  g_PathPrimitive.end();
}

// --- Changes -------------------------------------------------------------------

void CPath::SetKind(int32_t kind) {
  // Any value other than kPathSmooth becomes straight.
  m_Kind = (kind == kPathSmooth) ? kPathSmooth : kPathStraight;
  Recompute();
}

void CPath::SetClosed(bool closed) {
  m_Closed = closed;
  Recompute();
}

void CPath::SetPrecision(int32_t precision) {
  m_Precision = std::clamp(precision, 0, kPathMaxPrecision);
  Recompute();
}

int32_t CPath::AddPoint(float x, float y, float speed) { return InsertPoint(m_PointCount, x, y, speed); }

// Makes room for count points without changing m_PointCount. Growth adds 5 spare entries, so 8
// points in a block of 7 lead to a capacity of 13. The block may move, so read m_pPoints again
// after the call. False means the size limit was reached and nothing changed.
bool CPath::ReservePoints(int32_t count) {
  if (count <= m_PointCapacity) return true;
  if (count > kMaxPoints) return false;
  const int64_t capacity = std::min<int64_t>(int64_t(count) + 5, kMaxPoints);
  MemoryManager::Resize(&m_pPoints, uint32_t(capacity * int64_t(sizeof(PathPoint))), __FILE__, __LINE__);
  m_PointCapacity = int32_t(capacity);
  return true;
}

// An index equal to the count is allowed and appends, which is how AddPoint works. Returns -1 for
// a bad index or when there is no room.
int32_t CPath::InsertPoint(int32_t index, float x, float y, float speed) {
  if (index < 0 || index > m_PointCount) return -1;
  if (!ReservePoints(m_PointCount + 1)) return -1;
  // Opens a gap by moving the tail up one place. The ranges overlap, hence memmove: inserting at 2
  // among 5 points moves entries 2 to 4 to 3 to 5. Room must be reserved first, as the last entry
  // lands past the old count.
  std::memmove(m_pPoints + index + 1, m_pPoints + index, size_t(m_PointCount - index) * sizeof(PathPoint));
  m_pPoints[index] = {x, y, speed};
  m_PointCount++;
  Recompute();
  return index;
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed) {
  if (index < 0 || index >= m_PointCount) return;
  m_pPoints[index] = {x, y, speed};
  Recompute();
}

void CPath::DeletePoint(int32_t index) {
  if (index < 0 || index >= m_PointCount) return;
  std::memmove(m_pPoints + index, m_pPoints + index + 1, size_t(m_PointCount - index - 1) * sizeof(PathPoint));
  m_PointCount--;
  Recompute();
}

// Kind, closed flag and precision survive. Recompute is still needed after Free, because Free does
// not reset m_Length.
void CPath::ClearPoints() {
  Free();
  Recompute();
}

void CPath::Append(const CPath* other) {
  if (other == nullptr || other->m_PointCount == 0) return;
  const int32_t added = other->m_PointCount;
  // Summed in 64 bits so that two large counts cannot overflow before the limit is checked.
  const int64_t count = int64_t(m_PointCount) + added;
  if (count > kMaxPoints) return;
  if (count > m_PointCapacity) {
    MemoryManager::Resize(&m_pPoints, uint32_t(count * int64_t(sizeof(PathPoint))), __FILE__, __LINE__);
    m_PointCapacity = int32_t(count);
  }
  // Read the source after the move: appending a path to itself copies its
  // own first points.
  std::memmove(m_pPoints + m_PointCount, other->m_pPoints, size_t(added) * sizeof(PathPoint));
  m_PointCount = int32_t(count);
  Recompute();
}

// Adds the whole batch with a single Recompute, where repeated AddPoint calls would rebuild the
// path for each point. The source must not lie in this path's own array, since reserving may move
// that block before the copy.
void CPath::AddPoints(const PathPoint* points, int32_t count) {
  if (points == nullptr || count <= 0) return;
  const int64_t total = int64_t(m_PointCount) + count;
  if (total > kMaxPoints || !ReservePoints(int32_t(total))) return;
  std::memcpy(m_pPoints + m_PointCount, points, size_t(count) * sizeof(PathPoint));
  m_PointCount = int32_t(total);
  // A straight path computes one point per point (one more when closed):
  // room for them all at once rather than ten at a time.
  const int64_t computed = total + 1;
  // Only makes room; a smooth path is left out because its number of computed points depends on
  // the subdivision.
  if (m_Kind != kPathSmooth && computed > m_ComputedCapacity && computed <= kMaxComputed) {
    MemoryManager::Resize(&m_pComputed, uint32_t(computed * int64_t(sizeof(PathComputedPoint))), __FILE__, __LINE__);
    m_ComputedCapacity = int32_t(computed);
  }
  Recompute();
}

// Drops the old points and returns an uninitialised array with m_PointCount already set. The
// caller has to fill every entry and then call Recompute; until then the computed points still
// describe the old path. A count of zero or less leaves the path empty and returns null.
PathPoint* CPath::ResetPoints(int32_t count) {
  MemoryManager::Free(m_pPoints);
  m_pPoints = nullptr;
  m_PointCapacity = 0;
  m_PointCount = 0;
  if (count <= 0) return nullptr;
  m_pPoints = static_cast<PathPoint*>(
      MemoryManager::Alloc(uint32_t(int64_t(count) * int64_t(sizeof(PathPoint))), __FILE__, __LINE__, MemoryFill::Uninitialised));
  m_PointCapacity = count;
  m_PointCount = count;
  return m_pPoints;
}

// Does not recompute. The source must not be this path's own array, which is freed before the
// copy.
void CPath::SetPoints(const PathPoint* source, int32_t count) {
  PathPoint* const points = ResetPoints(count);
  if (points != nullptr) std::memcpy(points, source, size_t(count) * sizeof(PathPoint));
}

void CPath::Assign(const CPath* other) {
  // Assigning a path to itself has to stop here, as SetPoints would free the array it is about to
  // read.
  if (other == nullptr || other == this) return;
  m_Kind = other->m_Kind;
  m_Closed = other->m_Closed;
  m_Precision = other->m_Precision;
  SetPoints(other->m_pPoints, other->m_PointCount);
  Recompute();
}

// Leaves the computed points alone, so the transforms below can use it as a first step and
// recompute just once, through the final Shift.
void CPath::ShiftPoints(float dx, float dy) {
  for (int32_t i = 0; i < m_PointCount; i++) {
    m_pPoints[i].x += dx;
    m_pPoints[i].y += dy;
  }
}

void CPath::Shift(float dx, float dy) {
  ShiftPoints(dx, dy);
  Recompute();
}

void CPath::Reverse() {
  if (m_PointCount < 2) return;
  std::reverse(m_pPoints, m_pPoints + m_PointCount);
  Recompute();
}

void CPath::Rescale(float xscale, float yscale) {
  float cx, cy;
  // Scales about the centre by moving it to the origin and back. For x values 0 and 10 with a
  // scale of 2, the centre 5 gives -5 and 5, then -10 and 10, and finally -5 and 15.
  GetCentre(&cx, &cy);
  ShiftPoints(-cx, -cy);
  for (int32_t i = 0; i < m_PointCount; i++) {
    m_pPoints[i].x *= xscale;
    m_pPoints[i].y *= yscale;
  }
  Shift(cx, cy);
}

void CPath::Rotate(float angle) {
  float cx, cy;
  GetCentre(&cx, &cy);
  ShiftPoints(-cx, -cy);
  // The angle is in degrees. Turning by 90 takes the offset (1, 0) to (0, -1), which is
  // counter-clockwise where y grows downwards.
  const double a = double(angle) * 3.1415927 / 180.0;
  const double c = std::cos(a);
  const double s = std::sin(a);
  for (int32_t i = 0; i < m_PointCount; i++) {
    // Both coordinates are copied first, because the new y needs the old x.
    const double dx = m_pPoints[i].x;
    const double dy = m_pPoints[i].y;
    m_pPoints[i].x = float(c * dx + s * dy);
    m_pPoints[i].y = float(c * dy - s * dx);
  }
  Shift(cx, cy);
}

// Turns the path upside down about its centre; Mirror does the same from left to right. The order
// of the points stays, only their positions change.
void CPath::Flip() {
  float cx, cy;
  GetCentre(&cx, &cy);
  ShiftPoints(-cx, -cy);
  for (int32_t i = 0; i < m_PointCount; i++) m_pPoints[i].y = -m_pPoints[i].y;
  Shift(cx, cy);
}

void CPath::Mirror() {
  float cx, cy;
  GetCentre(&cx, &cy);
  ShiftPoints(-cx, -cy);
  for (int32_t i = 0; i < m_PointCount; i++) m_pPoints[i].x = -m_pPoints[i].x;
  Shift(cx, cy);
}

int CPath::LoadFromChunk(const uint8_t* record) {
  m_Kind = GameFile_I32(record + 4);
  m_Closed = GameFile_I32(record + 8) != 0;
  // Stored as read, without the clamp of SetPrecision; ComputeSmooth limits it when it is used.
  m_Precision = GameFile_I32(record + 12);
  const int32_t count = GameFile_I32(record + 16);
  PathPoint* const points = ResetPoints(count);
  const uint8_t* p = record + 20;
  // The loop runs to m_PointCount, not count: ResetPoints sets it to 0 when it returns null, so
  // nothing is written then. Each point takes 12 bytes, x, y and speed as floats.
  for (int32_t i = 0; i < m_PointCount; i++, p += 12) points[i] = {GameFile_F32(p), GameFile_F32(p + 4), GameFile_F32(p + 8)};
  Recompute();
  return 1;
}

void CPath::Free() {
  MemoryManager::Free(m_pPoints);
  MemoryManager::Free(m_pComputed);
  m_pPoints = nullptr;
  m_pComputed = nullptr;
  m_PointCapacity = 0;
  m_ComputedCapacity = 0;
  m_PointCount = 0;
  m_ComputedCount = 0;
}

// --- Geometry ------------------------------------------------------------------

void CPath::Recompute() {
  // The length always comes last, as it measures whatever points were just emitted. Any kind other
  // than smooth is treated as straight.
  if (m_Kind == kPathSmooth)
    ComputeSmooth();
  else
    ComputeStraight();
  ComputeLength();
}

// Appends one computed point, growing the block by ten spare entries when full. The distance is a
// placeholder until ComputeLength fills it in. At the size limit the point is dropped and false is
// returned.
bool CPath::Emit(float x, float y, float speed) {
  if (m_ComputedCount >= m_ComputedCapacity) {
    const int64_t capacity = int64_t(m_ComputedCount) + 1 + 10;
    if (capacity > kMaxComputed) return false;
    MemoryManager::Resize(&m_pComputed, uint32_t(capacity * int64_t(sizeof(PathComputedPoint))), __FILE__, __LINE__);
    m_ComputedCapacity = int32_t(capacity);
  }
  m_pComputed[m_ComputedCount++] = {x, y, speed, 0.0f};
  return true;
}

void CPath::ComputeStraight() {
  m_ComputedCount = 0;
  if (m_PointCount == 0) return;
  for (int32_t i = 0; i < m_PointCount; i++) Emit(m_pPoints[i].x, m_pPoints[i].y, m_pPoints[i].speed);
  // Repeating the first point gives the closing side its own segment, so it counts towards the
  // length.
  if (m_Closed) Emit(m_pPoints[0].x, m_pPoints[0].y, m_pPoints[0].speed);
}

void CPath::ComputeSmooth() {
  m_ComputedCount = 0;
  const int32_t n = m_PointCount;
  if (n == 0) return;
  // The depth is bounded whatever precision the game file gave: a negative
  // one would never reach the end of the subdivision, a large one would
  // double the points at every level.
  const int32_t depth = std::clamp(m_Precision, 0, kPathMaxPrecision);
  if (!m_Closed) Emit(m_pPoints[0].x, m_pPoints[0].y, m_pPoints[0].speed);
  // Each piece is a quadratic curve between the midpoints of two neighbouring sides, with their
  // shared point as control. Four points give two pieces when open, around points 1 and 2, and
  // four when closed, where the modulo wraps round. An open path with fewer than three points has
  // no piece, only its ends.
  const int32_t last = m_Closed ? n - 1 : n - 3;
  for (int32_t i = 0; i <= last; i++) {
    const PathPoint& p0 = m_pPoints[i % n];
    const PathPoint& p1 = m_pPoints[(i + 1) % n];
    const PathPoint& p2 = m_pPoints[(i + 2) % n];
    Subdivide(Average(p0, p1), p1, Average(p1, p2), depth);
  }
  if (m_Closed) {
    if (m_ComputedCount > 0) {
      // The midpoints where the pieces meet are not emitted, so the loop is closed with the first
      // computed point rather than an editable one.
      const PathComputedPoint first = m_pComputed[0];
      Emit(first.x, first.y, first.speed);
    }
  } else {
    const PathPoint& end = m_pPoints[n - 1];
    Emit(end.x, end.y, end.speed);
  }
}

void CPath::Subdivide(const PathPoint& a, const PathPoint& b, const PathPoint& c, int32_t depth) {
  PathPoint from = a;
  PathPoint control = b;
  // The second half continues in the loop; only the first half recurses, so
  // the recursion is at most kPathMaxPrecision deep.
  while (depth > 0) {
    // The curve's halfway point, (a + 2b + c) / 4: from (0, 0), control (8, 0), to (8, 8) it is
    // (6, 2). Speed is blended with the same weights.
    const PathPoint m = {(from.x + 2.0f * control.x + c.x) / 4.0f, (from.y + 2.0f * control.y + c.y) / 4.0f,
                         (from.speed + 2.0f * control.speed + c.speed) / 4.0f};
    // A half is split further only while its control is more than 4 units from its end. First
    // half, middle, then second half is the order that keeps the points in sequence along the
    // path.
    if (SquaredDistance(from, control) > 16.0f) Subdivide(from, Average(from, control), m, depth - 1);
    Emit(m.x, m.y, m.speed);
    if (!(SquaredDistance(control, c) > 16.0f)) return;
    const PathPoint next = Average(control, c);
    from = m;
    control = next;
    depth--;
  }
}

// Stores at each point the distance travelled so far, which GetPosition searches. Points (0, 0),
// (3, 4) and (3, 10) get 0, 5 and 11, and the last value becomes the length. An empty path has
// length 0.
void CPath::ComputeLength() {
  m_Length = 0.0f;
  if (m_ComputedCount == 0) return;
  m_pComputed[0].distance = 0.0f;
  for (int32_t i = 1; i < m_ComputedCount; i++) {
    const float dx = m_pComputed[i].x - m_pComputed[i - 1].x;
    const float dy = m_pComputed[i].y - m_pComputed[i - 1].y;
    m_pComputed[i].distance = m_pComputed[i - 1].distance + std::sqrt(dx * dx + dy * dy);
  }
  m_Length = m_pComputed[m_ComputedCount - 1].distance;
}
