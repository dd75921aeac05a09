// The registration of the score, drawing, sprite, resource, sound and
// platform actions: every name in its order with its argument count, and the
// routines that the actions share with each other and with builtins.
#include <gtest/gtest.h>

#include <vector>

#include "DrawDevice_fixture.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_SoundLegacy.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Step/Run_Main.h"

namespace {

struct Row {
  const char* name;
  int32_t argCount;
};

// The order of the rows is part of the test, since row i is compared with table entry i. Both
// spellings of a colour action have a row of their own and count separately.
constexpr Row kExpected[] = {
    {"action_set_score", 1},
    {"action_if_score", 2},
    {"action_draw_score", 3},
    {"action_set_life", 1},
    {"action_if_life", 2},
    {"action_draw_life", 3},
    {"action_draw_life_images", 3},
    {"action_set_health", 1},
    {"action_if_health", 2},
    {"action_draw_health", 6},
    {"action_set_caption", 6},
    {"action_highscore_show", 11},
    {"action_highscore_clear", 0},
    {"action_draw_sprite", 4},
    {"action_draw_background", 4},
    {"action_draw_text", 3},
    {"action_draw_text_transformed", 6},
    {"action_draw_variable", 3},
    {"action_draw_rectangle", 5},
    {"action_draw_ellipse", 5},
    {"action_draw_line", 4},
    {"action_draw_arrow", 5},
    {"action_draw_gradient_hor", 6},
    {"action_draw_gradient_vert", 6},
    {"action_draw_ellipse_gradient", 6},
    {"action_color", 1},
    {"action_colour", 1},
    {"action_font", 2},
    {"action_set_sprite", 2},
    {"action_sprite_set", 3},
    {"action_sprite_transform", 4},
    {"action_sprite_color", 2},
    {"action_sprite_colour", 2},
    {"action_replace_sprite", 3},
    {"action_replace_sound", 2},
    {"action_replace_background", 2},
    {"action_sound", 2},
    {"action_end_sound", 1},
    {"action_if_sound", 1},
    {"action_set_cursor", 2},
    {"action_snapshot", 1},
    {"action_fullscreen", 1},
    {"action_webpage", 1},
    {"action_show_video", 3},
    {"action_cd_present", 0},
    {"action_cd_playing", 0},
    {"action_cd_play", 2},
    {"action_cd_stop", 0},
    {"action_cd_pause", 0},
    {"action_cd_resume", 0},
    {"action_path_old", 3},
    {"action_draw_font", 1},
    {"action_draw_font_old", 6},
    {"action_fill_color", 1},
    {"action_fill_colour", 1},
    {"action_line_color", 1},
    {"action_line_colour", 1},
    {"action_highscore", 0},
};

// Calls a registered builtin by name with real arguments; its result.
double CallReal(const char* name, const std::vector<double>& args, CInstance* self = nullptr) {
  int32_t id = -1;
  EXPECT_EQ(Code_Function_Find(name, &id), 1) << name;
  const BuiltinFunction* f = Code_Function_Get(id);
  // The failed lookup does not end the test, so this return keeps a missing entry from being
  // dereferenced.
  if (f == nullptr) return -12345;
  std::vector<RValue> a(args.size());
  for (size_t i = 0; i < args.size(); ++i) RValue_SetReal(&a[i], args[i]);
  // The result starts as real 0, so a routine that never writes its result reads as 0.
  RValue result{};
  RValue_SetReal(&result, 0);
  // The instance is passed as both self and other, and is null unless the caller gives one. The
  // call goes straight to the routine, so the argument count is whatever the list holds and is not
  // compared with the registered one.
  f->routine(result, self, self, static_cast<int>(a.size()), a.data());
  return result.val;
}

class ActionDrawTest : public ::testing::Test {
 protected:
  // Only the table is emptied here; each test registers the families it needs. The order test
  // depends on this, because it expects the first action at index 0.
  void SetUp() override { Code_Function_Free(); }
  void TearDown() override {
    Code_Function_Free();
    GR_Window_Free_Caption();  // set by Function_Interaction_Register
  }

  static TRoutine RoutineOf(const char* name) {
    int32_t id = -1;
    // An unknown name gives null without recording a failure. Two unknown names would therefore
    // compare equal, which is why the tests below first assert that a reference routine is not
    // null.
    if (Code_Function_Find(name, &id) != 1) return nullptr;
    const BuiltinFunction* f = Code_Function_Get(id);
    return f != nullptr ? f->routine : nullptr;
  }
};

}  // namespace

TEST_F(ActionDrawTest, RegistersEveryNameInOrderWithItsArgumentCount) {
  Function_ActionDraw_Register();
  constexpr int32_t count = static_cast<int32_t>(sizeof kExpected / sizeof kExpected[0]);
  ASSERT_EQ(count, 58);
  ASSERT_EQ(g_Builtins.count, count);
  for (int32_t i = 0; i < count; ++i) {
    const BuiltinFunction* f = Code_Function_Get(i);
    ASSERT_NE(f, nullptr) << i;
    EXPECT_STREQ(f->name, kExpected[i].name) << "row " << i;
    EXPECT_EQ(f->argCount, kExpected[i].argCount) << kExpected[i].name;
    EXPECT_NE(f->routine, nullptr) << kExpected[i].name;
  }
}

TEST_F(ActionDrawTest, SharedRoutinesAreTheBuiltinsOwn) {
  // The builtin families are registered along with the actions, because the comparisons look up
  // names from both sides.
  Function_Graphics_Register();
  Function_Interaction_Register();
  Function_SoundLegacy_Register();
  Function_ActionDraw_Register();

  const TRoutine colour = RoutineOf("draw_set_colour");
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(RoutineOf("action_color"), colour);
  EXPECT_EQ(RoutineOf("action_colour"), colour);
  EXPECT_EQ(RoutineOf("action_sprite_color"), RoutineOf("action_sprite_colour"));
  // The sprite colour actions share one routine with each other, but not the one that sets the
  // drawing colour.
  EXPECT_NE(RoutineOf("action_sprite_color"), colour);
  ASSERT_NE(RoutineOf("highscore_clear"), nullptr);
  EXPECT_EQ(RoutineOf("action_highscore_clear"), RoutineOf("highscore_clear"));

  // The CD actions are the CD builtins' routines: present gives 1, the
  // others are the empty routine that gives 0, which the empty actions share.
  EXPECT_EQ(RoutineOf("action_cd_present"), RoutineOf("cd_present"));
  const TRoutine empty = RoutineOf("cd_stop");
  // Fourteen names are compared with this routine, so a null here would let missing names pass as
  // equal.
  ASSERT_NE(empty, nullptr);
  for (const char* name : {"action_cd_playing", "action_cd_play", "action_cd_stop", "action_cd_pause",
                           "action_cd_resume", "action_path_old", "action_draw_font", "action_draw_font_old",
                           "action_fill_color", "action_fill_colour", "action_line_color", "action_line_colour",
                           "action_highscore", "action_fullscreen"})
    EXPECT_EQ(RoutineOf(name), empty) << name;
}

// While the relative flag is set a value is added to the current one (score
// and lives after rounding), and a point is offset by the caller's position.
TEST_F(ActionDrawTest, RelativeValuesAddToScoreLivesAndHealth) {
  Function_ActionDraw_Register();
  // The game's values are global and are put back at the end. The checks in between are non-fatal,
  // so a failed one still reaches the restoring lines.
  const double score = g_Game.score, lives = g_Game.lives, health = g_Game.health;
  g_Game.score = 4;
  g_Game.lives = 3;
  g_Game.health = 50;
  Action_SetRelative(true);
  CallReal("action_set_score", {10});
  CallReal("action_set_life", {-1.5});  // -2 after rounding halves to even
  // Health is not held at zero: 50 - 100 gives -50.
  CallReal("action_set_health", {-100});
  Action_SetRelative(false);
  EXPECT_EQ(g_Game.score, 14);
  EXPECT_EQ(g_Game.lives, 1);
  EXPECT_EQ(g_Game.health, -50);
  // With the flag cleared the value replaces the score: 10, where adding would give 24.
  CallReal("action_set_score", {10});
  EXPECT_EQ(g_Game.score, 10);
  g_Game.score = score;
  g_Game.lives = lives;
  g_Game.health = health;
}

namespace {

// Draws on the device of the base fixture and reads the pixels back, with the actions as the
// registered functions.
class ActionDrawDeviceTest : public draw_fixture::DrawDeviceTest {
 protected:
  void SetUp() override {
    DrawDeviceTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // tested here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    Code_Function_Free();
    Function_ActionDraw_Register();
  }
  void TearDown() override {
    // The flag is cleared here too, in case a test ends early while it is set. The base fixture is
    // torn down last, the reverse of SetUp.
    Action_SetRelative(false);
    Code_Function_Free();
    DrawDeviceTest::TearDown();
  }
};

}  // namespace

TEST_F(ActionDrawDeviceTest, RelativeShapesAreOffsetByTheCallersPosition) {
  using draw_fixture::kBlack;
  using draw_fixture::kRed;
  using draw_fixture::kSize;
  CInstance inst(100001, -1, 20, 30);
  inst.m_x = 20;
  inst.m_y = 30;
  CallReal("action_color", {255}, &inst);
  Action_SetRelative(true);
  // Offset by (20, 30), the corners 0 and 9 become 20 to 29 across and 30 to 39 down.
  CallReal("action_draw_rectangle", {0, 0, 9, 9, 0}, &inst);
  // Offset in the same way, 40 to 49 becomes 60 to 69 across. Both end colours are 255, so the
  // gradient is one flat colour and can be compared with kRed pixel by pixel.
  CallReal("action_draw_gradient_hor", {40, 0, 49, 9, 255, 255}, &inst);
  Action_SetRelative(false);
  // Without the flag the same arguments draw at the origin, although the caller still stands at
  // (20, 30).
  CallReal("action_draw_rectangle", {0, 0, 9, 9, 0}, &inst);
  const std::vector<uint32_t> screen = Screen();
  // Nine by nine pixels are compared, 81 in all, which stays inside the corners and leaves the
  // exact treatment of the last row and column open.
  EXPECT_EQ(Region(screen, 20, 30, 9, 9), std::vector<uint32_t>(81, kRed));
  EXPECT_EQ(Region(screen, 60, 30, 9, 9), std::vector<uint32_t>(81, kRed));
  EXPECT_EQ(Region(screen, 0, 0, 9, 9), std::vector<uint32_t>(81, kRed));
  // The pixel at (15, 15) lies between the rectangle at the origin and the offset one, so neither
  // may reach it.
  EXPECT_EQ(screen[15 * kSize + 15], kBlack);
  // The pixel at (45, 5) is where the gradient would land had its offset not been applied.
  EXPECT_EQ(screen[5 * kSize + 45], kBlack);
}
