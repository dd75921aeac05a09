// The physics area's formats and arithmetic: sub-step times, debug colours
// and flags, the polygon check that keeps Box2D's own checks from failing,
// the 32-bit collision filter, and the particle layer's bookkeeping.
#include <gtest/gtest.h>

#include "Files/Physics/Physics_Class.h"
#include "Files/Physics/Physics_Contact.h"
#include "Files/Physics/Physics_Draw.h"
#include "Files/Physics/Physics_Particle.h"

namespace {

// The ratio update / room is the number of sub-steps due, and a fraction left after the whole ones
// shortens the last. At 60 over 45 the ratio is 1.333, so a full step of 1/60 is followed by a
// third of one; at 30 over 60 it is 0.5, giving a single half step.
TEST(Physics, SubStepsCoverUpdateSpeedOverRoomSpeed) {
  struct Case {
    int32_t update, room;
    std::vector<float> steps;
  };
  const Case cases[] = {
      {60, 30, {1.0f / 60, 1.0f / 60}},
      {60, 45, {1.0f / 60, (1.0f / 3) * (1.0f / 60)}},
      {30, 60, {0.5f * (1.0f / 30)}},
      {30, 30, {1.0f / 30}},
  };
  for (const Case& c : cases) {
    std::vector<float> got;
    for (float n = float(c.update) / float(c.room); n > 0.0f; n -= 1.0f) got.push_back(Physics_SubStepTime(c.update, n));
    // ASSERT ends the test on a wrong count, since the loop below indexes c.steps by the size of
    // got.
    ASSERT_EQ(got.size(), c.steps.size()) << c.update << " at " << c.room;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.steps[i], 1e-7f) << c.update << " at " << c.room;
  }
}

TEST(Physics, DebugColoursTakeTheLowByteOfTimes256) {
  // Red sits in the low byte, then green, then blue. 0.9 * 256 is 230.4 and 0.7 * 256 is 179.2,
  // both cut to the whole number.
  const uint32_t c = Physics_DebugColour(b2Color(0.9f, 0.7f, 0.7f));
  EXPECT_EQ(c & 0xFF, 230u);
  EXPECT_EQ((c >> 8) & 0xFF, 179u);
  EXPECT_EQ((c >> 16) & 0xFF, 179u);
  // A component of 1.0 wraps to 0.
  EXPECT_EQ(Physics_DebugColour(b2Color(1.0f, 0.0f, 0.0f)) & 0xFF, 0u);
}

TEST(Physics, DebugFlagsMapToTheLibrarysFlags) {
  EXPECT_EQ(Physics_DebugFlags(16), 0u);  // oriented boxes: nothing
  EXPECT_EQ(Physics_DebugFlags(32), 0u);
  EXPECT_EQ(Physics_DebugFlags(1 | 4), uint32_t(b2Draw::e_shapeBit | b2Draw::e_centerOfMassBit));
  EXPECT_EQ(Physics_DebugFlags(8), uint32_t(b2Draw::e_aabbBit));
  EXPECT_EQ(Physics_DebugFlags(64), uint32_t(b2Draw::e_pairBit));
}

TEST(Physics, PolygonsBox2DWouldStopOnAreRefused) {
  const b2Vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const b2Vec2 line[] = {{0, 0}, {1, 1}, {2, 2}};
  // These points lie 0.001 apart, below the distance at which Box2D merges vertices, so fewer than
  // three would remain. The line keeps its three points but encloses no area.
  const b2Vec2 welded[] = {{0, 0}, {0.001f, 0}, {0, 0.001f}};
  const b2Vec2 flat[] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  EXPECT_TRUE(Physics_PolygonUsable(square, 4));
  EXPECT_FALSE(Physics_PolygonUsable(square, 2));
  EXPECT_FALSE(Physics_PolygonUsable(line, 3));
  EXPECT_FALSE(Physics_PolygonUsable(welded, 3));
  EXPECT_FALSE(Physics_PolygonUsable(flat, 4));
}

TEST(Physics, FilterUsesAll32CategoryBits) {
  b2World world(b2Vec2(0, 0));
  b2BodyDef bd;
  b2Body* const body = world.CreateBody(&bd);
  b2CircleShape circle;
  circle.m_radius = 1;
  b2FixtureDef fd;
  fd.shape = &circle;
  // Bits 31 and 20 lie above the 16 that Box2D's own category field holds, so category and mask
  // travel in the fixture's user data. The masks of a and b each admit the other's category; both
  // directions must agree.
  fd.userData.pointer = Physics_PackFilter(1u << 31, 1u << 20);
  b2Fixture* const a = body->CreateFixture(&fd);
  fd.userData.pointer = Physics_PackFilter(1u << 20, 1u << 31);
  b2Fixture* const b = body->CreateFixture(&fd);
  fd.userData.pointer = Physics_PackFilter(1u << 20, 0);
  b2Fixture* const c = body->CreateFixture(&fd);
  CRunnerContactFilter filter;
  EXPECT_TRUE(filter.ShouldCollide(a, b));
  EXPECT_FALSE(filter.ShouldCollide(a, c));  // c admits nobody
}

TEST(Physics, ParticleGroupsTakeTheFirstFreeSlotAndDestroyedParticlesLeaveOnTheStep) {
  PhysicsParticleLayer layer;
  PhysicsParticleGroupDef def;
  def.shape = ParticleShapeKind::Box;
  def.halfSize.Set(2, 2);
  EXPECT_EQ(layer.CreateGroup(def), 0);
  EXPECT_EQ(layer.CreateGroup(def), 1);
  const int32_t perGroup = layer.Group(0)->last - layer.Group(0)->first;
  EXPECT_GT(perGroup, 0);
  layer.DestroyGroup(0);
  EXPECT_EQ(layer.CreateGroup(def), 0);
  // Slots grow 1, 3, 6: a third group fits the second growth.
  EXPECT_EQ(layer.CreateGroup(def), 2);
  EXPECT_EQ(layer.m_slotCount, 3);

  // The group in slot 1 emptied by deletion is destroyed by the step, its slot left empty.
  const PhysicsParticleGroup* const g = layer.Group(1);
  // The bounds are reread from g on each pass, so a deletion must leave the range in place until
  // the step.
  for (int32_t i = g->first; i < g->last; ++i) layer.DestroyParticle(i);
  const int32_t before = layer.m_count;
  layer.Step(0.0f, b2Vec2(0, 10));
  // The deleted first group's particles go too.
  EXPECT_EQ(layer.m_count, before - 2 * perGroup);
  EXPECT_EQ(layer.Group(1), nullptr);
  // The others stay whole ranges.
  EXPECT_EQ(layer.Group(2)->last - layer.Group(2)->first, perGroup);
  // Closing the gaps keeps the particles in order, so the group made last still ends at the total
  // count.
  EXPECT_EQ(layer.Group(2)->last, layer.m_count);
}

TEST(Physics, JoinedGroupsStayOneRange) {
  PhysicsParticleLayer layer;
  PhysicsParticleGroupDef def;
  def.shape = ParticleShapeKind::Circle;
  def.radius = 3;
  layer.CreateGroup(def);
  layer.CreateGroup(def);
  layer.CreateGroup(def);
  const int32_t n = layer.Group(0)->last;
  // The three groups start as 0 to n, n to 2n and 2n to 3n. Joining the first and third into one
  // range pushes the middle one to 2n to 3n.
  layer.JoinGroups(0, 2);
  EXPECT_EQ(layer.Group(2), nullptr);
  EXPECT_EQ(layer.Group(0)->first, 0);
  EXPECT_EQ(layer.Group(0)->last, 2 * n);
  EXPECT_EQ(layer.Group(1)->first, 2 * n);
  // Particles point back at their group, so those taken over from slot 2 must be redirected too.
  for (int32_t i = 0; i < 2 * n; ++i) EXPECT_EQ(layer.m_pParticles[i].group, layer.Group(0));
}

}  // namespace
