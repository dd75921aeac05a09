// The movement, instance and control actions: their registration table, and
// the direction that each cell of an action_move pattern gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Room.h"
#include "Files/Object/Instance_Class.h"
#include "Values_fixture.h"

namespace {

using values_fixture::Real;
using values_fixture::Str;

// Each test starts from an emptied function table that receives the two builtin families first and
// the actions after them. The builtin families have to be present because the shared-name test
// looks up names such as move_snap beside the action names.
class ActionControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Code_Function_Free();
    // The families whose routines some actions share.
    Function_Game_Register();
    Function_Misc_Register();
    // The actions are appended after the builtin families, so row i of kActions is entry m_first +
    // i of the table.
    m_first = g_Builtins.count;
    // The relative flag outlives a test, so it is cleared here and again in TearDown; a flag left
    // set would turn plain speeds into added ones.
    Action_SetRelative(false);
    Function_ActionControl_Register();
  }
  void TearDown() override {
    Action_SetRelative(false);
    Code_Function_Free();
  }

  static TRoutine Routine(const char* name) {
    int32_t id = -1;
    // An unknown name is recorded as a failure without stopping the test; the null check below
    // then gives a null routine, which callers test before calling it.
    EXPECT_EQ(Code_Function_Find(name, &id), 1) << name;
    const BuiltinFunction* const f = Code_Function_Get(id);
    return f != nullptr ? f->routine : nullptr;
  }

  int32_t m_first = 0;
};

struct Row {
  const char* name;
  int32_t argCount;
};

// The 62 actions in the system's order with their argument counts.
const Row kActions[] = {
    {"action_set_relative", 1}, {"action_move", 2}, {"action_set_motion", 2}, {"action_set_hspeed", 1},
    {"action_set_vspeed", 1}, {"action_set_gravity", 2}, {"action_set_friction", 1}, {"action_move_point", 3},
    {"action_move_to", 2}, {"action_move_start", 0}, {"action_move_random", 2}, {"action_snap", 2},
    {"action_wrap", 1}, {"action_reverse_xdir", 0}, {"action_reverse_ydir", 0}, {"action_move_contact", 3},
    {"action_bounce", 2}, {"action_path", 4}, {"action_path_end", 0}, {"action_path_position", 1},
    {"action_path_speed", 1}, {"action_linear_step", 4}, {"action_potential_step", 4},
    {"action_kill_object", 0}, {"action_create_object", 3}, {"action_create_object_motion", 5},
    {"action_create_object_random", 6}, {"action_change_object", 2}, {"action_kill_position", 2},
    {"action_set_alarm", 2}, {"action_set_timeline", 2}, {"action_set_timeline_position", 1},
    {"action_set_timeline_speed", 1}, {"action_timeline_set", 4}, {"action_timeline_start", 0},
    {"action_timeline_pause", 0}, {"action_timeline_stop", 0}, {"action_another_room", 2},
    {"action_current_room", 1}, {"action_next_room", 1}, {"action_previous_room", 1},
    {"action_if_previous_room", 0}, {"action_if_next_room", 0}, {"action_end_game", 0},
    {"action_restart_game", 0}, {"action_save_game", 1}, {"action_load_game", 1}, {"action_sleep", 2},
    {"action_if", 1}, {"action_if_variable", 3}, {"action_if_question", 1}, {"action_if_dice", 1},
    {"action_if_mouse", 1}, {"action_if_empty", 3}, {"action_if_collision", 3}, {"action_if_object", 3},
    {"action_if_number", 3}, {"action_if_aligned", 2}, {"action_execute_script", 6}, {"action_inherited", 0},
    {"action_message", 1}, {"action_show_info", 0},
};

TEST_F(ActionControlTest, RegistersEveryActionInOrderWithItsArgumentCount) {
  const int32_t count = int32_t(sizeof kActions / sizeof kActions[0]);
  ASSERT_EQ(count, 62);
  // Fatal, because the loop indexes the function array directly: a shorter registration would be
  // read past its last entry.
  ASSERT_EQ(g_Builtins.count - m_first, count);
  for (int32_t i = 0; i < count; i++) {
    const BuiltinFunction& f = g_Builtins.pFunctions[m_first + i];
    EXPECT_STREQ(f.name, kActions[i].name) << "row " << i;
    EXPECT_EQ(f.argCount, kActions[i].argCount) << kActions[i].name;
    EXPECT_NE(f.routine, nullptr) << kActions[i].name;
  }
}

TEST_F(ActionControlTest, SharedNamesCallTheBuiltinsOwnRoutines) {
  const std::vector<std::pair<const char*, const char*>> shared = {
      {"action_snap", "move_snap"},           {"action_if_aligned", "place_snapped"},
      {"action_change_object", "instance_change"}, {"action_path_end", "path_end"},
      {"action_end_game", "game_end"},        {"action_restart_game", "game_restart"},
      {"action_inherited", "event_inherited"},
  };
  for (const auto& [action, builtin] : shared) {
    // Two null routines would compare equal, so the action's routine is checked for null on its
    // own.
    EXPECT_NE(Routine(action), nullptr) << action;
    EXPECT_EQ(Routine(action), Routine(builtin)) << action;
  }
}

// A pattern with one '1' always draws that cell: the bottom row up, each row
// left to right, the middle cell stopping the caller.
TEST_F(ActionControlTest, EachPatternCellGivesItsDirection) {
  const TRoutine move = Routine("action_move");
  ASSERT_NE(move, nullptr);
  // Indexed by the cell's place in the pattern: index 0 is the bottom left (225), index 7 the top
  // middle (90). Index 4 is the middle and index 5 the right; both give 0 and are told apart by
  // the speed.
  const float directions[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
  for (int cell = 0; cell < 9; cell++) {
    CInstance inst{100001, -1, 0.0f, 0.0f};
    // Ten is none of the expected directions, so an action that left the direction alone would
    // fail for every cell, including the two that expect 0.
    inst.m_direction = 10.0f;
    std::string pattern(9, '0');
    pattern[size_t(cell)] = '1';
    RValue args[2] = {Str(pattern.c_str()), Real(4)};
    RValue result = Real(0);
    move(result, &inst, nullptr, 2, args);
    EXPECT_EQ(inst.m_direction, directions[cell]) << pattern;
    // The middle cell stops the instance although the speed argument is 4; the other eight take
    // the 4 as it is.
    EXPECT_EQ(inst.m_speed, cell == 4 ? 0.0f : 4.0f) << pattern;
    RValue_Free(&args[0]);
  }
}

// A relative speed is added to the current one; a pattern without a '1'
// changes nothing, not even the speed.
TEST_F(ActionControlTest, PatternSpeedHonoursTheRelativeFlag) {
  const TRoutine move = Routine("action_move");
  ASSERT_NE(move, nullptr);
  CInstance inst{100001, -1, 0.0f, 0.0f};
  // The '1' is at index 7, the cell that points up.
  RValue args[2] = {Str("000000010"), Real(2)};
  RValue result = Real(0);
  Action_SetRelative(true);
  move(result, &inst, nullptr, 2, args);
  // The second call shows the adding: the speed goes from 0 to 2 and then to 4, where a plain set
  // would stay at 2. The direction is set each time, so it remains 90 and does not grow to 180.
  move(result, &inst, nullptr, 2, args);
  EXPECT_EQ(inst.m_speed, 4.0f);
  EXPECT_EQ(inst.m_direction, 90.0f);
  RValue_Free(&args[0]);
  // The flag is still set here, so a pattern that wrongly applied its speed would give 4 + 2 = 6.
  // The earlier text is freed before its slot is reused.
  args[0] = Str("000000000");
  move(result, &inst, nullptr, 2, args);
  EXPECT_EQ(inst.m_speed, 4.0f);
  RValue_Free(&args[0]);
}

}  // namespace
