// Particle systems without drawing: set-up, ageing, motion, colour and alpha
// over life, emitters, the region objects, effects, and the limits that keep
// a step finite and a burst within memory.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "ConsoleCapture_fixture.h"
#include "Files/Base/Colour.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Support/Support_Random.h"

namespace {

// Gives every test empty tables, so the first type and system made have index 0, and a fixed
// random seed, so that random lives and positions repeat from run to run.
class ParticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Particle_Init();
    Random_SetSeed(1234);
  }
  void TearDown() override { Particle_Init(); }
  // Neither the system nor the index is checked, so ps must exist and i must be below
  // ParticleSystem_Count(ps).
  static const CParticle& At(int32_t ps, int32_t i) { return ParticleSystem_Get(ps)->particles[i]; }
};

// A destroyed index is handed out again before a new one: with type 1 still alive, the next type
// after destroying 0 is 0. While system 0 is gone, creating an emitter or attractor in it gives -1
// and its count reads 0, as it does for index -1.
TEST_F(ParticleTest, FirstTypeAndSystemAreZeroAndDestroyedSlotsAreReused) {
  EXPECT_EQ(ParticleType_Create(), 0);
  EXPECT_EQ(ParticleType_Create(), 1);
  ParticleType_Destroy(0);
  EXPECT_FALSE(ParticleType_Exists(0));
  EXPECT_EQ(ParticleType_Create(), 0);
  EXPECT_EQ(ParticleType_Get(0)->lifeMin, 100);
  EXPECT_EQ(ParticleSystem_Create(), 0);
  EXPECT_EQ(ParticleSystem_Create(), 1);
  EXPECT_EQ(ParticleSystem_Create(), 2);
  ParticleSystem_Destroy(0);
  EXPECT_EQ(ParticleEmitter_Create(0), -1);
  EXPECT_EQ(ParticleAttractor_Create(0), -1);
  EXPECT_EQ(ParticleSystem_Count(0), 0);
  EXPECT_EQ(ParticleSystem_Count(-1), 0);
  EXPECT_EQ(ParticleSystem_Create(), 0);
  // Emitters are numbered within their system, starting from 0 in the recreated one, and their
  // freed slots are reused in the same way.
  EXPECT_EQ(ParticleEmitter_Create(0), 0);
  EXPECT_EQ(ParticleEmitter_Create(0), 1);
  ParticleEmitter_Destroy(0, 0);
  EXPECT_EQ(ParticleEmitter_Create(0), 0);
}

// Setters that touch more or less than expected. Alpha2 stores the mean of its two values as the
// middle one, (1 + 0) / 2 = 0.5. Setting a shape drops the sprite to -1, so of the two the shape
// set last wins.
TEST_F(ParticleTest, TypeSettersKeepTheirQuirks) {
  const int32_t t = ParticleType_Create();
  ParticleType_Alpha2(t, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(ParticleType_Get(t)->alpha2, 0.5f);
  ParticleType_Sprite(t, 3, true, false, false);
  ParticleType_Shape(t, 5);
  EXPECT_EQ(ParticleType_Get(t)->sprite, -1);
  ParticleType_ColourRGB(t, 1, 2, 3, 4, 5, 6);
  ParticleType_Blend(t, true);
  // Clearing resets the colour mode and the first colour value but leaves the sixth colour value
  // and the additive flag as they were set.
  ParticleType_Clear(t);
  const CParticleType* p = ParticleType_Get(t);
  EXPECT_EQ(p->colourMode, 0);
  EXPECT_EQ(p->colourValue[0], 0xFFFFFF);
  EXPECT_EQ(p->colourValue[5], 6);
  EXPECT_EQ(p->additive, 1);
}

// Both calls must come back normally, report what is missing and create nothing. System 5 is tried
// while no system exists, and type 7 while no type does.
TEST_F(ParticleTest, MessagesForMissingSystemAndType) {
  console_capture::CaptureConsole();
  ParticleSystem_CreateParticles(5, 0, 0, 0, 1);
  const int32_t ps = ParticleSystem_Create();
  ParticleSystem_CreateParticles(ps, 7, 0, 0, 1);
  // Copied into a string of its own before the console is released, so the checks below do not
  // depend on the capture buffer.
  const std::string text = console_capture::ConsoleText();
  console_capture::ReleaseConsole();
  EXPECT_NE(text.find("part_particles_create :: particle system does not exist!\n"), std::string::npos);
  EXPECT_NE(text.find("part_particles_create :: particle type does not exist!\n"), std::string::npos);
  EXPECT_EQ(ParticleSystem_Count(ps), 0);
}

// Equal minimum and maximum take the randomness out of the life. Nine updates leave all three
// particles, and the tenth, in which the age reaches the life, removes them.
TEST_F(ParticleTest, LifeOfTenDiesInTheTenthUpdate) {
  const int32_t t = ParticleType_Create();
  ParticleType_Life(t, 10, 10);
  const int32_t ps = ParticleSystem_Create();
  ParticleSystem_CreateParticles(ps, t, 0, 0, 3);
  for (int i = 1; i <= 9; ++i) ParticleSystem_Update(ps);
  EXPECT_EQ(ParticleSystem_Count(ps), 3);
  ParticleSystem_Update(ps);
  EXPECT_EQ(ParticleSystem_Count(ps), 0);
}

// Direction 270 points down, towards larger y. Gravity is added before the move of the same
// update: a particle at rest gets speed 0.5 and has already gone from y 100 to 100.5 after one
// update. The second update brings the speed to 1.0.
TEST_F(ParticleTest, GravityFromRest) {
  const int32_t t = ParticleType_Create();
  ParticleType_Gravity(t, 0.5f, 270.0f);
  const int32_t ps = ParticleSystem_Create();
  ParticleSystem_CreateParticles(ps, t, 100, 100, 1);
  ParticleSystem_Update(ps);
  EXPECT_NEAR(At(ps, 0).speed, 0.5f, 1e-5f);
  EXPECT_NEAR(At(ps, 0).direction, 270.0f, 1e-3f);
  EXPECT_NEAR(At(ps, 0).y, 100.5f, 1e-5f);
  EXPECT_NEAR(At(ps, 0).x, 100.0f, 1e-5f);
  ParticleSystem_Update(ps);
  EXPECT_NEAR(At(ps, 0).speed, 1.0f, 1e-5f);
}

TEST_F(ParticleTest, AlphaAndColourOverLife) {
  const int32_t alpha = ParticleType_Create();
  ParticleType_Life(alpha, 10, 10);
  ParticleType_Alpha3(alpha, 1.0f, 0.5f, 0.0f);
  ParticleType_Colour2(alpha, 0x0000FF, 0xFF0000);
  const int32_t three = ParticleType_Create();
  ParticleType_Life(three, 10, 10);
  ParticleType_Colour3(three, 0x0000FF, 0x00FF00, 0xFF0000);
  const int32_t ps = ParticleSystem_Create();
  ParticleSystem_CreateParticles(ps, alpha, 0, 0, 1);
  ParticleSystem_CreateParticles(ps, three, 0, 0, 1);
  // Age 5 of 10 is exactly half the life, where a three-value curve must give its middle value:
  // alpha 0.5 and colour 0x00FF00. The two-colour type is halfway between its ends instead.
  for (int i = 0; i < 5; ++i) ParticleSystem_Update(ps);
  EXPECT_EQ(At(ps, 0).age, 5);
  EXPECT_FLOAT_EQ(At(ps, 0).alpha, 0.5f);
  EXPECT_EQ(uint32_t(At(ps, 0).colour), Colour_Merge(0x0000FF, 0xFF0000, 0.5f));
  EXPECT_EQ(At(ps, 1).colour, 0x00FF00);
  for (int i = 0; i < 4; ++i) ParticleSystem_Update(ps);
  // Age 9 is 0.8 of the way through the second half, which runs from 0.5 to 0, so alpha is 0.5 *
  // 0.2 = 0.1.
  EXPECT_NEAR(At(ps, 0).alpha, 0.1f, 1e-6f);
}

// A type that spawns itself could keep one update busy without end, as new particles join the list
// being stepped.
TEST_F(ParticleTest, SelfSpawningStepTypeEndsTheStep) {
  const int32_t t = ParticleType_Create();
  ParticleType_Step(t, 1, t);
  const int32_t ps = ParticleSystem_Create();
  ParticleSystem_CreateParticles(ps, t, 0, 0, 1);
  ParticleSystem_Update(ps);
  // The first particle made one and that one another; the third waits.
  EXPECT_EQ(ParticleSystem_Count(ps), 3);
  ParticleSystem_Update(ps);
  // The count triples again, from 3 to 9, so the growth of one update stays bounded by what it
  // began with.
  EXPECT_EQ(ParticleSystem_Count(ps), 9);
}

// A burst that cannot be held is refused as a whole: no part of it is made, and the five particles
// already there survive.
TEST_F(ParticleTest, BurstTooLargeToHoldCreatesNothing) {
  const int32_t t = ParticleType_Create();
  const int32_t ps = ParticleSystem_Create();
  const int32_t em = ParticleEmitter_Create(ps);
  ParticleSystem_CreateParticles(ps, t, 0, 0, 5);
  ParticleEmitter_Burst(ps, em, t, INT_MAX);
  EXPECT_EQ(ParticleSystem_Count(ps), 5);
}

TEST_F(ParticleTest, LineEmitterPutsEveryParticleOnTheDiagonal) {
  const int32_t t = ParticleType_Create();
  const int32_t ps = ParticleSystem_Create();
  const int32_t em = ParticleEmitter_Create(ps);
  // The region is given as x from 10 to 110 and y from 20 to 220. Its diagonal rises 2 in y for 1
  // in x, so a particle at x 60 must lie at y 120: (60 - 10) * 2 = 120 - 20.
  ParticleEmitter_Region(ps, em, 10, 110, 20, 220, 3, 0);
  ParticleEmitter_Burst(ps, em, t, 50);
  // Stops the test on a wrong count, because the loop reads 50 particles without checking.
  ASSERT_EQ(ParticleSystem_Count(ps), 50);
  for (int i = 0; i < 50; ++i) {
    const CParticle& p = At(ps, i);
    EXPECT_NEAR((p.x - 10.0f) * 2.0f, p.y - 20.0f, 1e-3f);
  }
}

TEST_F(ParticleTest, EllipseEmitterAvoidsTheCorners) {
  const int32_t t = ParticleType_Create();
  const int32_t ps = ParticleSystem_Create();
  const int32_t em = ParticleEmitter_Create(ps);
  // The ellipse inside a box of 100 by 100 is a circle of radius 50, so the squared distance from
  // its centre is at most 2500. A corner of the box would give 5000. The small margin is for float
  // rounding.
  ParticleEmitter_Region(ps, em, 0, 100, 0, 100, 1, 2);
  ParticleEmitter_Burst(ps, em, t, 200);
  for (int i = 0; i < ParticleSystem_Count(ps); ++i) {
    const float dx = At(ps, i).x - 50.0f, dy = At(ps, i).y - 50.0f;
    EXPECT_LE(dx * dx + dy * dy, 2500.0f + 1e-2f);
  }
}

TEST_F(ParticleTest, EllipseDestroyerKeepsTheCorner) {
  const int32_t t = ParticleType_Create();
  const int32_t ps = ParticleSystem_Create();
  const int32_t d = ParticleDestroyer_Create(ps);
  ParticleDestroyer_Region(ps, d, 0, 100, 0, 100, 1);
  ParticleSystem_CreateParticles(ps, t, 50, 50, 1);
  // Inside the box but outside the ellipse: 48 * 48 twice is 4608, more than 2500. The particle at
  // (50, 50) is at the centre and is destroyed.
  ParticleSystem_CreateParticles(ps, t, 2, 2, 1);
  ParticleSystem_Update(ps);
  ASSERT_EQ(ParticleSystem_Count(ps), 1);
  // The survivor was made second and now stands at index 0, so removal closes the gap in the
  // array.
  EXPECT_FLOAT_EQ(At(ps, 0).x, 2.0f);
}

// Kind 1 mirrors left and right, 180 - 30 = 150; kind 0 mirrors up and down, 360 - 30 = 330.
TEST_F(ParticleTest, DeflectorsMirrorTheDirection) {
  const struct {
    int32_t kind;
    float direction;
  } cases[] = {{1, 150.0f}, {0, 330.0f}};
  for (const auto& c : cases) {
    // Starts every case from empty tables, so that the deflector of the previous case does not act
    // on this one.
    Particle_Init();
    const int32_t t = ParticleType_Create();
    ParticleType_Speed(t, 2, 2, 0, 0);
    ParticleType_Direction(t, 30, 30, 0, 0);
    const int32_t ps = ParticleSystem_Create();
    const int32_t d = ParticleDeflector_Create(ps);
    ParticleDeflector_Region(ps, d, 0, 100, 0, 100);
    ParticleDeflector_Kind(ps, d, c.kind);
    // More friction than the speed of 2, so the speed must stop at 0 instead of turning negative.
    ParticleDeflector_Friction(ps, d, 5.0f);
    ParticleSystem_CreateParticles(ps, t, 50, 50, 1);
    ParticleSystem_Update(ps);
    EXPECT_NEAR(At(ps, 0).direction, c.direction, 1e-4f) << c.kind;
    EXPECT_EQ(At(ps, 0).speed, 0.0f);
    // Put back across its previous position.
    if (c.kind == 1) {
      EXPECT_LT(At(ps, 0).x, 50.0f);
    } else {
      EXPECT_GT(At(ps, 0).y, 50.0f);
    }
  }
}

// The changers act in the order they were made, and a later one sees the type set by an earlier
// one: a becomes b and then c within one update. The third would turn c into type 99, which does
// not exist, so the particle keeps type c and stays alive, also in the second update.
TEST_F(ParticleTest, ChangersChainInOneUpdateAndMissingTargetsChangeNothing) {
  const int32_t a = ParticleType_Create(), b = ParticleType_Create(), c = ParticleType_Create();
  const int32_t ps = ParticleSystem_Create();
  const int32_t first = ParticleChanger_Create(ps), second = ParticleChanger_Create(ps);
  const int32_t missing = ParticleChanger_Create(ps);
  for (int32_t ch : {first, second, missing}) ParticleChanger_Region(ps, ch, 0, 100, 0, 100, 0);
  ParticleChanger_Types(ps, first, a, b);
  ParticleChanger_Types(ps, second, b, c);
  ParticleChanger_Types(ps, missing, c, 99);
  ParticleSystem_CreateParticles(ps, a, 50, 50, 1);
  ParticleSystem_Update(ps);
  ASSERT_EQ(ParticleSystem_Count(ps), 1);
  EXPECT_EQ(At(ps, 0).type, c);
  EXPECT_EQ(At(ps, 0).alive, 1);
  ParticleSystem_Update(ps);
  EXPECT_EQ(ParticleSystem_Count(ps), 1);
}

// The attractor is 10 to the right, within its reach of 100, and pulls with force 1, so the
// particle shifts from x 50 to 51. Without the additive flag the pull goes into the position alone
// and the speed stays 0.
TEST_F(ParticleTest, NonAdditiveAttractorMovesWithoutChangingMotion) {
  const int32_t t = ParticleType_Create();
  const int32_t ps = ParticleSystem_Create();
  const int32_t at = ParticleAttractor_Create(ps);
  ParticleAttractor_Position(ps, at, 60, 50);
  ParticleAttractor_Force(ps, at, 1.0f, 100.0f, 0, false);
  ParticleSystem_CreateParticles(ps, t, 50, 50, 1);
  ParticleSystem_Update(ps);
  EXPECT_NEAR(At(ps, 0).x, 51.0f, 1e-5f);
  EXPECT_EQ(At(ps, 0).speed, 0.0f);
}

// In these rows the factor is 30 divided by the second number: 30 / 60 = 0.5 and 30 / 40 = 0.75,
// the latter although the first number is 60.
TEST_F(ParticleTest, EffectSpeedFactor) {
  EXPECT_FLOAT_EQ(Effect_SpeedFactor({30, 30, 640, 480}), 1.0f);
  EXPECT_FLOAT_EQ(Effect_SpeedFactor({60, 60, 640, 480}), 0.5f);
  EXPECT_FLOAT_EQ(Effect_SpeedFactor({60, 40, 640, 480}), 0.75f);
}

TEST_F(ParticleTest, SmallExplosionAtSpeedThirty) {
  Effect_Create(false, 0, 0, 0x00FF00, 100, 100, {30, 30, 640, 480});
  // The above system is the second one made.
  const CParticleSystem* s = ParticleSystem_Get(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->depth, -100000.0f);
  // Twenty particles in the requested colour with lives from 10 to 15, followed by one black
  // particle with life 15, make 21.
  ASSERT_EQ(s->particleCount, 21);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(s->particles[i].colour, 0x00FF00);
    EXPECT_GE(s->particles[i].life, 10);
    EXPECT_LE(s->particles[i].life, 15);
  }
  EXPECT_EQ(s->particles[20].colour, 0);
  EXPECT_EQ(s->particles[20].life, 15);
  Effect_Clear();
  // Clearing the effects empties the system but keeps it, which is why the pointer taken earlier
  // may still be read.
  EXPECT_EQ(s->particleCount, 0);
}

TEST_F(ParticleTest, RainStartsAboveTheRoomAcrossItsWidth) {
  // Each call makes nine drops, 50 * 9 = 450. The position passed is (0, 0), yet the drops spread
  // over 1.2 times the room width, 640 * 1.2 = 768, and between 10 and 30 above its top edge.
  for (int i = 0; i < 50; ++i) Effect_Create(true, 10, 2, 0xFFFFFF, 0, 0, {30, 30, 640, 480});
  // With true as the first argument the particles go to system 0; the explosion test passes false
  // and finds its own in system 1.
  const CParticleSystem* s = ParticleSystem_Get(0);
  ASSERT_EQ(s->particleCount, 450);
  for (int i = 0; i < s->particleCount; ++i) {
    EXPECT_GE(s->particles[i].x, 0.0f);
    EXPECT_LT(s->particles[i].x, 768.0f);
    EXPECT_GE(s->particles[i].y, -30.0f);
    EXPECT_LT(s->particles[i].y, -10.0f);
  }
}

}  // namespace
