// The particle and effect actions: their registration, how each type action
// passes its arguments to the particle type of its slot, the slots that lie
// outside the 16, and effects placed relative to the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Action.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Support/Support_Random.h"

namespace {

// Each test starts from an empty particle layer and a builtin table that holds just the particle
// actions, so the first type made is type 0, the first system is system 0, and an action's place
// in g_Builtins follows from its order of registration. The tests drive the actions by name
// through Call and then read the particle layer directly.
class ActionParticleTest : public ::testing::Test {
 protected:
  // The table is emptied before registering, because the registration test expects exactly sixteen
  // entries counted from 0.
  void SetUp() override {
    Particle_Init();
    Random_SetSeed(99);
    Code_Function_Free();
    Function_ActionParticle_Register();
  }
  // The relative flag lives outside the fixture, so a test that sets it would shift the positions
  // in later tests if it were not cleared here.
  void TearDown() override {
    Action_SetRelative(false);
    Code_Function_Free();
    Particle_Init();
  }

  // Turns the plain numbers into real RValues, passes the same instance as both instance arguments
  // and drops the result. The ASSERT leaves Call alone: after an unknown name the test fails but
  // carries on with its next line.
  static void Call(const char* name, const std::vector<double>& args, CInstance* self = nullptr) {
    int32_t id = -1;
    ASSERT_EQ(Code_Function_Find(name, &id), 1) << name;
    const BuiltinFunction* f = Code_Function_Get(id);
    std::vector<RValue> a(args.size());
    for (size_t i = 0; i < args.size(); ++i) RValue_SetReal(&a[i], args[i]);
    RValue result{};
    RValue_SetReal(&result, 0);
    f->routine(result, self, self, static_cast<int>(a.size()), a.data());
  }
};

TEST_F(ActionParticleTest, RegistersTheSixteenNamesInOrderWithTheirCounts) {
  const std::vector<std::pair<std::string, int32_t>> want = {
      {"action_partsyst_create", 1},     {"action_partsyst_destroy", 0},   {"action_partsyst_clear", 0},
      {"action_parttype_create_old", 6}, {"action_parttype_create", 6},    {"action_parttype_color", 6},
      {"action_parttype_colour", 6},     {"action_parttype_life", 3},      {"action_parttype_speed", 6},
      {"action_parttype_gravity", 3},    {"action_parttype_secondary", 5}, {"action_partemit_create", 6},
      {"action_partemit_destroy", 1},    {"action_partemit_burst", 3},     {"action_partemit_stream", 3},
      {"action_effect", 6},
  };
  // Fatal on purpose: the loops below index the table up to want.size(), and a shorter table would
  // be read past its end.
  ASSERT_EQ(g_Builtins.count, int32_t(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(g_Builtins.pFunctions[i].name, want[i].first) << i;
    EXPECT_EQ(g_Builtins.pFunctions[i].argCount, want[i].second) << want[i].first;
  }
  EXPECT_EQ(g_Builtins.pFunctions[5].routine, g_Builtins.pFunctions[6].routine) << "color and colour share one routine";
  for (size_t i = 0; i + 1 < want.size(); ++i) {
    // Pair 5 and 6 is the one expected to match, checked just above. Comparing neighbours catches
    // an entry given the routine of the line before it.
    if (i == 5) continue;
    EXPECT_NE(g_Builtins.pFunctions[i].routine, g_Builtins.pFunctions[i + 1].routine) << want[i].first;
  }
}

TEST_F(ActionParticleTest, TypeActionsSetTheTypeOfTheirSlot) {
  // Slot 3's type is the first type made: index 0, in the action system 0.
  Call("action_parttype_create_old", {3, 2.5, 0.5, 1.5, 255, 65280});
  ASSERT_TRUE(ParticleSystem_Exists(0));
  // The pointer is kept to the end of the test, so later calls on slot 3 must change this same
  // type, and it must stay valid when slot 5 makes a second one.
  const CParticleType* t = ParticleType_Get(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->shape, 2) << "2.5 rounds to even";
  EXPECT_FLOAT_EQ(t->sizeMin, 0.5f);
  EXPECT_FLOAT_EQ(t->sizeMax, 1.5f);
  // The old form has no argument for the increment: its six are the slot, the shape, two sizes and
  // two colours.
  EXPECT_FLOAT_EQ(t->sizeIncrement, 0.0f);
  EXPECT_EQ(t->colourMode, 1);
  EXPECT_EQ(t->colourValue[0], 255);
  EXPECT_EQ(t->colourValue[1], 65280);

  Call("action_parttype_create", {3, 4, 7, 0.25, 0.75, 0.125});
  EXPECT_EQ(t->shape, 4);
  EXPECT_EQ(t->sprite, 7) << "the sprite survives the shape set before it";
  EXPECT_EQ(t->animate, 1);
  EXPECT_EQ(t->stretch, 0);
  EXPECT_EQ(t->randomFrame, 0);
  EXPECT_FLOAT_EQ(t->sizeIncrement, 0.125f);

  Call("action_parttype_colour", {3, 0, 10, 20, 1, 0.25});
  EXPECT_EQ(t->colourMode, 5) << "mode 0 mixes the colours";
  EXPECT_FLOAT_EQ(t->alpha1, 1.0f);
  EXPECT_FLOAT_EQ(t->alpha3, 0.25f);
  Call("action_parttype_color", {3, 1, 10, 20, 1, 1});
  EXPECT_EQ(t->colourMode, 1) << "any other mode fades over the life";

  Call("action_parttype_life", {3, 10.5, 20});
  // Cutting off the fraction would also turn 10.5 into 10; the slot 15.5 in the next test, which
  // becomes 16, shows that slots are rounded.
  EXPECT_EQ(t->lifeMin, 10);
  EXPECT_EQ(t->lifeMax, 20);

  Call("action_parttype_speed", {3, 1, 2, 30, 60, 0.5});
  EXPECT_FLOAT_EQ(t->speedMin, 1.0f);
  EXPECT_FLOAT_EQ(t->speedMax, 2.0f);
  // The action takes friction as a positive amount and the type stores a change per step, so 0.5
  // arrives as -0.5.
  EXPECT_FLOAT_EQ(t->speedIncrement, -0.5f) << "friction slows";
  EXPECT_FLOAT_EQ(t->directionMin, 30.0f);
  EXPECT_FLOAT_EQ(t->directionMax, 60.0f);
  EXPECT_FLOAT_EQ(t->directionIncrement, 0.0f);

  Call("action_parttype_gravity", {3, 0.25, 270});
  EXPECT_FLOAT_EQ(t->gravityAmount, 0.25f);
  EXPECT_FLOAT_EQ(t->gravityDirection, 270.0f);

  // Step particles from slot 5 (type 1); death from slot 9, never made: -1.
  Call("action_parttype_life", {5, 1, 1});
  Call("action_parttype_secondary", {3, 5, 2.5, 9, 4});
  // A slot number is not a type index: slot 3 made type 0 and slot 5 made type 1, so the reference
  // to slot 5 is stored as 1.
  EXPECT_EQ(t->stepType, 1);
  EXPECT_EQ(t->stepNumber, 2);
  EXPECT_EQ(t->deathType, -1);
  EXPECT_EQ(t->deathNumber, 4);
  EXPECT_FALSE(ParticleType_Exists(2)) << "reading a slot makes no type";
  EXPECT_FALSE(ParticleSystem_Exists(1)) << "one action system for all";
}

TEST_F(ActionParticleTest, SlotsOutsideTheSixteenTouchNothing) {
  // The rows try both ends of the range, a value that leaves it by rounding, and one too large for
  // 32 bits. Where an action names two slots, a bad second slot must stop it before the valid
  // first one makes anything.
  const std::vector<std::pair<const char*, std::vector<double>>> calls = {
      {"action_parttype_life", {16, 1, 1}},
      {"action_parttype_life", {-1, 1, 1}},
      {"action_parttype_create_old", {15.5, 0, 1, 1, 0, 0}},  // rounds to 16
      {"action_parttype_secondary", {0, 16, 1, 0, 1}},
      {"action_parttype_secondary", {0, 0, 1, -2, 1}},
      {"action_partemit_create", {16, 0, 0, 10, 0, 10}},
      {"action_partemit_destroy", {1e10}},
      {"action_partemit_burst", {-1, 0, 10}},
      {"action_partemit_stream", {0, 16, 10}},
  };
  for (const auto& [name, args] : calls) {
    Call(name, args);
    // SetUp runs once for the whole table, so anything made by one row also fails the rows after
    // it; the first name reported is the culprit.
    EXPECT_EQ(ParticleSystem_TableCount(), 0) << name << " made a system";
    EXPECT_FALSE(ParticleType_Exists(0)) << name << " made a type";
  }
  // Slot 15 and slot -0.5 (rounds to 0) are slots.
  Call("action_parttype_life", {15, 1, 1});
  Call("action_parttype_life", {-0.5, 1, 1});
  // Slot 15 made type 0, so a type 1 proves that -0.5 was accepted as a slot of its own.
  EXPECT_TRUE(ParticleType_Exists(1));
}

TEST_F(ActionParticleTest, AVanishedSystemOrEmitterIsMadeAgain) {
  Call("action_partemit_create", {0, 0, 0, 0, 0, 0});
  // The layer resets behind the actions' back (as at a new start-up).
  Particle_Init();
  // The slot was filled before the reset, so the action has to notice that what it remembers no
  // longer exists and build the system and the emitter anew.
  Call("action_partemit_create", {0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(ParticleSystem_Exists(0));
  EXPECT_TRUE(ParticleEmitter_Exists(0, 0));
  // action_partsyst_destroy keeps the emitter slots; the next system has no
  // such emitter, so creating the slot again makes one.
  Call("action_partsyst_destroy", {});
  EXPECT_FALSE(ParticleSystem_Exists(0));
  Call("action_partemit_create", {0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(ParticleEmitter_Exists(0, 0));
}

TEST_F(ActionParticleTest, EffectsFollowTheCallerWhenRelative) {
  CInstance caller(100001, -1, 0, 0);
  caller.m_x = 100;
  caller.m_y = 50;
  // A ring is one particle at the point, in the above system (index 1).
  Call("action_effect", {1, 10, 20, 1, 255, 1}, &caller);
  Action_SetRelative(true);
  // With the flag set, the caller at (100, 50) is added to the point (10, 20), giving (110, 70);
  // the call before it had the same caller and stayed at (10, 20).
  Call("action_effect", {1, 10, 20, 1, 255, 1}, &caller);
  Call("action_effect", {1, 10, 20, 1, 255, 0.49}, &caller);
  const CParticleSystem* below = ParticleSystem_Get(0);
  const CParticleSystem* above = ParticleSystem_Get(1);
  ASSERT_NE(below, nullptr);
  ASSERT_NE(above, nullptr);
  // Fatal, since the checks below index both particles.
  ASSERT_EQ(above->particleCount, 2);
  EXPECT_FLOAT_EQ(above->particles[0].x, 10.0f);
  EXPECT_FLOAT_EQ(above->particles[0].y, 20.0f);
  EXPECT_FLOAT_EQ(above->particles[1].x, 110.0f);
  EXPECT_FLOAT_EQ(above->particles[1].y, 70.0f);
  ASSERT_EQ(below->particleCount, 1) << "where below 0.5 is under the instances";
  EXPECT_EQ(below->particles[0].colour, 255);
  // The system with the greater depth is the one that lies underneath.
  EXPECT_GT(below->depth, above->depth);
}

}  // namespace
