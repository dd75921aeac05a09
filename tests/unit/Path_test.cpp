/*
 * Checks paths from their geometry up to the table that names them and the packer that reads them
 * from a project. A path keeps the points it was given and derives from them a list of computed
 * points with running distances, which lengths, positions and drawing go by; edits must bring that
 * list up to date at once. The drawing tests swap the primitive hooks for recorders. The table
 * tests pack a small game file in memory and load it through the ordinary chunk dispatch, intact
 * or deliberately damaged, and free the shared tables around each test.
 */
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Console.h"
#include "Files/Path/Path_Main.h"
#include "Files/Startup/Runner_Load.h"
#include "Pack_Game.h"
#include "Pack_Path.h"
#include "Memory/MemoryManager.h"

namespace {

// A reference to the capture buffer itself, so it shows new output at once and clearing it clears
// the capture.
std::string& g_Console = console_capture::ConsoleText();

// A path made point by point, freed with the test.
struct TestPath {
  CPath* path = new CPath();
  TestPath(std::initializer_list<PathPoint> points, int32_t kind = kPathStraight, bool closed = false,
           int32_t precision = 4) {
    // A new CPath starts closed, while TestPath is open unless asked otherwise, so the flag is set
    // in both cases. Kind, flag and precision are in place before the first point arrives.
    path->SetKind(kind);
    path->SetClosed(closed);
    path->SetPrecision(precision);
    for (const PathPoint& p : points) path->AddPoint(p.x, p.y, p.speed);
  }
  ~TestPath() { delete path; }
  CPath* operator->() const { return path; }
};

struct Position {
  float x, y, speed;
};

// Position and speed at t, a fraction of the path's length from 0 to 1. Values outside that range
// are passed on as they are, since some tests check how they are clamped.
Position At(const CPath* path, double t) {
  Position p;
  path->GetPosition(t, &p.x, &p.y, &p.speed);
  return p;
}

// Copies the computed points, so the vector stays usable after the path is edited or freed; a path
// without any gives an empty vector.
std::vector<PathComputedPoint> Computed(const CPath* path) {
  return std::vector<PathComputedPoint>(path->m_pComputed, path->m_pComputed + path->m_ComputedCount);
}

// --- Geometry ------------------------------------------------------------------------

TEST(PathTest, NewPathIsClosedStraightWithPrecisionFour) {
  CPath* path = new CPath();
  EXPECT_TRUE(path->IsClosed());
  EXPECT_EQ(path->m_Kind, kPathStraight);
  EXPECT_EQ(path->m_Precision, 4);
  EXPECT_EQ(path->m_ComputedCount, 0);
  // Started at -1 so that the zeros checked below must have been written by GetCentre.
  float cx = -1, cy = -1;
  path->GetCentre(&cx, &cy);
  EXPECT_EQ(cx, 0.0f);
  EXPECT_EQ(cy, 0.0f);
  // Without computed points a position falls back to the origin with speed 100. Asking GetPoint
  // for a missing point gives speed 1 instead.
  const Position p = At(path, 0.5);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.speed, 100.0f);
  delete path;
}

// A closed path stores its first point again at the end, so the way back counts: 30 + 40 + 50 =
// 120. The third point lies at distance 30 + 40 = 70, which is also the whole length once the path
// is opened.
TEST(PathTest, StraightClosedPathRepeatsItsFirstPointAndCountsTheClosingSegment) {
  TestPath path({{0, 0, 100}, {30, 0, 100}, {30, 40, 100}}, kPathStraight, true);
  ASSERT_EQ(path->m_ComputedCount, 4);
  EXPECT_EQ(path->m_pComputed[3].x, 0.0f);
  EXPECT_EQ(path->m_pComputed[3].y, 0.0f);
  EXPECT_EQ(path->m_pComputed[2].distance, 70.0f);
  EXPECT_EQ(path->GetLength(), 120.0f);
  // Changing the flag rebuilds the computed points straight away; no further call is needed before
  // reading them.
  path->SetClosed(false);
  EXPECT_EQ(path->m_ComputedCount, 3);
  EXPECT_EQ(path->GetLength(), 70.0f);
}

// Speed is interpolated like the coordinates: at 0.25 it is 100 - 50 * 0.25 = 87.5. A t below 0
// gives the start and one above 1 gives the end. The values are exact in floating point, which
// allows EXPECT_EQ.
TEST(PathTest, PositionsInterpolateAlongTheLength) {
  TestPath path({{0, 0, 100}, {100, 0, 50}});
  struct Case {
    double t;
    float x, y, speed;
  } const cases[] = {
      {0.5, 50, 0, 75}, {0.25, 25, 0, 87.5f}, {0.0, 0, 0, 100}, {-1.0, 0, 0, 100}, {1.0, 100, 0, 50}, {7.0, 100, 0, 50},
  };
  for (const Case& c : cases) {
    const Position p = At(path.path, c.t);
    EXPECT_EQ(p.x, c.x) << c.t;
    EXPECT_EQ(p.y, c.y) << c.t;
    EXPECT_EQ(p.speed, c.speed) << c.t;
  }
  EXPECT_EQ(path->GetX(0.5), 50.0f);
  EXPECT_EQ(path->GetSpeed(0.5), 75.0f);

  // Across a bend: a quarter of (0,0)-(100,0)-(100,100) lies on the first
  // segment, three quarters on the second.
  TestPath bend({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}});
  EXPECT_EQ(At(bend.path, 0.25).x, 50.0f);
  // The length is 200, so 0.75 is distance 150, which lies 50 into the second segment.
  EXPECT_EQ(At(bend.path, 0.75).y, 50.0f);
}

TEST(PathTest, RepeatedPointsAndZeroLengthNeverDivideByZero) {
  TestPath same({{5, 6, 70}, {5, 6, 80}, {5, 6, 90}});
  const Position p = At(same.path, 0.5);
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(p.y, 6.0f);
  EXPECT_EQ(p.speed, 70.0f);  // the first point: the length is 0

  // A repeated point inside a path with length: the zero-length segment is
  // passed over.
  TestPath repeat({{0, 0, 100}, {0, 0, 100}, {10, 0, 100}});
  EXPECT_EQ(At(repeat.path, 0.5).x, 5.0f);
  // At t 0 the target lies on the segment of length zero, where dividing by the segment's length
  // would give NaN.
  EXPECT_FALSE(std::isnan(At(repeat.path, 0.0).x));

  TestPath one({{3, 4, 60}});
  // One point alone has no segment, so every t gives that point with its own speed.
  EXPECT_EQ(one->m_ComputedCount, 1);
  EXPECT_EQ(At(one.path, 0.7).x, 3.0f);
  EXPECT_EQ(At(one.path, 0.7).speed, 60.0f);
}

// SetKind accepts 1 and turns the other values tried into 0. The 1000 comes right after a 1, so a
// setter that merely ignored it would leave 1 and fail. SetPrecision clamps to the range 0 to 8
// instead of refusing.
TEST(PathTest, KindAndPrecisionSettersKeepTheirRanges) {
  CPath* path = new CPath();
  const struct {
    int32_t set, kind;
  } kinds[] = {{1, 1}, {0, 0}, {2, 0}, {-1, 0}, {1, 1}, {1000, 0}};
  for (const auto& k : kinds) {
    path->SetKind(k.set);
    EXPECT_EQ(path->m_Kind, k.kind) << k.set;
  }
  const struct {
    int32_t set, precision;
  } precisions[] = {{12, 8}, {-3, 0}, {5, 5}, {8, 8}, {0, 0}, {INT32_MIN, 0}, {INT32_MAX, 8}};
  for (const auto& p : precisions) {
    path->SetPrecision(p.set);
    EXPECT_EQ(path->m_Precision, p.precision) << p.set;
  }
  delete path;
}

TEST(PathTest, OpenSmoothPathPassesNearButNotThroughItsCorner) {
  // The curve of the corner runs between the midpoints of the two segments, (50, 0) and (100, 50),
  // with the corner as its control point. The ends of an open path are added as they are, so the
  // path still starts and stops at its own points.
  TestPath path({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, kPathSmooth, false, 4);
  const std::vector<PathComputedPoint> c = Computed(path.path);
  // Start, the 15 points of a full subdivision of depth 4, end.
  ASSERT_EQ(c.size(), 17u);
  EXPECT_EQ(c.front().x, 0.0f);
  EXPECT_EQ(c.front().y, 0.0f);
  EXPECT_EQ(c.back().x, 100.0f);
  EXPECT_EQ(c.back().y, 100.0f);
  // The curve's middle, (A + 2B + C) / 4 of A (50,0), B (100,0), C (100,50).
  EXPECT_EQ(c[8].x, 87.5f);
  EXPECT_EQ(c[8].y, 12.5f);
  float nearest = 1e9f;
  for (const PathComputedPoint& p : c) {
    const float d = std::hypot(p.x - 100.0f, p.y);
    nearest = std::min(nearest, d);
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.y, 100.0f);
  }
  // The middle of the curve, 12.5 away from the corner on both axes, is about 17.7 from it.
  EXPECT_GT(nearest, 10.0f);
  EXPECT_LT(nearest, 20.0f);
  // Open, 2 points: a straight segment.
  TestPath two({{0, 0, 100}, {100, 0, 100}}, kPathSmooth, false, 4);
  EXPECT_EQ(two->m_ComputedCount, 2);
  EXPECT_EQ(two->GetLength(), 100.0f);
}

// Subdivision stops early once the points are close together, whatever the precision. Three open
// points form one curve, giving 1 midpoint and 2 ends; three closed points form three curves,
// giving 3 midpoints and the first of them again.
TEST(PathTest, SmoothPathsOfClosePointsEmitOneMidpointPerCurve) {
  for (int32_t precision : {1, 4, 8}) {
    TestPath open({{0, 0, 100}, {2, 0, 100}, {2, 2, 100}}, kPathSmooth, false, precision);
    EXPECT_EQ(open->m_ComputedCount, 3) << precision;  // first, one midpoint, last
    TestPath closed({{0, 0, 100}, {3, 0, 100}, {3, 3, 100}}, kPathSmooth, true, precision);
    EXPECT_EQ(closed->m_ComputedCount, 4) << precision;  // one per curve and the first again
  }
}

// Precision 0 leaves the curves without points. A closed path then has nothing to repeat and stays
// empty, so positions fall back to the origin with speed 100, while an open one keeps its two
// ends.
TEST(PathTest, SmoothPathsOfPrecisionZero) {
  TestPath closed({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, kPathSmooth, true, 0);
  EXPECT_EQ(closed->m_ComputedCount, 0);
  const Position p = At(closed.path, 0.5);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.speed, 100.0f);
  TestPath open({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, kPathSmooth, false, 0);
  ASSERT_EQ(open->m_ComputedCount, 2);
  EXPECT_EQ(open->m_pComputed[1].x, 100.0f);
  EXPECT_EQ(open->m_pComputed[1].y, 100.0f);
}

TEST(PathTest, PrecisionOutOfRangeIsSmoothedWithinZeroToEight) {
  // Kept as given (a game file's value), smoothed with the bounded depth.
  const PathPoint far[] = {{-1e30f, -1e30f, 100}, {1e30f, -1e30f, 100}, {1e30f, 1e30f, 100}};
  for (const int32_t precision : {1000, INT32_MAX, -5, INT32_MIN}) {
    CPath* path = new CPath();
    // Written to the fields directly because SetPrecision would clamp the value. The points are
    // added afterwards, and adding them does the smoothing.
    path->m_Kind = kPathSmooth;
    path->m_Precision = precision;
    for (const PathPoint& p : far) path->AddPoint(p.x, p.y, p.speed);
    EXPECT_EQ(path->m_Precision, precision);
    if (precision > 0)
      EXPECT_EQ(path->m_ComputedCount, 3 * 255 + 1) << precision;
    else
      EXPECT_EQ(path->m_ComputedCount, 0) << precision;
    delete path;
  }
}

// One point makes 0 the only valid index, so 1 is the first value past the end.
TEST(PathTest, PointsOutsideTheRangeReadAsOriginWithSpeedOne) {
  TestPath path({{1, 2, 3}});
  for (const int32_t i : {-1, 1, 100}) {
    const PathPoint p = path->GetPoint(i);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.speed, 1.0f);
  }
  EXPECT_EQ(path->GetPoint(0).speed, 3.0f);
}

TEST(PathTest, EditingPointsKeepsTheComputedPointsCurrent) {
  TestPath path({{0, 0, 100}, {10, 0, 100}});
  // AddPoint and InsertPoint return the index of the new point. An index outside the path gives -1
  // and inserts nothing.
  EXPECT_EQ(path->AddPoint(20, 0, 100), 2);
  EXPECT_EQ(path->InsertPoint(0, -10, 0, 100), 0);
  EXPECT_EQ(path->InsertPoint(5, 1, 1, 1), -1);
  EXPECT_EQ(path->InsertPoint(-1, 1, 1, 1), -1);
  ASSERT_EQ(path->m_PointCount, 4);
  // The x values are now -10, 0, 10 and 20, hence 30. Moving the last one to 40 makes it 50, and
  // deleting the first leaves 0, 10, 40 with length 40.
  EXPECT_EQ(path->GetLength(), 30.0f);
  path->ChangePoint(3, 40, 0, 100);
  path->ChangePoint(4, 99, 99, 99);  // out of range: nothing
  EXPECT_EQ(path->GetLength(), 50.0f);
  path->DeletePoint(0);
  path->DeletePoint(-1);
  // Three points are left after the first deletion, so index 3 is just past the end and nothing is
  // removed.
  path->DeletePoint(3);
  EXPECT_EQ(path->m_PointCount, 3);
  EXPECT_EQ(path->GetPoint(0).x, 0.0f);
  EXPECT_EQ(path->GetLength(), 40.0f);

  TestPath other({{100, 0, 100}});
  path->Append(other.path);
  path->Append(nullptr);
  EXPECT_EQ(path->m_PointCount, 4);
  EXPECT_EQ(path->GetLength(), 100.0f);
  // Source and target are the same array here, so the number of points to copy has to be fixed
  // before the path grows. The four points follow themselves once, making 8.
  path->Append(path.path);  // its own points once more
  EXPECT_EQ(path->m_PointCount, 8);
  EXPECT_EQ(path->GetPoint(4).x, 0.0f);
  EXPECT_EQ(path->GetPoint(7).x, 100.0f);

  // Assign replaces the old point, allocates exactly as many slots as there are points and shares
  // nothing: clearing the source below leaves the 8 points here intact.
  other->Assign(path.path);
  EXPECT_EQ(other->m_PointCount, 8);
  EXPECT_EQ(other->m_PointCapacity, 8);
  EXPECT_EQ(other->GetLength(), path->GetLength());
  path->ClearPoints();
  EXPECT_EQ(path->m_PointCount, 0);
  EXPECT_EQ(path->m_ComputedCount, 0);
  EXPECT_EQ(path->GetLength(), 0.0f);
  EXPECT_EQ(other->m_PointCount, 8);
}

// An odd count leaves the middle point in place. The speeds travel with their points, and the
// computed points are rebuilt, so the path now starts at x 4.
TEST(PathTest, ReverseSwapsThePointsAroundTheMiddle) {
  TestPath path({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 5}});
  path->Reverse();
  const float expected[] = {5, 4, 3, 2, 1};
  for (int i = 0; i < 5; i++) EXPECT_EQ(path->GetPoint(i).speed, expected[i]);
  EXPECT_EQ(path->GetX(0.0), 4.0f);
}

TEST(PathTest, TransformsWorkAboutTheCentre) {
  // Centre (10, 5).
  TestPath path({{0, 0, 100}, {20, 10, 100}});
  // Distances from the centre are multiplied: x becomes 10 + (0 - 10) * 2 = -10 and y becomes 5 +
  // (0 - 5) * 3 = -10. The centre itself stays put, so the steps below use it again.
  path->Rescale(2, 3);
  EXPECT_EQ(path->GetPoint(0).x, -10.0f);
  EXPECT_EQ(path->GetPoint(0).y, -10.0f);
  EXPECT_EQ(path->GetPoint(1).x, 30.0f);
  EXPECT_EQ(path->GetPoint(1).y, 20.0f);
  // Flip mirrors y about the centre, 2 * 5 - (-10) = 20, and Mirror does the same to x, 2 * 10 -
  // (-10) = 30.
  path->Flip();
  EXPECT_EQ(path->GetPoint(0).y, 20.0f);
  EXPECT_EQ(path->GetPoint(1).y, -10.0f);
  path->Mirror();
  EXPECT_EQ(path->GetPoint(0).x, 30.0f);
  EXPECT_EQ(path->GetPoint(1).x, -10.0f);
  path->Shift(1, -1);
  EXPECT_EQ(path->GetPoint(0).x, 31.0f);
  EXPECT_EQ(path->GetPoint(0).y, 19.0f);

  // 90 degrees: (dx, dy) becomes (dy, -dx) about the centre (0, 0).
  TestPath turn({{10, 0, 100}, {-10, 0, 100}});
  turn->Rotate(90);
  // Sine and cosine leave small rounding errors, hence NEAR. The length must survive the turn.
  EXPECT_NEAR(turn->GetPoint(0).x, 0.0f, 1e-4f);
  EXPECT_NEAR(turn->GetPoint(0).y, -10.0f, 1e-4f);
  EXPECT_NEAR(turn->GetPoint(1).y, 10.0f, 1e-4f);
  EXPECT_NEAR(turn->GetLength(), 20.0f, 1e-4f);
}

// --- Drawing ---------------------------------------------------------------------------

struct DrawLog {
  // A kind of -1 means that no primitive has been begun since the log was reset.
  int begins = 0, ends = 0, kind = -1;
  std::vector<std::pair<float, float>> vertices;
};
// Global because the hooks below are lambdas without captures and can reach nothing local to a
// test.
DrawLog g_Draw;

// Replaces the primitive hooks with recorders, so Draw runs without a graphics device and its
// vertices can be checked.
class PathDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Draw = DrawLog{};
    g_PathPrimitive = PathPrimitiveOps{
        [](int32_t kind, int32_t) {
          g_Draw.begins++;
          g_Draw.kind = kind;
        },
        [](float x, float y) { g_Draw.vertices.emplace_back(x, y); },
        [] { g_Draw.ends++; },
    };
  }
  // The hooks are global, so they are emptied again and later tests do not write into this log.
  void TearDown() override { g_PathPrimitive = PathPrimitiveOps{nullptr, nullptr, nullptr}; }
};

// A quarter of the length, with halves going to the even number: 10 / 4 = 2.5 gives 2, while 14 /
// 4 = 3.5 gives 4. A length of 2 rounds to 0 segments, and then not even a primitive is begun.
TEST_F(PathDrawTest, SegmentsAreAQuarterOfTheLengthRoundedHalfToEven) {
  const struct {
    float length;
    int segments;
  } cases[] = {{2, 0}, {10, 2}, {14, 4}, {6, 2}, {100, 25}};
  for (const auto& c : cases) {
    g_Draw = DrawLog{};
    TestPath path({{0, 0, 100}, {c.length, 0, 100}});
    path->Draw(true, 0, 0);
    if (c.segments == 0) {
      EXPECT_EQ(g_Draw.begins, 0) << c.length;
      continue;
    }
    EXPECT_EQ(g_Draw.begins, 1);
    EXPECT_EQ(g_Draw.ends, 1);
    EXPECT_EQ(g_Draw.kind, 3);
    // Each segment adds one vertex to the first one, and the last vertex must fall on the end of
    // the path.
    ASSERT_EQ(g_Draw.vertices.size(), size_t(c.segments + 1)) << c.length;
    EXPECT_EQ(g_Draw.vertices.back().first, c.length);
  }
}

// With false the path is moved so that its first point lands on (100, 200); the shift of (90, 180)
// takes the end to (120, 200). With true the two arguments are added to the path's own
// coordinates. A length of 20 gives 5 segments and so 6 vertices.
TEST_F(PathDrawTest, RelativeDrawingStartsAtTheGivenPoint) {
  TestPath path({{10, 20, 100}, {30, 20, 100}});
  path->Draw(false, 100, 200);
  ASSERT_EQ(g_Draw.vertices.size(), 6u);
  EXPECT_EQ(g_Draw.vertices.front(), std::make_pair(100.0f, 200.0f));
  EXPECT_EQ(g_Draw.vertices.back(), std::make_pair(120.0f, 200.0f));
  g_Draw = DrawLog{};
  path->Draw(true, 1, 2);
  EXPECT_EQ(g_Draw.vertices.front(), std::make_pair(11.0f, 22.0f));
}

// The spacing is kept and the rest is cut off, not stretched: 8000 / 4 = 2000 segments are wanted,
// and the 1000 that are drawn end at x 4000.
TEST_F(PathDrawTest, LongPathsDrawOnlyWhatOnePrimitiveKeeps) {
  TestPath path({{0, 0, 100}, {8000, 0, 100}});
  path->Draw(true, 0, 0);
  ASSERT_EQ(g_Draw.vertices.size(), size_t(1001));
  EXPECT_EQ(g_Draw.vertices[1000].first, 4000.0f);  // 1000 of 2000 segments
  g_Draw = DrawLog{};
  // A quarter of this length does not fit a 32-bit integer, so the limit must hold there as well.
  TestPath huge({{0, 0, 100}, {3e38f, 0, 100}});
  huge->Draw(true, 0, 0);
  EXPECT_EQ(g_Draw.vertices.size(), size_t(1001));
}

// --- The table and the PATH chunk ---------------------------------------------------------

class PathTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path table outlives a single test, so it is emptied on both sides of each one.
    Path_Free();
    console_capture::CaptureConsole();
  }
  void TearDown() override {
    Path_Free();
    GameFile_Free();
    console_capture::ReleaseConsole();
  }

  // Packs the paths as a game file of a PATH and a STRG chunk and loads it
  // through the chunk dispatch. edit may damage the image first.
  int Load(const std::vector<PackPath>& paths, void (*edit)(std::vector<uint8_t>&, uint32_t pathBody) = nullptr) {
    PackImage image;
    image.Raw("FORM", 4);
    // Placeholder for the size of the whole file, patched below once both chunks are written. That
    // size leaves out the 8 bytes of the tag and the size itself.
    image.U32(0);
    // Skips the tag and size of the PATH chunk about to be written, so edit is given the position
    // of the chunk's count.
    const uint32_t pathBody = image.Pos() + 8;
    PackChunk_PATHPaths(image, paths);
    PackChunk_STRG(image, PackGame{});
    image.PatchU32(4, image.Pos() - 8);
    // Runs after the sizes are final, so nothing written later repairs the damage.
    if (edit != nullptr) edit(image.bytes, pathBody);
    const uint32_t size = uint32_t(image.bytes.size());
    // The image is handed to GameFile_SetImage in a block from MemoryManager and is not freed
    // here; GameFile_Free in TearDown releases it.
    uint8_t* file = static_cast<uint8_t*>(MemoryManager::Alloc(size, __FILE__, __LINE__, MemoryFill::Uninitialised));
    std::memcpy(file, image.bytes.data(), size);
    GameFile_SetImage(file, size);
    // The header scan has to succeed before the chunks are loaded. Load returns 0 for a failure in
    // either step.
    if (!Header_Scan(g_GameFile.pImage, g_GameFile.imageSize)) return 0;
    return LoadGameData();
  }
};

PackPath MakePath(const std::string& name, int32_t kind, bool closed, int32_t precision,
                  std::vector<PackPathPoint> points) {
  PackPath p;
  p.name = name;
  p.kind = kind;
  p.closed = closed;
  p.precision = precision;
  p.points = std::move(points);
  return p;
}

// An entry that takes up an index without holding a path.
PackPath EmptySlot() {
  PackPath p;
  p.present = false;
  return p;
}

// The empty slot keeps its index, so the path after it is still number 1. Looking up the empty
// slot gives a null path and the name "<undefined>". Names are matched with their case.
TEST_F(PathTableTest, ChunkWithAnEmptySlotLoadsTheRestByName) {
  ASSERT_EQ(Load({EmptySlot(), MakePath("pth_line", 0, false, 4, {{0, 0, 100}, {100, 0, 50}})}), 1) << g_Console;
  EXPECT_EQ(Path_Count(), 2);
  EXPECT_EQ(Path_Exists(0), 0);
  EXPECT_EQ(Path_Get(0), nullptr);
  EXPECT_STREQ(Path_GetName(0), "<undefined>");
  EXPECT_EQ(Path_Find("pth_line"), 1);
  EXPECT_EQ(Path_Find("PTH_LINE"), -1);
  EXPECT_STREQ(Path_GetName(1), "pth_line");
  const CPath* path = Path_Get(1);
  ASSERT_NE(path, nullptr);
  EXPECT_FALSE(path->IsClosed());
  EXPECT_EQ(path->m_PointCapacity, 2);
  EXPECT_EQ(path->GetX(0.5), 50.0f);
  EXPECT_EQ(path->GetSpeed(0.5), 75.0f);
  EXPECT_EQ(Path_Exists(2), 0);
  EXPECT_EQ(Path_Exists(-1), 0);
}

// Loading bypasses the limits of the setters: kind 2 and the precisions 99 and -7 stay readable as
// they were in the file. The limits apply when points are computed, so 99 gives at most 766 points
// and -7 gives none.
TEST_F(PathTableTest, KindAndPrecisionAreKeptAsRead) {
  ASSERT_EQ(Load({MakePath("a", 2, false, 4, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}),
                  MakePath("b", 1, true, 99, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}),
                  MakePath("c", 1, true, -7, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}})}),
            1);
  const CPath* a = Path_Get(0);
  EXPECT_EQ(a->m_Kind, 2);
  EXPECT_EQ(a->m_ComputedCount, 3);  // moves as a straight path
  EXPECT_EQ(a->GetLength(), 200.0f);
  const CPath* b = Path_Get(1);
  EXPECT_EQ(b->m_Precision, 99);
  EXPECT_LE(b->m_ComputedCount, 3 * 255 + 1);
  EXPECT_GT(b->m_ComputedCount, 3);
  EXPECT_EQ(Path_Get(2)->m_Precision, -7);
  EXPECT_EQ(Path_Get(2)->m_ComputedCount, 0);
}

TEST_F(PathTableTest, DamagedCountsAndOffsetsFailTheLoad) {
  using Edit = void (*)(std::vector<uint8_t>&, uint32_t);
  // Each edit breaks one field of the packed chunk, stored low byte first: the count at body, then
  // the offset of the first record at body + 4. The first case raises the count to 0xFFFFFF. The
  // second points the record to 0xFFF0, past this small file, and the third to offset 4, inside
  // the file but before the chunk.
  const struct {
    const char* what;
    Edit edit;
  } cases[] = {
      {"the PATH table runs past its chunk",
       [](std::vector<uint8_t>& b, uint32_t body) { b[body] = 0xFF, b[body + 1] = 0xFF, b[body + 2] = 0xFF; }},
      {"a PATH record lies outside its chunk",
       [](std::vector<uint8_t>& b, uint32_t body) { b[body + 4] = 0xF0, b[body + 5] = 0xFF, b[body + 6] = 0x00; }},
      {"a PATH record lies outside its chunk",
       [](std::vector<uint8_t>& b, uint32_t body) { b[body + 4] = 4, b[body + 5] = 0, b[body + 6] = 0, b[body + 7] = 0; }},
      {"the points of a PATH record run past its chunk",
       [](std::vector<uint8_t>& b, uint32_t body) {
         // Record offsets count from the start of the file, so the value indexes the image
         // directly. Three bytes are enough for an image this small.
         const uint32_t record = b[body + 4] | (b[body + 5] << 8) | (b[body + 6] << 16);
         b[record + 16] = 3;  // 3 points where 2 are written, and the chunk ends there
       }},
      {"the points of a PATH record run past its chunk",
       [](std::vector<uint8_t>& b, uint32_t body) {
         const uint32_t record = b[body + 4] | (b[body + 5] << 8) | (b[body + 6] << 16);
         b[record + 19] = 0x80;  // a negative count
       }},
      {"a PATH name lies outside the file",
       [](std::vector<uint8_t>& b, uint32_t body) {
         const uint32_t record = b[body + 4] | (b[body + 5] << 8) | (b[body + 6] << 16);
         // Raises the top byte of the name offset, which puts the name far past the end of the
         // file.
         b[record + 3] = 0x7F;
       }},
  };
  for (const auto& c : cases) {
    // Two pairs of cases expect the same message, so text left by the previous case could satisfy
    // this one.
    g_Console.clear();
    EXPECT_EQ(Load({MakePath("p", 0, true, 4, {{0, 0, 100}, {1, 1, 100}})}, c.edit), 0) << c.what;
    EXPECT_NE(g_Console.find(std::string("Bad game file: ") + c.what + "\n"), std::string::npos)
        << c.what << "\n"
        << g_Console;
    // The table and image of this case have to go before the next one loads its own.
    Path_Free();
    GameFile_Free();
  }
}

TEST_F(PathTableTest, AddDuplicateAssignAndDelete) {
  ASSERT_EQ(Load({MakePath("p0", 1, false, 3, {{0, 0, 100}, {50, 0, 100}, {50, 50, 100}}), MakePath("p1", 0, true, 4, {}),
                  MakePath("p2", 0, true, 4, {{1, 1, 100}})}),
            1);
  // New paths are put at the end and named after their index, so the fourth entry is "__newpath3".
  EXPECT_EQ(Path_Add(), 3);
  EXPECT_STREQ(Path_GetName(3), "__newpath3");
  EXPECT_TRUE(Path_Get(3)->IsClosed());
  EXPECT_EQ(Path_Get(3)->m_Kind, kPathStraight);
  EXPECT_EQ(Path_Find("__newpath3"), 3);

  // A duplicate gets its own generated name and takes over kind, precision and points. A missing
  // source gives -1.
  EXPECT_EQ(Path_Duplicate(0), 4);
  EXPECT_STREQ(Path_GetName(4), "__newpath4");
  EXPECT_EQ(Path_Get(4)->m_Kind, 1);
  EXPECT_EQ(Path_Get(4)->m_Precision, 3);
  EXPECT_EQ(Path_Get(4)->GetLength(), Path_Get(0)->GetLength());
  EXPECT_EQ(Path_Duplicate(9), -1);

  // Onto itself: reported, nothing changes.
  EXPECT_EQ(Path_Assign(1, 1), 0);
  EXPECT_NE(g_Console.find("ERROR: Can not assign a path to itself!"), std::string::npos) << g_Console;
  EXPECT_EQ(Path_Get(1)->m_PointCount, 0);

  // Deleting empties the slot but does not shorten the table, which is why index 4 can still be
  // assigned to below while 5 is refused. The name goes with the path, and deleting the empty slot
  // again returns 0.
  EXPECT_EQ(Path_Delete(4), 1);
  EXPECT_EQ(Path_Delete(4), 0);
  EXPECT_EQ(Path_Find("__newpath4"), -1);
  EXPECT_EQ(Path_Assign(4, 0), 1);  // a path without a name in the emptied slot
  EXPECT_EQ(Path_Exists(4), 1);
  EXPECT_STREQ(Path_GetName(4), "<undefined>");
  EXPECT_EQ(Path_Find("__newpath4"), -1);
  EXPECT_EQ(Path_Get(4)->m_PointCount, 3);

  EXPECT_EQ(Path_Assign(5, 0), 0);   // outside the table
  EXPECT_EQ(Path_Assign(1, 9), 0);   // no source
  // Assigning over an existing path replaces its points and keeps its name.
  EXPECT_EQ(Path_Assign(1, 2), 1);
  EXPECT_EQ(Path_Get(1)->GetPoint(0).x, 1.0f);
  EXPECT_STREQ(Path_GetName(1), "p1");

  Path_Free();
  EXPECT_EQ(Path_Count(), 0);
  // Freeing the table also starts the numbering over, so the generated name begins at 0 again.
  EXPECT_EQ(Path_Add(), 0);
  EXPECT_STREQ(Path_GetName(0), "__newpath0");
}

// --- The packer's reading of project.json -----------------------------------------------

TEST(PackPathTest, ProjectEntriesBecomePathsOrAreRefusedByName) {
  // The first point has no speed and takes 100. A null entry becomes an empty slot, whereas an
  // empty object is a present path with the defaults, closed and precision 4.
  json_object* ok = json_tokener_parse(
      R"([{"name": "pth_a", "kind": 1, "closed": false, "precision": 6, "points": [[0, 0], [10.5, -2, 40]]}, null, {}])");
  ASSERT_NE(ok, nullptr);
  const std::vector<PackPath> paths = PackPath_Read(ok);
  // Released before the checks, so the paths must hold copies of the names and numbers.
  json_object_put(ok);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].name, "pth_a");
  EXPECT_EQ(paths[0].kind, 1);
  EXPECT_FALSE(paths[0].closed);
  EXPECT_EQ(paths[0].precision, 6);
  ASSERT_EQ(paths[0].points.size(), 2u);
  EXPECT_EQ(paths[0].points[0].speed, 100.0f);
  EXPECT_EQ(paths[0].points[1].x, 10.5f);
  EXPECT_EQ(paths[0].points[1].speed, 40.0f);
  EXPECT_FALSE(paths[1].present);
  EXPECT_TRUE(paths[2].present);
  EXPECT_TRUE(paths[2].closed);
  EXPECT_EQ(paths[2].precision, 4);

  // Every text is valid JSON with a single thing wrong: an unknown key, a point of one number, a
  // string as coordinate, a fractional kind, a number for a flag, a precision of 2^32, which would
  // wrap to 0 in 32 bits, an entry that is no object, and a coordinate beyond the largest float.
  const char* bad[] = {
      R"([{"nme": "x"}])", R"([{"points": [[1]]}])", R"([{"points": [[1, "a"]]}])", R"([{"kind": 1.5}])",
      R"([{"closed": 1}])", R"([{"precision": 4294967296}])", R"([5])", R"([{"points": [[1e39, 0]]}])",
  };
  for (const char* text : bad) {
    json_object* v = json_tokener_parse(text);
    // Makes sure that the refusal below comes from PackPath_Read and not from a text the JSON
    // parser already turned down.
    ASSERT_NE(v, nullptr) << text;
    EXPECT_THROW(PackPath_Read(v), PackError) << text;
    json_object_put(v);
  }
}

}  // namespace
