// The registrar of the drag-and-drop actions: the three families together
// make 136 names, each once, starting the run with the relative flag clear.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Files/Function/Function_Action.h"
#include "Files/Code/Code_Function.h"

namespace {

TEST(ActionRegistrationTest, EveryActionIsRegisteredOnceWithTheFlagClear) {
  Code_Function_Free();
  Action_SetRelative(true);
  Function_Action_Register();
  EXPECT_FALSE(Action_IsRelative());
  ASSERT_EQ(g_Builtins.count, 136);
  std::set<std::string> names;
  for (int32_t i = 0; i < g_Builtins.count; i++) {
    const BuiltinFunction& f = g_Builtins.pFunctions[i];
    EXPECT_EQ(std::strncmp(f.name, "action_", 7), 0) << f.name;
    EXPECT_NE(f.routine, nullptr) << f.name;
    names.insert(f.name);
  }
  EXPECT_EQ(names.size(), 136u);
  EXPECT_STREQ(g_Builtins.pFunctions[0].name, "action_set_relative");
  EXPECT_STREQ(g_Builtins.pFunctions[135].name, "action_effect");
  Code_Function_Free();
}

}  // namespace
