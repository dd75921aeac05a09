// CPath: a polyline of control points, each with a position and a speed
// factor, followed by instances, edited by game code and written by the motion
// planners. A path is straight (its computed points are its points) or smooth
// (a curve through the midpoints of its segments, made by midpoint
// subdivision), and open or closed. Every change rebuilds the computed points
// and their cumulative distances, so that the point at a fraction of the
// length is found by interpolation.
//
// Both point arrays are memory-manager blocks owned by the path.
#pragma once

#include <cstddef>
#include <cstdint>

struct PathPoint {
  float x;
  float y;
  float speed;  // percentage factor: 100 = the instance's path speed
};

struct PathComputedPoint {
  float x;
  float y;
  float speed;
  float distance;  // length along the computed points from the first one
};

// The deepest midpoint subdivision; a precision read from a game file is kept
// as read but smoothed with at most this depth (and at least 0).
constexpr int32_t kPathMaxPrecision = 8;

// Path kinds.
constexpr int32_t kPathStraight = 0;
constexpr int32_t kPathSmooth = 1;

// The line strip through which CPath::Draw draws (GR_Primitive_Begin with a
// kind and a texture, GR_Primitive_Vertex, GR_Primitive_End), wired by the
// graphics area. Any operation left empty makes Draw draw nothing.
struct PathPrimitiveOps {
  void (*begin)(int32_t kind, int32_t texture);
  void (*vertex)(float x, float y);
  void (*end)();
};
extern PathPrimitiveOps g_PathPrimitive;
// The most vertices one primitive list keeps.
constexpr int32_t kPathMaxPrimitiveVertices = 1001;

class CPath {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* p);

  CPath() = default;
  ~CPath() { Free(); }
  CPath(const CPath&) = delete;
  CPath& operator=(const CPath&) = delete;

  // --- Queries -------------------------------------------------------------
  // The point at fraction t of the length: (0, 0, 100) without computed points.
  void GetPosition(double t, float* x, float* y, float* speed) const;
  float GetX(double t) const;
  float GetY(double t) const;
  float GetSpeed(double t) const;
  // Point i, or (0, 0, 1) for an index outside the points.
  PathPoint GetPoint(int32_t index) const;
  float GetLength() const { return m_Length; }
  bool IsClosed() const { return m_Closed; }
  // The centre of the points' bounding box; (0, 0) without points.
  void GetCentre(float* x, float* y) const;
  // Draws the computed points as a line strip (length / 4 segments, halves to
  // even): at (x, y) plus the path's own coordinates when absolute, else
  // moved so that the path starts at (x, y).
  void Draw(bool absolute, float x, float y) const;

  // --- Changes (each rebuilds the computed points) ----------------------------
  // 0 or 1; any other value makes the path straight.
  void SetKind(int32_t kind);
  void SetClosed(bool closed);
  // Clamped to 0..kPathMaxPrecision.
  void SetPrecision(int32_t precision);
  // Appends a point; its index, or -1 when the points cannot grow.
  int32_t AddPoint(float x, float y, float speed);
  // For 0 <= index <= count: the point becomes point index; else nothing.
  // The index, or -1 when nothing was inserted.
  int32_t InsertPoint(int32_t index, float x, float y, float speed);
  void ChangePoint(int32_t index, float x, float y, float speed);
  void DeletePoint(int32_t index);
  void ClearPoints();
  // The other path's points after this path's (nothing for null or no points).
  void Append(const CPath* other);
  // count points (not this path's own) after this path's, recomputed once;
  // nothing when they cannot all be held.
  void AddPoints(const PathPoint* points, int32_t count);
  // Kind, closed, precision and points become copies of the other's.
  void Assign(const CPath* other);
  void Shift(float dx, float dy);
  void Reverse();
  void Rescale(float xscale, float yscale);
  void Rotate(float angle);
  void Flip();
  void Mirror();

  // Fills the path from a PATH chunk record that the loader has checked:
  // kind, closed, precision, point count and count x {x, y, speed}
  // (little-endian). Kind and precision are kept as read. Returns 1.
  int LoadFromChunk(const uint8_t* record);

  // Frees both point arrays; counts and capacities become 0.
  void Free();

  // The computed points and the length from the points, kind, closed flag and
  // precision.
  void Recompute();

  // Fields, in the system's order.
  int32_t m_PointCapacity = 0;
  PathPoint* m_pPoints = nullptr;
  int32_t m_ComputedCapacity = 0;
  PathComputedPoint* m_pComputed = nullptr;
  int32_t m_PointCount = 0;
  int32_t m_Kind = kPathStraight;
  bool m_Closed = true;
  int32_t m_Precision = 4;
  int32_t m_ComputedCount = 0;
  float m_Length = 0.0f;

 private:
  void ComputeStraight();
  void ComputeSmooth();
  void ComputeLength();
  void Subdivide(const PathPoint& a, const PathPoint& b, const PathPoint& c, int32_t depth);
  // Adds one computed point, growing the array to the needed count plus 10;
  // false (nothing added) when the array cannot grow.
  bool Emit(float x, float y, float speed);
  // Makes room for at least count points; false when that is not possible.
  bool ReservePoints(int32_t count);
  // The points become exactly count copies of source (count >= 0).
  void SetPoints(const PathPoint* source, int32_t count);
  // The points array freed and, for count > 0, made count points (not yet
  // set) long; the array, or null.
  PathPoint* ResetPoints(int32_t count);
  // Moves every point without recomputing: the transforms about the centre
  // move the points there and back and recompute once.
  void ShiftPoints(float dx, float dy);
};
