// Instance motion, bounding boxes and collision tests, and the builtin
// variables of an instance's motion and geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Collision.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Motion/Motion_Planning.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Motion.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Command/Commands.h"
#include "Files/Step/Run_Main.h"
#include "Files/Step/Run_Async.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Instance.h"
#include "Files/Variable/Variable_Motion.h"
#include "Values_fixture.h"

namespace {

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override { Sprite_Init(); }
  void TearDown() override {
    Path_Free();
    Sprite_Free();
  }

  // A sprite of w x h pixels with its box covering the frame, origin (xo, yo).
  static int32_t AddSprite(int32_t w, int32_t h, int32_t xo, int32_t yo, bool precise = false) {
    const int32_t index = Sprite_CreateFromSurface();
    CSprite* const s = Sprite_Data(index);
    s->m_numFrames = 1;
    s->m_width = w;
    s->m_height = h;
    s->m_xOrigin = xo;
    s->m_yOrigin = yo;
    s->m_bboxLeft = 0;
    s->m_bboxTop = 0;
    s->m_bboxRight = w - 1;
    s->m_bboxBottom = h - 1;
    s->m_precise = precise ? 1 : 0;
    return index;
  }

  // An instance with no object lists (object index 0 need not exist).
  struct Inst {
    CInstance inst{100001, -1, 0.0f, 0.0f};
    CInstance* operator->() { return &inst; }
    CInstance* get() { return &inst; }
  };
};

using values_fixture::Real;

double Read(int (*getter)(CInstance*, int32_t, RValue*), CInstance* inst, int32_t index = 0) {
  RValue out{};
  EXPECT_EQ(getter(inst, index, &out), 1);
  return out.val;
}

// --- Motion coupling ---------------------------------------------------------------------------

TEST_F(MotionTest, SpeedAndDirectionCoupleWithSnappedComponents) {
  Inst a;
  a->m_direction = 90.0f;
  Instance_SetSpeed(a.get(), 4.0f);
  EXPECT_EQ(a->m_hspeed, 0.0f);  // the cosine residue is snapped away
  EXPECT_EQ(a->m_vspeed, -4.0f);

  struct Case {
    float h, v, direction, speed;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{0, 3, 270, 3}, Case{0, -2, 90, 2}, Case{3, 0, 0, 3},
                        Case{-3, 0, 180, 3}, Case{3, 3, 315, float(std::sqrt(18.0))}, Case{-1, -1, 135, float(std::sqrt(2.0))}}) {
    Inst b;
    b->m_vspeed = c.v;
    b->m_hspeed = c.h;
    Instance_ComputeSpeedDirection(b.get());
    EXPECT_FLOAT_EQ(b->m_direction, c.direction) << c.h << "," << c.v;
    EXPECT_FLOAT_EQ(b->m_speed, c.speed) << c.h << "," << c.v;
  }
}

TEST_F(MotionTest, DirectionWrapsIntoTheCircle) {
  for (const auto& [in, out] : std::initializer_list<std::pair<float, float>>{
           {-30, 330}, {725, 5}, {450, 90}, {-90, 270}, {360, 0}, {-720, 0}}) {
    Inst a;
    a->m_speed = 1.0f;
    Instance_SetDirection(a.get(), in);
    EXPECT_FLOAT_EQ(a->m_direction, out) << in;
  }
  // A huge angle does not hang the wrap.
  Inst a;
  Instance_SetDirection(a.get(), 1e30f);
  EXPECT_GE(a->m_direction, 0.0f);
  EXPECT_LT(a->m_direction, 360.0f);
}

TEST_F(MotionTest, FrictionStopsWithoutReversingAndGravityAddsMotion) {
  for (const float s : {0.5f, -0.5f}) {
    Inst a;
    a->m_speed = s;
    a->m_friction = 1.0f;
    Instance_ApplyFrictionGravity(a.get());
    EXPECT_EQ(a->m_speed, 0.0f) << s;
  }
  Inst still;
  still->m_friction = 1.0f;
  Instance_ApplyFrictionGravity(still.get());
  EXPECT_EQ(still->m_speed, 0.0f);

  Inst slowed;
  slowed->m_direction = 0.0f;
  Instance_SetSpeed(slowed.get(), 3.0f);
  slowed->m_friction = 1.0f;
  Instance_ApplyFrictionGravity(slowed.get());
  EXPECT_EQ(slowed->m_speed, 2.0f);
  EXPECT_EQ(slowed->m_hspeed, 2.0f);

  Inst falling;
  falling->m_gravity = 0.5f;  // gravity direction 270: down the screen
  Instance_ApplyFrictionGravity(falling.get());
  Instance_ApplyFrictionGravity(falling.get());
  EXPECT_EQ(falling->m_vspeed, 1.0f);
  EXPECT_NEAR(falling->m_hspeed, 0.0f, 1e-7);  // added as it is; only speed and direction snap
  EXPECT_EQ(falling->m_direction, 270.0f);
  EXPECT_EQ(falling->m_speed, 1.0f);
}

// --- Paths -------------------------------------------------------------------------------------

class PathMotionTest : public MotionTest {
 protected:
  // A straight open path (0,0)-(100,0).
  int32_t Line() {
    const int32_t index = Path_Add();
    CPath* const path = Path_Get(index);
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(100, 0, 100);
    return index;
  }
};

TEST_F(PathMotionTest, FollowsThePathAndStopsAtItsEnd) {
  const int32_t line = Line();
  Inst a;
  a->SetPosition(30, 40);
  Instance_StartPath(a.get(), line, false, kPathActionStop, 25.0f, 1.0f, 0.0f);
  EXPECT_EQ(a->m_x, 0.0f);  // placed on the path's start
  EXPECT_EQ(a->m_y, 0.0f);
  EXPECT_EQ(Instance_AdvancePath(a.get()), 0);
  EXPECT_EQ(Instance_AdvancePath(a.get()), 0);
  EXPECT_FLOAT_EQ(a->m_pathPosition, 0.5f);
  EXPECT_FLOAT_EQ(a->m_x, 50.0f);
  EXPECT_EQ(a->m_y, 0.0f);
  // Moved by the path: speed 0, direction along the travel.
  EXPECT_EQ(a->m_speed, 0.0f);
  EXPECT_EQ(a->m_hspeed, 0.0f);
  EXPECT_EQ(a->m_direction, 0.0f);
  EXPECT_EQ(Instance_AdvancePath(a.get()), 0);
  EXPECT_EQ(Instance_AdvancePath(a.get()), 1);  // the end, reported once
  EXPECT_EQ(a->m_pathIndex, -1);
  EXPECT_FLOAT_EQ(a->m_x, 100.0f);
  EXPECT_EQ(Instance_AdvancePath(a.get()), 0);
}

TEST_F(PathMotionTest, EndActionsRestartContinueAndReverse) {
  const int32_t line = Line();
  Inst r;
  Instance_StartPath(r.get(), line, true, kPathActionRestart, 4.0f, 1.0f, 0.0f);
  r->m_pathPosition = 0.98f;
  EXPECT_EQ(Instance_AdvancePath(r.get()), 1);
  EXPECT_NEAR(r->m_pathPosition, 0.02f, 1e-6);
  EXPECT_EQ(Instance_AdvancePath(r.get()), 0);
  EXPECT_NEAR(r->m_x, 6.0f, 1e-4);  // relative: the path starts where the instance stood

  Inst c;
  c->SetPosition(10, 20);
  Instance_StartPath(c.get(), line, true, kPathActionContinue, 50.0f, 1.0f, 0.0f);
  Instance_AdvancePath(c.get());
  EXPECT_EQ(Instance_AdvancePath(c.get()), 1);
  EXPECT_FLOAT_EQ(c->m_pathXStart, 110.0f);  // the next lap starts at the end
  EXPECT_FLOAT_EQ(c->m_x, 110.0f);

  Inst b;
  Instance_StartPath(b.get(), line, false, kPathActionReverse, 40.0f, 1.0f, 0.0f);
  Instance_AdvancePath(b.get());
  Instance_AdvancePath(b.get());
  EXPECT_EQ(Instance_AdvancePath(b.get()), 1);  // 1.2 turns back to 0.8
  EXPECT_FLOAT_EQ(b->m_pathSpeed, -40.0f);
  EXPECT_NEAR(b->m_pathPosition, 0.8f, 1e-6);
  EXPECT_NEAR(b->m_x, 80.0f, 1e-3);
}

TEST_F(PathMotionTest, MissingPathOrNegativeScaleStopsIt) {
  const int32_t line = Line();
  Inst a;
  Instance_StartPath(a.get(), 99, false, kPathActionStop, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(a->m_pathIndex, -1);
  Instance_StartPath(a.get(), line, false, kPathActionStop, 1.0f, -1.0f, 0.0f);
  EXPECT_EQ(a->m_pathIndex, -1);
  Instance_StartPath(a.get(), Path_Add(), false, kPathActionStop, 1.0f, 1.0f, 0.0f);  // no points: length 0
  EXPECT_EQ(a->m_pathIndex, -1);
  EXPECT_EQ(Instance_AdvancePath(a.get()), 0);
}

// --- Bounding boxes ------------------------------------------------------------------------------

TEST_F(MotionTest, BoundingBoxFromTheCollisionSprite) {
  const int32_t sprite = AddSprite(16, 16, 8, 8);
  Inst a;
  a->m_spriteIndex = sprite;
  a->SetPosition(100, 50);
  a->ComputeBoundingBox();
  EXPECT_EQ(a->m_bboxLeft, 92);
  EXPECT_EQ(a->m_bboxTop, 42);
  EXPECT_EQ(a->m_bboxRight, 107);
  EXPECT_EQ(a->m_bboxBottom, 57);

  a->SetImageXScale(-1.0f);  // mirrored: the same box
  a->ComputeBoundingBox();
  EXPECT_EQ(a->m_bboxLeft, 92);
  EXPECT_EQ(a->m_bboxRight, 107);

  a->SetImageXScale(1.0f);
  a->SetImageAngle(90.0f);  // a square turned by 90 degrees covers the same pixels
  a->ComputeBoundingBox();
  EXPECT_EQ(a->m_bboxLeft, 92);
  EXPECT_EQ(a->m_bboxTop, 42);
  EXPECT_EQ(a->m_bboxRight, 107);
  EXPECT_EQ(a->m_bboxBottom, 57);

  // The mask sprite wins over the sprite.
  a->SetImageAngle(0.0f);
  a->SetMaskIndex(AddSprite(4, 4, 0, 0));
  a->ComputeBoundingBox();
  EXPECT_EQ(a->m_bboxLeft, 100);
  EXPECT_EQ(a->m_bboxRight, 103);

  Inst none;
  none->SetPosition(10.7f, -3.7f);
  none->ComputeBoundingBox();
  EXPECT_EQ(none->m_bboxLeft, 10);
  EXPECT_EQ(none->m_bboxRight, 10);
  EXPECT_EQ(none->m_bboxTop, -3);
  EXPECT_FALSE(none->m_bboxDirty);
}

// --- Collision tests --------------------------------------------------------------------------------

TEST_F(MotionTest, InstancesMeetWhenTheirBoxesOverlap) {
  const int32_t sprite = AddSprite(16, 16, 8, 8);
  Inst a, b;
  a->m_spriteIndex = b->m_spriteIndex = sprite;
  a->SetPosition(100, 50);
  b->SetPosition(115, 50);  // boxes 92..107 and 107..122 share a column
  EXPECT_EQ(Instance_CollideInstance(a.get(), b.get(), true), 1);
  b->SetPosition(116, 50);
  EXPECT_EQ(Instance_CollideInstance(a.get(), b.get(), true), 0);
  EXPECT_EQ(Instance_CollideInstance(a.get(), a.get(), true), 0);
  b->SetPosition(100, 50);
  b->m_marked = true;
  EXPECT_EQ(Instance_CollideInstance(a.get(), b.get(), true), 0);

  EXPECT_EQ(Instance_CollidePoint(a.get(), true, 107.9f, 57.0f), 1);
  EXPECT_EQ(Instance_CollidePoint(a.get(), true, 108.0f, 57.0f), 0);
  EXPECT_EQ(Instance_CollidePoint(a.get(), true, 91.9f, 50.0f), 0);
}

TEST_F(MotionTest, InstanceWithoutSpriteMeetsOnlyShapesWithoutPrecision) {
  Inst a, b;
  a->SetPosition(10, 10);
  b->SetPosition(10, 10);
  EXPECT_EQ(Instance_CollideInstance(a.get(), b.get(), false), 0);
  EXPECT_EQ(Instance_CollidePoint(a.get(), false, 10, 10), 0);
  EXPECT_EQ(Instance_CollideRectangle(a.get(), false, 5, 5, 15, 15), 1);
  EXPECT_EQ(Instance_CollideRectangle(a.get(), true, 5, 5, 15, 15), 1);  // not precise without a sprite
  EXPECT_EQ(Instance_CollideRectangle(a.get(), false, 11, 5, 15, 15), 0);
  EXPECT_EQ(Instance_CollideLine(a.get(), false, 0, 0, 20, 20), 1);
  EXPECT_EQ(Instance_CollideLine(a.get(), false, 0, 20, 20, 40), 0);
  EXPECT_EQ(Instance_CollideEllipse(a.get(), false, 5, 5, 15, 15), 1);
}

TEST_F(MotionTest, LineIsClippedToTheBox) {
  const int32_t sprite = AddSprite(21, 5, 0, 2);  // box x 40..60, y -2..2 at (40, 0)
  Inst a;
  a->m_spriteIndex = sprite;
  a->SetPosition(40, 0);
  a->ComputeBoundingBox();
  ASSERT_EQ(a->m_bboxLeft, 40);
  ASSERT_EQ(a->m_bboxRight, 60);
  ASSERT_EQ(a->m_bboxTop, -2);
  ASSERT_EQ(a->m_bboxBottom, 2);
  EXPECT_EQ(Instance_CollideLine(a.get(), false, 0, 0, 100, 0), 1);
  EXPECT_EQ(Instance_CollideLine(a.get(), false, 100, 0, 0, 0), 1);
  // Crosses the box's columns entirely above it, though its ends span the rows.
  EXPECT_EQ(Instance_CollideLine(a.get(), false, 0, -10, 30, 10), 0);
  EXPECT_EQ(Instance_CollideLine(a.get(), false, 0, -50, 100, 50), 1);
  EXPECT_EQ(Instance_CollideLine(a.get(), false, 50, -50, 50, 50), 1);  // vertical
}

TEST_F(MotionTest, EllipseTestsAndNarrowEllipses) {
  const int32_t sprite = AddSprite(10, 10, 0, 0);  // box 0..9
  Inst a;
  a->m_spriteIndex = sprite;
  // The ellipse in (12,12)-(30,30) misses the corner (9,9); the one in
  // (8,8)-(30,30) holds it.
  EXPECT_EQ(Instance_CollideEllipse(a.get(), false, 9, 9, 30, 30), 0);
  EXPECT_EQ(Instance_CollideEllipse(a.get(), false, 5, 5, 30, 30), 1);
  // The centre within the box's columns.
  EXPECT_EQ(Instance_CollideEllipse(a.get(), false, 0, 5, 8, 40), 1);

  EXPECT_EQ(Ellipse_ContainsPoint(0, 0, 10, 10, 5, 5), 1);
  EXPECT_EQ(Ellipse_ContainsPoint(0, 0, 10, 10, 0, 0), 0);
  EXPECT_EQ(Ellipse_ContainsPoint(0, 0, 10, 10, 10, 5), 1);
  // One pixel wide or high: no division by zero; the span on the narrow axis.
  EXPECT_EQ(Ellipse_ContainsPoint(4, 0, 5, 10, 4, 5), 1);
  EXPECT_EQ(Ellipse_ContainsPoint(4, 0, 5, 10, 5, 5), 1);
  EXPECT_EQ(Ellipse_ContainsPoint(4, 0, 5, 10, 6, 5), 0);
  EXPECT_EQ(Ellipse_ContainsPoint(0, 3, 10, 3, 5, 3), 1);
  EXPECT_EQ(Ellipse_ContainsPoint(0, 3, 10, 3, 5, 4), 0);
  // A two-pixel wide ellipse touching the box reaches the corner test.
  Inst b;
  b->m_spriteIndex = sprite;
  EXPECT_EQ(Instance_CollideEllipse(b.get(), false, 9, 9, 10, 30), 1);
  EXPECT_EQ(Instance_CollideEllipse(b.get(), false, 10, 0, 11, 9), 0);
}

// --- Builtin variables ---------------------------------------------------------------------------------

TEST_F(MotionTest, MotionVariablesGoThroughTheCoupling) {
  Inst a;
  RValue v = Real(450);
  SV_Speed(a.get(), 0, &(v = Real(2)));
  SV_Direction(a.get(), 0, &(v = Real(450)));
  EXPECT_EQ(Read(GV_Direction, a.get()), 90.0);
  EXPECT_EQ(Read(GV_VSpeed, a.get()), -2.0);
  SV_Direction(a.get(), 0, &(v = Real(-90)));
  EXPECT_EQ(Read(GV_Direction, a.get()), 270.0);
  EXPECT_EQ(Read(GV_VSpeed, a.get()), 2.0);

  SV_HSpeed(a.get(), 0, &(v = Real(2)));
  EXPECT_EQ(Read(GV_Direction, a.get()), 315.0);
  // Assigning the same hspeed leaves direction and speed exactly alone.
  a->m_direction = 12.5f;
  SV_HSpeed(a.get(), 0, &(v = Real(2)));
  EXPECT_EQ(Read(GV_Direction, a.get()), 12.5);

  SV_VSpeed(a.get(), 0, &(v = Real(0)));
  EXPECT_EQ(Read(GV_Direction, a.get()), 0.0);
  EXPECT_EQ(Read(GV_Speed, a.get()), 2.0);
}

TEST_F(MotionTest, BoxVariablesFollowTheInstance) {
  const int32_t sprite = AddSprite(16, 16, 8, 8);
  Inst a;
  RValue v = Real(sprite);
  SV_SpriteIndex(a.get(), 0, &v);
  SV_X(a.get(), 0, &(v = Real(100)));
  SV_Y(a.get(), 0, &(v = Real(50)));
  EXPECT_EQ(Read(GV_BboxLeft, a.get()), 92.0);
  EXPECT_EQ(Read(GV_BboxTop, a.get()), 42.0);
  EXPECT_EQ(Read(GV_BboxBottom, a.get()), 57.0);
  SV_X(a.get(), 0, &(v = Real(200)));
  EXPECT_EQ(Read(GV_BboxRight, a.get()), 207.0);

  SV_ImageXScale(a.get(), 0, &(v = Real(2)));
  EXPECT_EQ(Read(GV_SpriteWidth, a.get()), 32.0);
  EXPECT_EQ(Read(GV_SpriteXOffset, a.get()), 16.0);
  EXPECT_EQ(Read(GV_SpriteHeight, a.get()), 16.0);
  SV_SpriteIndex(a.get(), 0, &(v = Real(-1)));
  EXPECT_EQ(Read(GV_SpriteWidth, a.get()), 0.0);
  EXPECT_EQ(Read(GV_SpriteYOffset, a.get()), 0.0);

  EXPECT_EQ(Read(GV_AsyncLoad, nullptr), -1.0);
}

// The wrap of the actions moves only a moving instance, by the room size and
// the sprite's scaled size beyond the edge.
TEST_F(MotionTest, MoveWrapNeedsSpeedTowardsTheEdgeAndAddsTheSpriteSize) {
  CRoom room;
  room.m_width = 100;
  room.m_height = 50;
  CRoom* const saved = g_RunState.pRoom;
  g_RunState.pRoom = &room;
  Inst a;
  a->m_spriteIndex = AddSprite(10, 4, 0, 0);
  a->m_imageXScale = 2.0f;
  const struct {
    float x, y, hspeed, vspeed, wantX, wantY;
  } cases[] = {
      {-5, 10, 0, 0, -5, 10},     // not moving: stays out
      {-5, 10, -1, 0, 115, 10},   // 100 + (-5) + 20
      {100, 10, 1, 0, -20, 10},   // at the edge, moving right
      {99, 10, 1, 0, 99, 10},     // still inside
      {10, -1, 0, -1, 10, 53},    // 50 + (-1) + 4
      {10, 60, 0, 2, 10, 6},      // 60 - 50 - 4
  };
  for (const auto& c : cases) {
    a->m_x = c.x;
    a->m_y = c.y;
    a->m_hspeed = c.hspeed;
    a->m_vspeed = c.vspeed;
    Command_MoveWrap(a.get(), true, true);
    EXPECT_EQ(a->m_x, c.wantX) << c.x << "," << c.y;
    EXPECT_EQ(a->m_y, c.wantY) << c.x << "," << c.y;
  }
  g_RunState.pRoom = saved;
}

// Directions of the planner: 0 right, 90 up (y grows downwards).
TEST(MotionPlanningTest, PointDirectionAndAngleDifference) {
  const struct {
    float x2, y2, want;
  } directions[] = {{10, 0, 0}, {0, -10, 90}, {-10, 0, 180}, {0, 10, 270}, {0, 0, 0}, {10, -10, 45}, {10, 10, 315}};
  for (const auto& d : directions) EXPECT_NEAR(MotionPlanning_PointDirection(0, 0, d.x2, d.y2), d.want, 1e-4) << d.want;
  EXPECT_FLOAT_EQ(MotionPlanning_AngleDifference(350, 10), 20);
  EXPECT_FLOAT_EQ(MotionPlanning_AngleDifference(-90, 90), 180);
  EXPECT_FLOAT_EQ(MotionPlanning_AngleDifference(720, 30), 30);
}

TEST(MotionPlanningTest, SettingsBelowTheirBoundAreStoredAsTheBound) {
  MotionPlanning_SetSettings(0, 0, 0, false);
  EXPECT_EQ(g_MotionPlanning.maxRotation, 1.0f);
  EXPECT_EQ(g_MotionPlanning.rotationStep, 1.0f);
  EXPECT_EQ(g_MotionPlanning.ahead, 1.0f);
  EXPECT_FALSE(g_MotionPlanning.onSpot);
  MotionPlanning_SetSettings(30, 10, 3, true);
}

// --- Motion planning grids -----------------------------------------------------

class MotionGridTest : public ::testing::Test {
 protected:
  void TearDown() override { MotionGrid_FreeAll(); }

  // The path's points as (x, y) pairs.
  static std::vector<std::pair<float, float>> Points(const CPath& path) {
    std::vector<std::pair<float, float>> points;
    for (int32_t i = 0; i < path.m_PointCount; ++i) points.emplace_back(path.m_pPoints[i].x, path.m_pPoints[i].y);
    return points;
  }
  // True when only 0 and -1 are left in the grid.
  static bool OnlyFreeOrForbidden(int32_t grid, int32_t hcells, int32_t vcells) {
    for (int32_t h = 0; h < hcells; ++h)
      for (int32_t v = 0; v < vcells; ++v) {
        const int32_t c = MotionGrid_GetCell(grid, h, v);
        if (c != kGridFree && c != kGridForbidden) return false;
      }
    return true;
  }
};

using PointList = std::vector<std::pair<float, float>>;

TEST_F(MotionGridTest, DestroyedSlotIsTakenFirstAndOversizedGridsAreRefused) {
  EXPECT_EQ(MotionGrid_Create(0, 0, 4, 4, 8, 8), 0);
  EXPECT_EQ(MotionGrid_Create(0, 0, 4, 4, 8, 8), 1);
  EXPECT_EQ(MotionGrid_Create(0, 0, 4, 4, 8, 8), 2);
  MotionGrid_Destroy(0);
  EXPECT_EQ(MotionGrid_GetCell(0, 0, 0), -1);
  EXPECT_EQ(MotionGrid_Create(0, 0, 4, 4, 8, 8), 0);
  // Columns x rows is checked before anything is allocated.
  EXPECT_EQ(MotionGrid_Create(0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 8, 8), -1);
  EXPECT_EQ(MotionGrid_Create(0, 0, -3, 4, 8, 8), -1);
  EXPECT_EQ(MotionGrid_Create(0, 0, 4, 4, 8, 8), 3);
  EXPECT_EQ(MotionGrid_GetCell(1, -1, 0), -1);
  EXPECT_EQ(MotionGrid_GetCell(1, 3, 3), 0);
  EXPECT_EQ(MotionGrid_GetCell(1, 4, 3), -1);
}

TEST_F(MotionGridTest, RectanglesTruncateTowardZeroAndTakeCornersInEitherOrder) {
  const int32_t g = MotionGrid_Create(0, 0, 4, 4, 10, 10);
  MotionGrid_AddRectangle(g, 0, 0, 0, 0);
  EXPECT_EQ(MotionGrid_GetCell(g, 0, 0), -1);
  EXPECT_EQ(MotionGrid_GetCell(g, 1, 0), 0);
  MotionGrid_ClearAll(g);
  MotionGrid_AddRectangle(g, 25, 19, 11, 10);  // swapped: columns 1..2, row 1
  const int32_t want[4][4] = {{0, 0, 0, 0}, {0, -1, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 0}};
  for (int32_t h = 0; h < 4; ++h)
    for (int32_t v = 0; v < 4; ++v) EXPECT_EQ(MotionGrid_GetCell(g, h, v), want[h][v]) << h << "," << v;
  // Less than a cell to the left of the grid still gives column 0.
  MotionGrid_ClearAll(g);
  MotionGrid_AddRectangle(g, -9, 35, -5, 35);
  EXPECT_EQ(MotionGrid_GetCell(g, 0, 3), -1);
  MotionGrid_ClearRectangle(g, -100, -100, 100, 100);
  EXPECT_TRUE(OnlyFreeOrForbidden(g, 4, 4));
  EXPECT_EQ(MotionGrid_GetCell(g, 0, 3), 0);
}

// Searches on a grid of 10 x 10 cells of 10 pixels at (100, 50).
TEST_F(MotionGridTest, PathsRunStartCellCentresGoal) {
  const int32_t g = MotionGrid_Create(100, 50, 10, 10, 10, 10);
  CPath path;
  // Start and goal in one cell.
  EXPECT_EQ(MotionGrid_Path(g, &path, 101, 52, 108, 59, true), 1);
  EXPECT_EQ(Points(path), (PointList{{101, 52}, {108, 59}}));
  EXPECT_FALSE(path.IsClosed());
  // Corner to corner with diagonals: start, 8 diagonal centres, goal.
  EXPECT_EQ(MotionGrid_Path(g, &path, 100, 50, 199, 149, true), 1);
  ASSERT_EQ(path.m_PointCount, 10);
  for (int32_t i = 1; i <= 8; ++i) {
    EXPECT_EQ(path.m_pPoints[i].x, 105.0f + 10.0f * i);
    EXPECT_EQ(path.m_pPoints[i].y, 55.0f + 10.0f * i);
  }
  EXPECT_TRUE(OnlyFreeOrForbidden(g, 10, 10));
  // No corner is cut: (1,0) forbidden sends (0,0) -> (1,1) through (0,1).
  MotionGrid_AddCell(g, 1, 0);
  EXPECT_EQ(MotionGrid_Path(g, &path, 105, 55, 115, 65, true), 1);
  EXPECT_EQ(Points(path), (PointList{{105, 55}, {105, 65}, {115, 65}}));
  // Without diagonals the walk back tries left and right before up and down.
  MotionGrid_ClearAll(g);
  EXPECT_EQ(MotionGrid_Path(g, &path, 105, 55, 115, 65, false), 1);
  EXPECT_EQ(Points(path), (PointList{{105, 55}, {105, 65}, {115, 65}}));
  // A goal on the right edge, on a forbidden cell or walled in: 0, path kept.
  EXPECT_EQ(MotionGrid_Path(g, &path, 105, 55, 200, 65, true), 0);
  EXPECT_EQ(MotionGrid_Path(g, &path, 99, 55, 115, 65, true), 0);
  MotionGrid_AddRectangle(g, 140, 90, 160, 110);  // cells (4..6, 4..6)
  MotionGrid_ClearCell(g, 5, 5);
  EXPECT_EQ(MotionGrid_Path(g, &path, 155, 105, 155, 105, true), 1);  // inside the walls
  EXPECT_EQ(MotionGrid_Path(g, &path, 105, 55, 155, 105, true), 0);
  EXPECT_EQ(MotionGrid_Path(g, &path, 105, 55, 145, 95, true), 0);
  EXPECT_EQ(Points(path), (PointList{{155, 105}, {155, 105}}));
  EXPECT_TRUE(OnlyFreeOrForbidden(g, 10, 10));
}

// Random walls: every diagonal step of a found path has both cells beside it
// free, in the search and in the walk back from the goal alike (walking back
// to any nearer diagonal cell cuts corners in several of these grids).
TEST_F(MotionGridTest, PathsNeverCutPastAForbiddenCorner) {
  constexpr int32_t n = 6;
  const int32_t g = MotionGrid_Create(0, 0, n, n, 4, 4);
  uint32_t seed = 12345;
  const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  CPath path;
  int found = 0;
  for (int trial = 0; trial < 20000; ++trial) {
    MotionGrid_ClearAll(g);
    const int32_t walls = int32_t(next() % (n * n / 2));
    for (int32_t i = 0; i < walls; ++i) MotionGrid_AddCell(g, int32_t(next() % n), int32_t(next() % n));
    const int32_t xs = int32_t(next() % (4 * n)), ys = int32_t(next() % (4 * n));
    const int32_t xg = int32_t(next() % (4 * n)), yg = int32_t(next() % (4 * n));
    if (MotionGrid_Path(g, &path, xs, ys, xg, yg, true) == 0) continue;
    ++found;
    for (int32_t i = 1; i < path.m_PointCount; ++i) {
      const int32_t h0 = int32_t(path.m_pPoints[i - 1].x) / 4, v0 = int32_t(path.m_pPoints[i - 1].y) / 4;
      const int32_t h1 = int32_t(path.m_pPoints[i].x) / 4, v1 = int32_t(path.m_pPoints[i].y) / 4;
      ASSERT_LE(std::abs(h1 - h0), 1);
      ASSERT_LE(std::abs(v1 - v0), 1);
      EXPECT_NE(MotionGrid_GetCell(g, h1, v1), -1);
      if (h0 != h1 && v0 != v1) {
        EXPECT_NE(MotionGrid_GetCell(g, h0, v1), -1) << "trial " << trial;
        EXPECT_NE(MotionGrid_GetCell(g, h1, v0), -1) << "trial " << trial;
      }
    }
  }
  EXPECT_GT(found, 100);
}

// A search whose frontier outgrows the first queue of 4096 cells keeps the
// queued cells in order: the path is still the shortest.
TEST_F(MotionGridTest, GrowingQueueKeepsTheSearchOrder) {
  const int32_t g = MotionGrid_Create(0, 0, 1400, 1400, 1, 1);
  CPath path;
  ASSERT_EQ(MotionGrid_Path(g, &path, 700, 700, 0, 1399, true), 1);
  EXPECT_EQ(path.m_PointCount, 701);
  EXPECT_EQ(MotionGrid_Path(g, &path, 700, 700, 1399, 700, false), 1);
  EXPECT_EQ(path.m_PointCount, 700);
}

// Cell sizes below 1 make every operation do nothing.
TEST_F(MotionGridTest, GridsWithoutACellSizeDoNothing) {
  for (const auto& size : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-4, 10}}) {
    const int32_t g = MotionGrid_Create(0, 0, 5, 5, size.first, size.second);
    ASSERT_GE(g, 0);
    MotionGrid_AddRectangle(g, 0, 0, 100, 100);
    MotionGrid_AddCell(g, 1, 1);
    EXPECT_EQ(MotionGrid_GetCell(g, 1, 1), -1);  // as for no grid
    CPath path;
    EXPECT_EQ(MotionGrid_Path(g, &path, 0, 0, 0, 0, true), 0);
    EXPECT_EQ(path.m_PointCount, 0);
    MotionGrid_Draw(g);
    MotionGrid_Destroy(g);
  }
}

// Sides P1P2 and P1P3 count, side P2P3 and the far corners do not.
TEST(GeometryTest, TriangleSidesAndRectanglesInCircles) {
  EXPECT_TRUE(Geometry_PointInTriangle(5, 0, 0, 0, 10, 0, 0, 10));
  EXPECT_TRUE(Geometry_PointInTriangle(0, 5, 0, 0, 10, 0, 0, 10));
  EXPECT_TRUE(Geometry_PointInTriangle(0, 0, 0, 0, 10, 0, 0, 10));
  EXPECT_FALSE(Geometry_PointInTriangle(5, 5, 0, 0, 10, 0, 0, 10));
  EXPECT_FALSE(Geometry_PointInTriangle(10, 0, 0, 0, 10, 0, 0, 10));
  EXPECT_EQ(Geometry_RectangleInCircle(0, 0, 100, 100, 50, 50, 10), 2);  // circle inside the rectangle
  EXPECT_EQ(Geometry_RectangleInCircle(-1, -1, 1, 1, 0, 0, 2), 1);
  EXPECT_EQ(Geometry_RectangleInCircle(3, 0, 10, 10, 0, 0, 3), 2);      // nearest point on the circle
  EXPECT_EQ(Geometry_RectangleInCircle(3.1f, 0, 10, 10, 0, 0, 3), 0);
}

}  // namespace
